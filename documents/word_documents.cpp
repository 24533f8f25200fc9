// Word-processor documents: saved as RTF into the work folder and sent as document XML; fetched
// as document XML, written back as RTF and opened in the word processor.
#include <filesystem>
#include <memory>
#include <optional>

#include "documents/exchange_steps.h"
#include "documents/host_interfaces.h"
#include "documents/progress_steps.h"
#include "documents/routines.h"
#include "documents/work_copies.h"
#include "platform/user_interface.h"
#include "platform/whole_file.h"
#include "support/utilities.h"
#include "transform/transform.h"

namespace norvane {
namespace {
namespace fs = std::filesystem;
using namespace exchange;

// WordGlobal, created on first use; nullptr when no word processor can be reached.
std::shared_ptr<WordApplication> WordApp(OfficePrograms& office) {
  if (!office.WordGlobal && office.Hosts.word) office.WordGlobal = office.Hosts.word();
  return office.WordGlobal;
}

std::shared_ptr<WordApplication> WordAppOrThrow(OfficePrograms& office) {
  auto app = WordApp(office);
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
bool SaveActiveDocument(const ExchangeContext& context) {
  const std::string& name = context.DocName;
  auto app = WordApp(context.Office);
  if (!app) {
    Warn("No word processor is available: nothing was saved.");
    return true;
  }
  if (app->DocumentsCount() < 1) {
    Warn("There is no open document to save.");
    return true;
  }
  const std::string& workdir = context.WorkFolder;
  if (!ReportStep(ProgressStep::kPreparing)) {
    ReportCancelledSave(context);
    return false;
  }
  // The word processor's own save runs beside the user interface, so a long one shows the
  // progress window; it cannot stop halfway safely, so its Cancel is off.
  const std::shared_ptr<WordDocument> document = app->ActiveDocument();
  RunStep(ProgressStep::kPreparing, nullptr,
          [&document, file = workdir + name] { document->SaveAs(file, kFileFormatRtf); });
  // The word processor may have chosen another file name (an added extension).
  const std::string saved = app->ActiveDocument()->Name();
  if (!CheckLocalName(saved)) return true;
  const std::string path = workdir + saved;
  std::error_code no_size;
  const std::uint64_t size = fs::file_size(path, no_size);
  bool cancelled = false;
  const std::string content =
      RunStep(ProgressStep::kPreparing, &cancelled, [&path] { return ConvertRTFToUtf8XML(path); });
  if (cancelled) {
    ReportCancelledSave(context);
    return false;
  }
  if (content.empty()) {
    Warn("The saved file " + QuotedName(path) +
         " is empty: nothing was sent to the Tavrel server.");
    return true;
  }
  const std::optional<std::string> digest =
      StoreWithDigest(context, content, doctype::kWord, no_size ? 0 : size);
  if (!digest) return false;
  AfterStored(context, saved, *document, doctype::kWord, *digest);
  return true;
}

}  // namespace

bool SaveWordFile(const ExchangeContext& context) {
  BusyPointer busy;
  const std::string& name = context.DocName;
  if (!CheckLocalName(name)) return false;  // the user may type another name
  try {
    if (!SaveActiveDocument(context)) return false;
  } catch (const std::exception& e) {
    ReportFailure("The document " + QuotedName(name) + " was not saved on the Tavrel server", e);
  }
  return true;
}

bool OpenWordFile(const ExchangeContext& context) {
  BusyPointer busy;
  const std::string& name = context.DocName;
  if (!CheckLocalName(name)) return false;
  try {
    const std::string path = context.WorkFolder + name;
    if (IsDocOpen(context, name)) {
      UI().MessageBox("The Document " + QuotedName(name) + " is already open.", kExclamation);
      return false;
    }
    RemoveUnheldWorkCopies(context);
    std::string answer = FetchFromServer(context, DocumentForm::kText);
    if (!answer.empty()) {
      const std::string digest = Sha256Hex(answer);
      // Writing cannot stop halfway safely: its Cancel is off.
      const RtfWritten written =
          RunStep(ProgressStep::kWriting, nullptr, [&] { return WriteRtf(answer, path); });
      std::string().swap(answer);
      switch (written) {
        case RtfWritten::kNotWellFormed:
          UI().MessageBox("ERROR: Unable to load the XML document", kOkOnly);
          break;
        case RtfWritten::kNoDocument:
          Warn("The server's answer for " + QuotedName(name) +
               " is not a word-processor document: nothing was written or opened.");
          break;
        case RtfWritten::kWritten: {
          std::shared_ptr<WordDocument> opened;
          const bool open = OpenWithOneRetry(
              name,
              [&] {
                auto app = WordAppOrThrow(context.Office);
                opened = app->OpenDocument(path, false);
                app->SetVisible(true);
              },
              [&] {
                OfficePrograms& office = context.Office;
                office.WordGlobal = office.Hosts.word ? office.Hosts.word() : nullptr;
              });
          if (!open) {
            DiscardWorkCopy(path);
            break;
          }
          const ServerOrigin origin = OriginOf(context, doctype::kWord, digest);
          if (RecordOrigin(path, origin)) ShowServerTitle(*opened, origin);
          break;
        }
      }
    }
  } catch (const std::exception& e) {
    ReportFailure("The document " + QuotedName(name) + " could not be opened", e);
  }
  return true;
}

bool IsDocOpen(const ExchangeContext& context, const std::string& DocName) {
  try {
    auto app = WordApp(context.Office);
    if (!app) return false;
    const std::string& workdir = context.WorkFolder;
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
