/*
 * Puts one shared OfficeStopwatch around the host factories and every office object they hand out.
 * Each Timed class derives from a host interface and forwards every call to the object it wraps
 * inside the stopwatch's Time, so the call's duration joins a single total. Methods that return a
 * document, workbook or presentation wrap the result in the matching Timed document class, so
 * calls on it are timed too. TimedHosts also times the original factory call that builds each
 * application. Every decorator holds the stopwatch by reference, so the stopwatch must outlive all
 * of them.
 */
#include "bench/libreoffice/timed_hosts.h"

#include <memory>
#include <string>

#include "documents/host_interfaces.h"

namespace norvane::bench {
namespace {

// Forwards each call to d_ inside w_.Time. A call that throws still adds its time, because the
// stopwatch adds it in a destructor.
class TimedWordDocument : public WordDocument {
 public:
  TimedWordDocument(std::shared_ptr<WordDocument> d, OfficeStopwatch& w)
      : d_(std::move(d)), w_(w) {}
  std::string Name() override {
    return w_.Time([&] { return d_->Name(); });
  }
  std::string Path() override {
    return w_.Time([&] { return d_->Path(); });
  }
  void SaveAs(const std::string& f, int format) override {
    w_.Time([&] { d_->SaveAs(f, format); });
  }
  void Activate() override {
    w_.Time([&] { d_->Activate(); });
  }
  void Close() override {
    w_.Time([&] { d_->Close(); });
  }
  void SetTitle(const std::string& t) override {
    w_.Time([&] { d_->SetTitle(t); });
  }
  void SetModified(bool m) override {
    w_.Time([&] { d_->SetModified(m); });
  }

 private:
  // Shared ownership keeps the wrapped document alive for as long as this wrapper exists, whoever
  // else drops it.
  std::shared_ptr<WordDocument> d_;
  // The decorators keep no time of their own: every one adds to the same total, so Reset and
  // Seconds on the stopwatch cover all of them.
  OfficeStopwatch& w_;
};

// Each document it returns is wrapped, so a later SaveAs or Close on it is also timed.
class TimedWord : public WordApplication {
 public:
  TimedWord(std::shared_ptr<WordApplication> a, OfficeStopwatch& w) : a_(std::move(a)), w_(w) {}
  int DocumentsCount() override {
    return w_.Time([&] { return a_->DocumentsCount(); });
  }
  std::shared_ptr<WordDocument> Document(int i) override {
    // Only the lookup is timed: Wrap runs after Time has returned, so building the wrapper is not
    // counted as office time.
    return Wrap(w_.Time([&] { return a_->Document(i); }));
  }
  std::shared_ptr<WordDocument> ActiveDocument() override {
    return Wrap(w_.Time([&] { return a_->ActiveDocument(); }));
  }
  std::shared_ptr<WordDocument> OpenDocument(const std::string& path, bool ro) override {
    return Wrap(w_.Time([&] { return a_->OpenDocument(path, ro); }));
  }
  void SetVisible(bool v) override {
    w_.Time([&] { a_->SetVisible(v); });
  }

 private:
  // Builds a new wrapper on every call. Two lookups of the same document give two wrappers that
  // share the one inner object and the one stopwatch.
  std::shared_ptr<WordDocument> Wrap(std::shared_ptr<WordDocument> d) {
    return std::make_shared<TimedWordDocument>(std::move(d), w_);
  }
  std::shared_ptr<WordApplication> a_;
  OfficeStopwatch& w_;
};

// Same forwarding as TimedWordDocument, for the spreadsheet interface, whose SaveAs takes an extra
// mode argument.
class TimedWorkbook : public Workbook {
 public:
  TimedWorkbook(std::shared_ptr<Workbook> b, OfficeStopwatch& w) : b_(std::move(b)), w_(w) {}
  std::string Name() override {
    return w_.Time([&] { return b_->Name(); });
  }
  std::string Path() override {
    return w_.Time([&] { return b_->Path(); });
  }
  std::string FullName() override {
    return w_.Time([&] { return b_->FullName(); });
  }
  void SaveAs(const std::string& f, int format, int mode) override {
    w_.Time([&] { b_->SaveAs(f, format, mode); });
  }
  void Activate() override {
    w_.Time([&] { b_->Activate(); });
  }
  void SetTitle(const std::string& t) override {
    w_.Time([&] { b_->SetTitle(t); });
  }
  void SetModified(bool m) override {
    w_.Time([&] { b_->SetModified(m); });
  }

 private:
  std::shared_ptr<Workbook> b_;
  OfficeStopwatch& w_;
};

// Same pattern as TimedWord: counts, lookups and opens are timed, and each returned workbook is
// wrapped in TimedWorkbook.
class TimedSpreadsheet : public SpreadsheetApplication {
 public:
  TimedSpreadsheet(std::shared_ptr<SpreadsheetApplication> a, OfficeStopwatch& w)
      : a_(std::move(a)), w_(w) {}
  int WorkbooksCount() override {
    return w_.Time([&] { return a_->WorkbooksCount(); });
  }
  std::shared_ptr<Workbook> WorkbookAt(int i) override {
    return Wrap(w_.Time([&] { return a_->WorkbookAt(i); }));
  }
  std::shared_ptr<Workbook> ActiveWorkbook() override {
    return Wrap(w_.Time([&] { return a_->ActiveWorkbook(); }));
  }
  std::shared_ptr<Workbook> OpenWorkbook(const std::string& path, bool ro) override {
    return Wrap(w_.Time([&] { return a_->OpenWorkbook(path, ro); }));
  }
  void SetVisible(bool v) override {
    w_.Time([&] { a_->SetVisible(v); });
  }

 private:
  std::shared_ptr<Workbook> Wrap(std::shared_ptr<Workbook> b) {
    return std::make_shared<TimedWorkbook>(std::move(b), w_);
  }
  std::shared_ptr<SpreadsheetApplication> a_;
  OfficeStopwatch& w_;
};

// Same forwarding for a presentation. Its SaveAs passes the fonts argument through unchanged.
class TimedPresentation : public Presentation {
 public:
  TimedPresentation(std::shared_ptr<Presentation> p, OfficeStopwatch& w)
      : p_(std::move(p)), w_(w) {}
  std::string Name() override {
    return w_.Time([&] { return p_->Name(); });
  }
  std::string Path() override {
    return w_.Time([&] { return p_->Path(); });
  }
  std::string FullName() override {
    return w_.Time([&] { return p_->FullName(); });
  }
  void SaveAs(const std::string& f, int format, int fonts) override {
    w_.Time([&] { p_->SaveAs(f, format, fonts); });
  }
  void SetTitle(const std::string& t) override {
    w_.Time([&] { p_->SetTitle(t); });
  }
  void SetModified(bool m) override {
    w_.Time([&] { p_->SetModified(m); });
  }

 private:
  std::shared_ptr<Presentation> p_;
  OfficeStopwatch& w_;
};

// Same pattern as TimedWord: each returned presentation is wrapped in TimedPresentation.
class TimedPresentations : public PresentationApplication {
 public:
  TimedPresentations(std::shared_ptr<PresentationApplication> a, OfficeStopwatch& w)
      : a_(std::move(a)), w_(w) {}
  int PresentationsCount() override {
    return w_.Time([&] { return a_->PresentationsCount(); });
  }
  std::shared_ptr<Presentation> PresentationAt(int i) override {
    return Wrap(w_.Time([&] { return a_->PresentationAt(i); }));
  }
  std::shared_ptr<Presentation> ActivePresentation() override {
    return Wrap(w_.Time([&] { return a_->ActivePresentation(); }));
  }
  std::shared_ptr<Presentation> OpenPresentation(const std::string& path, bool ro, bool untitled,
                                                 bool window) override {
    return Wrap(w_.Time([&] { return a_->OpenPresentation(path, ro, untitled, window); }));
  }
  void SetVisible(bool v) override {
    w_.Time([&] { a_->SetVisible(v); });
  }

 private:
  std::shared_ptr<Presentation> Wrap(std::shared_ptr<Presentation> p) {
    return std::make_shared<TimedPresentation>(std::move(p), w_);
  }
  std::shared_ptr<PresentationApplication> a_;
  OfficeStopwatch& w_;
};

}  // namespace

// Each lambda captures hosts by value, so the returned factories do not depend on the argument
// once this returns. The watch is captured by reference, which is why it must outlive the
// factories.
HostFactories TimedHosts(const HostFactories& hosts, OfficeStopwatch& watch) {
  HostFactories timed;
  timed.word = [hosts, &watch] {
    // The inner lambda reads the outer lambda's copy of hosts. For example, a run that creates one
    // spreadsheet application and then opens a workbook adds both the creation time and the open
    // time to the total.
    return std::make_shared<TimedWord>(watch.Time([&] { return hosts.word(); }), watch);
  };
  timed.spreadsheet = [hosts, &watch] {
    return std::make_shared<TimedSpreadsheet>(watch.Time([&] { return hosts.spreadsheet(); }),
                                              watch);
  };
  timed.presentation = [hosts, &watch] {
    return std::make_shared<TimedPresentations>(watch.Time([&] { return hosts.presentation(); }),
                                                watch);
  };
  return timed;
}

}  // namespace norvane::bench
