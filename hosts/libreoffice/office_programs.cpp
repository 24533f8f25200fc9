// Writer, Calc and Impress as the word processor, spreadsheet and presentation programs.
#include "documents/host_interfaces.h"
#include "hosts/libreoffice/libreoffice.h"
#include "hosts/libreoffice/office_document.h"

namespace norvane {
namespace {
using lo::Kind;
using lo::OfficeDocument;
using Model = css::uno::Reference<css::frame::XModel>;

// What the three programs share: the link and the desktop's documents of one kind.
class Program {
 public:
  // Every application object made by OfficeFactories for one link holds this same OfficeLink, so
  // all of them talk to one office.
  Program(std::shared_ptr<OfficeLink> link, Kind kind) : link_(std::move(link)), kind_(kind) {}

  // The desktop is asked again on every call and nothing is cached, so the count includes
  // documents opened or closed in the office since the last call.
  int Count() { return static_cast<int>(lo::DocumentsOf(*link_, kind_).size()); }
  // The index is 1-based, so index 1 is all[0]; 0, negatives and anything past the count throw
  // HostError naming the program and the index. Because the list is fetched again here, an index
  // taken from an earlier Count can point at a different document if the office's documents
  // changed in between.
  OfficeDocument At(int index) {
    const std::vector<Model> all = lo::DocumentsOf(*link_, kind_);
    if (index < 1 || index > static_cast<int>(all.size()))
      throw HostError(std::string(lo::ProgramName(kind_)) + " has no document " +
                      std::to_string(index));
    return Wrap(all[static_cast<std::size_t>(index - 1)]);
  }
  // Throws instead of wrapping an empty reference, so callers never get an OfficeDocument around a
  // null model when no document of this kind is in front.
  OfficeDocument Active() {
    const Model model = lo::ActiveOf(*link_, kind_);
    if (!model.is())
      throw HostError(std::string("no ") + lo::ProgramName(kind_) + " document is active");
    return Wrap(model);
  }
  // as_template and hidden default to false; only Impress passes them, so Writer and Calc always
  // load plainly, with a window and not as a template.
  OfficeDocument Open(const std::string& path, bool read_only, bool as_template = false,
                      bool hidden = false) {
    return Wrap(lo::Load(*link_, kind_, path, read_only, as_template, hidden));
  }
  void SetVisible(bool visible) { lo::SetVisible(*link_, kind_, visible); }

 private:
  // Each call builds a new OfficeDocument for the model, so two lookups of the same document give
  // separate wrapper objects.
  OfficeDocument Wrap(const Model& model) { return OfficeDocument(link_, model, kind_); }

  std::shared_ptr<OfficeLink> link_;
  Kind kind_;
};

// Forwards every WordDocument call unchanged to its OfficeDocument; what differs between kinds is
// decided there, by the Kind it was given.
class WriterDocument : public WordDocument {
 public:
  explicit WriterDocument(OfficeDocument doc) : doc_(std::move(doc)) {}
  std::string Name() override { return doc_.Name(); }
  std::string Path() override { return doc_.Path(); }
  // The format number is handed on as it is; mapping it to an office filter is
  // OfficeDocument::SaveAs's job.
  void SaveAs(const std::string& file, int format) override { doc_.SaveAs(file, format); }
  void Activate() override { doc_.Activate(); }
  void Close() override { doc_.Close(); }
  void SetTitle(const std::string& title) override { doc_.SetTitle(title); }
  void SetModified(bool modified) override { doc_.SetModified(modified); }

 private:
  OfficeDocument doc_;
};

// Every call goes through a Program of Kind::kText, and each document it returns is wrapped in a
// fresh WriterDocument.
class Writer : public WordApplication {
 public:
  explicit Writer(std::shared_ptr<OfficeLink> link) : program_(std::move(link), Kind::kText) {}
  int DocumentsCount() override { return program_.Count(); }
  std::shared_ptr<WordDocument> Document(int index) override { return Make(program_.At(index)); }
  std::shared_ptr<WordDocument> ActiveDocument() override { return Make(program_.Active()); }
  std::shared_ptr<WordDocument> OpenDocument(const std::string& path, bool read_only) override {
    return Make(program_.Open(path, read_only));
  }
  void SetVisible(bool visible) override { program_.SetVisible(visible); }

 private:
  static std::shared_ptr<WordDocument> Make(OfficeDocument doc) {
    return std::make_shared<WriterDocument>(std::move(doc));
  }
  Program program_;
};

// Unlike WriterDocument it also offers FullName and has no Close.
class CalcWorkbook : public Workbook {
 public:
  explicit CalcWorkbook(OfficeDocument doc) : doc_(std::move(doc)) {}
  std::string Name() override { return doc_.Name(); }
  std::string Path() override { return doc_.Path(); }
  std::string FullName() override { return doc_.FullName(); }
  // accessMode only matters to the spreadsheet program's sharing; Calc has nothing to keep.
  void SaveAs(const std::string& file, int format, int /*accessMode*/) override {
    doc_.SaveAs(file, format);
  }
  void Activate() override { doc_.Activate(); }
  void SetTitle(const std::string& title) override { doc_.SetTitle(title); }
  void SetModified(bool modified) override { doc_.SetModified(modified); }

 private:
  OfficeDocument doc_;
};

// The same adapter as Writer, over the spreadsheet documents of the office.
class Calc : public SpreadsheetApplication {
 public:
  explicit Calc(std::shared_ptr<OfficeLink> link) : program_(std::move(link), Kind::kSpreadsheet) {}
  int WorkbooksCount() override { return program_.Count(); }
  std::shared_ptr<Workbook> WorkbookAt(int index) override { return Make(program_.At(index)); }
  std::shared_ptr<Workbook> ActiveWorkbook() override { return Make(program_.Active()); }
  // Only read_only is passed on, so a workbook is never opened as a template or hidden.
  std::shared_ptr<Workbook> OpenWorkbook(const std::string& path, bool read_only) override {
    return Make(program_.Open(path, read_only));
  }
  void SetVisible(bool visible) override { program_.SetVisible(visible); }

 private:
  static std::shared_ptr<Workbook> Make(OfficeDocument doc) {
    return std::make_shared<CalcWorkbook>(std::move(doc));
  }
  Program program_;
};

// Unlike the other two document types it has no Activate or Close.
class ImpressPresentation : public Presentation {
 public:
  explicit ImpressPresentation(OfficeDocument doc) : doc_(std::move(doc)) {}
  std::string Name() override { return doc_.Name(); }
  std::string Path() override { return doc_.Path(); }
  std::string FullName() override { return doc_.FullName(); }
  // The PowerPoint 97 filter embeds no fonts either way.
  void SaveAs(const std::string& file, int format, int /*embedTrueTypeFonts*/) override {
    doc_.SaveAs(file, format);
  }
  void SetTitle(const std::string& title) override { doc_.SetTitle(title); }
  void SetModified(bool modified) override { doc_.SetModified(modified); }

 private:
  OfficeDocument doc_;
};

// The same adapter over presentations, except that opening passes the template and window flags
// through.
class Impress : public PresentationApplication {
 public:
  explicit Impress(std::shared_ptr<OfficeLink> link)
      : program_(std::move(link), Kind::kPresentation) {}
  int PresentationsCount() override { return program_.Count(); }
  std::shared_ptr<Presentation> PresentationAt(int index) override {
    return Make(program_.At(index));
  }
  std::shared_ptr<Presentation> ActivePresentation() override { return Make(program_.Active()); }
  // untitled: a new document from the file (as a template); withWindow false: hidden.
  std::shared_ptr<Presentation> OpenPresentation(const std::string& path, bool read_only,
                                                 bool untitled, bool with_window) override {
    // untitled becomes as_template and hidden is the negation of with_window; for example (p,
    // true, false, true) opens p read-only, not as a template, and with hidden false.
    return Make(program_.Open(path, read_only, untitled, !with_window));
  }
  void SetVisible(bool visible) override { program_.SetVisible(visible); }

 private:
  static std::shared_ptr<Presentation> Make(OfficeDocument doc) {
    return std::make_shared<ImpressPresentation>(std::move(doc));
  }
  Program program_;
};

}  // namespace

// Each lambda copies the shared link, so the factories keep the connection alive after the caller
// lets go of its pointer; each call makes a new application object, yet all of them query the same
// office and so see the same documents.
HostFactories OfficeFactories(const std::shared_ptr<OfficeLink>& link) {
  HostFactories f;
  f.word = [link] { return std::make_shared<Writer>(link); };
  f.spreadsheet = [link] { return std::make_shared<Calc>(link); };
  f.presentation = [link] { return std::make_shared<Impress>(link); };
  return f;
}

}  // namespace norvane
