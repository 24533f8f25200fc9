// Word-processor documents: saved as RTF into the work folder and sent as document XML; fetched
// as document XML, written back as RTF and opened in the word processor.
#include <filesystem>
#include <memory>
#include <optional>

#include "documents/exchange_steps.h"
#include "documents/host_interfaces.h"
#include "documents/progress_steps.h"
#include "documents/routines.h"
#include "documents/save_skeleton.h"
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
  if (!office.WordGlobal && office.hosts.word) office.WordGlobal = office.hosts.word();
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
// What is written, then where: the order of the file writers.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
RtfWritten WriteRtf(const std::string& xml, const std::string& path) {
  FileReplacement beside(path, {.sync = false});
  if (!ConvertXMLToRTF(xml, beside.path())) return RtfWritten::kNotWellFormed;
  if (!fs::exists(beside.path())) return RtfWritten::kNoDocument;
  beside.Commit();
  return RtfWritten::kWritten;
}

// The word processor's document, saved as RTF and sent as its document XML.
class WordSave : public SaveSteps<WordDocument> {
 public:
  std::shared_ptr<WordDocument> Find(const ExchangeContext& context) override {
    app_ = WordApp(context.office);
    if (!app_) {
      Warn(context.ui, "No word processor is available: nothing was saved.");
      return nullptr;
    }
    if (app_->DocumentsCount() < 1) {
      Warn(context.ui, "There is no open document to save.");
      return nullptr;
    }
    return app_->ActiveDocument();
  }
  void SaveAs(WordDocument& document, const std::string& file) override {
    document.SaveAs(file, kFileFormatRtf);
  }
  std::optional<std::string> SavedFile(const ExchangeContext& context) override {
    const std::string saved = app_->ActiveDocument()->Name();
    if (!CheckLocalName(context.ui, saved)) return std::nullopt;
    return context.work_folder + saved;
  }
  bool Read(const std::string& path) override {
    // Converted straight from the file; an empty one shows as an empty text.
    std::error_code no_size;
    const std::uint64_t size = fs::file_size(path, no_size);
    size_ = no_size ? 0 : size;
    return true;
  }
  std::uint64_t Size() const override { return size_; }
  std::string Encode(const std::string& path) override { return ConvertRTFToUtf8XML(path); }

 private:
  std::shared_ptr<WordApplication> app_;
  std::uint64_t size_ = 0;
};

}  // namespace

bool SaveWordFile(const ExchangeContext& context) {
  WordSave steps;
  return SaveToServer(context, doctype::kWord, "The document", steps);
}

bool OpenWordFile(const ExchangeContext& context) {
  BusyPointer busy(context.ui);
  const std::string& name = context.DocName;
  if (!CheckLocalName(context.ui, name)) return false;
  try {
    const std::string path = context.work_folder + name;
    if (IsDocOpen(context, name)) {
      context.ui.MessageBox("The Document " + QuotedName(name) + " is already open.", kExclamation);
      return false;
    }
    RemoveUnheldWorkCopies(context);
    std::string answer = FetchFromServer(context, DocumentForm::kText).TakeAnswer();
    if (!answer.empty()) {
      const std::string digest = Sha256Hex(answer);
      // Writing cannot stop halfway safely: its Cancel is off.
      const RtfWritten written = RunStep(context.ui, ProgressStep::kWriting, nullptr,
                                         [&] { return WriteRtf(answer, path); });
      std::string().swap(answer);
      switch (written) {
        case RtfWritten::kNotWellFormed:
          context.ui.MessageBox("ERROR: Unable to load the XML document", kOkOnly);
          break;
        case RtfWritten::kNoDocument:
          Warn(context.ui, "The server's answer for " + QuotedName(name) +
                               " is not a word-processor document: nothing was written or opened.");
          break;
        case RtfWritten::kWritten: {
          std::shared_ptr<WordDocument> opened;
          const bool open = OpenWithOneRetry(
              context.ui, name,
              [&] {
                auto app = WordAppOrThrow(context.office);
                opened = app->OpenDocument(path, false);
                app->SetVisible(true);
              },
              [&] {
                OfficePrograms& office = context.office;
                office.WordGlobal = office.hosts.word ? office.hosts.word() : nullptr;
              });
          if (!open) {
            DiscardWorkCopy(path);
            break;
          }
          const ServerOrigin origin = OriginOf(context, doctype::kWord, digest);
          if (RecordOrigin(context.ui, path, origin)) ShowServerTitle(*opened, origin);
          break;
        }
      }
    }
  } catch (const std::exception& e) {
    ReportFailure(context.ui, "The document " + QuotedName(name) + " could not be opened", e);
  }
  return true;
}

bool IsDocOpen(const ExchangeContext& context, const std::string& DocName) {
  try {
    auto app = WordApp(context.office);
    if (!app) return false;
    const std::string& workdir = context.work_folder;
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
