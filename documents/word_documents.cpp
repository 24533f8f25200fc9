// Word-processor documents: saved as RTF into the work folder and sent as document XML; fetched
// as document XML, written back as RTF and opened in the word processor.
#include <filesystem>
#include <memory>

#include "automation/shared_state.h"
#include "dialog/open_dialog.h"
#include "documents/exchange_steps.h"
#include "documents/hosts.h"
#include "documents/progress_steps.h"
#include "documents/routines.h"
#include "platform/user_interface.h"
#include "platform/whole_file.h"
#include "transform/transform.h"

namespace norvane {
namespace {
namespace fs = std::filesystem;
using namespace exchange;

constexpr int kRtfFormat = 6;

// WordGlobal, created on first use; nullptr when no word processor can be reached.
std::shared_ptr<WordApplication> WordApp() {
  SharedState& s = Shared();
  if (!s.WordGlobal && s.Hosts.word) s.WordGlobal = s.Hosts.word();
  return s.WordGlobal;
}

std::shared_ptr<WordApplication> WordAppOrThrow() {
  auto app = WordApp();
  if (!app) throw HostError("no word processor is available");
  return app;
}

enum class RtfWritten { kNotWellFormed, kNoDocument, kWritten };

// Converts the document XML into an RTF file beside path and only then puts it in place, so a
// text that is not a document leaves an existing local copy untouched.
RtfWritten WriteRtf(const std::string& xml, const std::string& path) {
  FileReplacement beside(path, {.sync = false});
  if (!ConvertXMLToRTF(xml, beside.path())) return RtfWritten::kNotWellFormed;
  if (!fs::exists(beside.path())) return RtfWritten::kNoDocument;
  beside.Commit();
  return RtfWritten::kWritten;
}

// Saves the active document as RTF in the work folder and sends its document XML. False when
// the dialog should stay open (the server did not store it).
bool SaveActiveDocument(const std::string& name) {
  auto app = WordApp();
  if (!app) {
    Warn("No word processor is available: nothing was saved.");
    return true;
  }
  if (app->DocumentsCount() < 1) {
    Warn("There is no open document to save.");
    return true;
  }
  const std::string& workdir = Dialog().WORDWORKDIR;
  if (!ReportStep(ProgressStep::kPreparing)) {
    ReportCancelledSave();
    return false;
  }
  app->ActiveDocument()->SaveAs(workdir + name, kRtfFormat);
  // The word processor may have chosen another file name (an added extension).
  const std::string saved = app->ActiveDocument()->Name();
  if (!CheckLocalName(saved)) return true;
  const std::string path = workdir + saved;
  std::error_code no_size;
  const std::uint64_t size = fs::file_size(path, no_size);
  bool cancelled = false;
  const std::string content = RunStep(ProgressStep::kPreparing, &cancelled, [&path] {
    std::string xml = ConvertRTFToXML(path);
    return xml.empty() ? xml : Win1252ToUtf8Moved(std::move(xml));
  });
  if (cancelled) {
    ReportCancelledSave();
    return false;
  }
  if (content.empty()) {
    Warn("The saved file " + path + " is empty: nothing was sent to the Tavrel server.");
    return true;
  }
  return StoreOnServer(content, doctype::kWord, no_size ? 0 : size);
}

}  // namespace

void SaveWordFile() {
  BusyPointer busy;
  const std::string name = Shared().CurDocName;
  if (!CheckLocalName(name)) return;  // the user may type another name
  try {
    if (!SaveActiveDocument(name)) return;
  } catch (const std::exception& e) {
    ReportFailure("The document " + name + " was not saved on the Tavrel server", e);
  }
  busy.Reset();
  CloseDialog();
}

void OpenWordFile() {
  BusyPointer busy;
  const std::string name = Shared().CurDocName;
  if (!CheckLocalName(name)) return;
  try {
    const std::string path = Dialog().WORDWORKDIR + name;
    if (IsDocOpen(name)) {
      UI().MessageBox("The Document " + name + " is already open.", kExclamation);
      return;
    }
    std::string answer = FetchFromServer();
    if (!answer.empty()) {
      // Writing cannot stop halfway safely: its Cancel is off.
      const RtfWritten written =
          RunStep(ProgressStep::kWriting, nullptr, [&] { return WriteRtf(answer, path); });
      std::string().swap(answer);
      switch (written) {
        case RtfWritten::kNotWellFormed:
          UI().MessageBox("ERROR: Unable to load the XML document", kOkOnly);
          break;
        case RtfWritten::kNoDocument:
          Warn("The server's answer for " + name +
               " is not a word-processor document: nothing was written or opened.");
          break;
        case RtfWritten::kWritten:
          OpenWithOneRetry(
              name,
              [&] {
                auto app = WordAppOrThrow();
                app->OpenDocument(path, false);
                app->SetVisible(true);
              },
              [] {
                SharedState& s = Shared();
                s.WordGlobal = s.Hosts.word ? s.Hosts.word() : nullptr;
              });
          break;
      }
    }
  } catch (const std::exception& e) {
    ReportFailure("The document " + name + " could not be opened", e);
  }
  busy.Reset();
  CloseDialog();
}

bool IsDocOpen(const std::string& DocName) {
  try {
    auto app = WordApp();
    if (!app) return false;
    const std::string& workdir = Dialog().WORDWORKDIR;
    const int n = app->DocumentsCount();
    for (int i = 1; i <= n; ++i) {
      auto doc = app->Document(i);
      if (doc->Path() + "/" == workdir && doc->Name() == DocName) {
        doc->Activate();
        return true;
      }
    }
  } catch (const std::exception&) {
    // A program that cannot answer has nothing open that we could bring to the front.
  }
  return false;
}

}  // namespace norvane
