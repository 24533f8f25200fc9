// Spreadsheet workbooks: saved as XML Spreadsheet into the work folder and sent as its text;
// fetched as that text, written back with a final line end and opened in the spreadsheet
// program. The file's bytes are Windows-1252 characters, the wire is UTF-8.
#include <filesystem>
#include <memory>
#include <optional>

#include "base64/base64.h"
#include "documents/arriving_answer.h"
#include "documents/exchange_steps.h"
#include "documents/host_interfaces.h"
#include "documents/progress_steps.h"
#include "documents/routines.h"
#include "documents/save_skeleton.h"
#include "documents/work_copies.h"
#include "platform/user_interface.h"
#include "platform/windows1252.h"
#include "support/utilities.h"

namespace norvane {
namespace {
using namespace exchange;

constexpr int kAccessModeNoChange = 1;

// ExcelGlobal, created on first use; nullptr when no spreadsheet program can be reached.
std::shared_ptr<SpreadsheetApplication> ExcelApp(OfficePrograms& office) {
  if (!office.ExcelGlobal && office.hosts.spreadsheet)
    office.ExcelGlobal = office.hosts.spreadsheet();
  return office.ExcelGlobal;
}

// The caller's active workbook, saved as XML Spreadsheet and sent as its text.
class WorkbookSave : public WholeFileSaveSteps<Workbook> {
 public:
  std::shared_ptr<Workbook> Find(const ExchangeContext& context) override {
    app_ = context.office.CallerXLApp;
    if (!app_) {
      Warn(context.ui, "No spreadsheet program was handed over: nothing was saved.");
      return nullptr;
    }
    try {
      return app_->ActiveWorkbook();
    } catch (const HostError&) {
      Warn(context.ui, "There is no open workbook to save.");
      return nullptr;
    }
  }
  void SaveAs(Workbook& book, const std::string& file) override {
    book.SaveAs(file, kFileFormatXmlSpreadsheet, kAccessModeNoChange);
  }
  std::optional<std::string> SavedFile(const ExchangeContext&) override {
    return app_->ActiveWorkbook()->FullName();
  }
  std::string Encode(const std::string&) override { return Win1252ToUtf8Moved(TakeBytes()); }

 private:
  std::shared_ptr<SpreadsheetApplication> app_;
};

}  // namespace

bool SaveExcelFile(const ExchangeContext& context) {
  WorkbookSave steps;
  return SaveToServer(context, doctype::kSpreadsheet, "The workbook", steps);
}

bool OpenExcelFile(const ExchangeContext& context) {
  BusyPointer busy(context.ui);
  const std::string& name = context.DocName;
  if (!CheckLocalName(context.ui, name)) return false;
  try {
    const std::string path = context.work_folder + name;
    if (IsExcelOpen(context, name)) {
      context.ui.MessageBox("The Document " + QuotedName(name) + " is already open.", kExclamation);
      return false;
    }
    RemoveUnheldWorkCopies(context);
    // The text is converted into the work copy, and hashed, while it arrives.
    ArrivingWorkbook arriving(path);
    CallResult result = FetchFromServer(context, DocumentForm::kText, {.text = &arriving});
    if (!result.Answer().empty()) {
      const bool arrived = arriving.Commit(result);
      std::string answer = std::move(result).TakeAnswer();
      const std::string digest = arrived ? arriving.Digest() : Sha256Hex(answer);
      // Writing cannot stop halfway safely: its Cancel is off.
      if (!arrived) {
        RunStep(context.ui, ProgressStep::kWriting, nullptr, [&] {
          Utf8ToWin1252InPlace(answer);
          answer += "\r\n";
          // Beside, then renamed over the old copy; not flushed to the disk first, as the
          // server keeps the document.
          SaveBinaryFile(path, answer, {.sync = false});
        });
      }
      std::shared_ptr<Workbook> opened;
      const bool open = OpenWithOneRetry(
          context.ui, name,
          [&] {
            auto app = ExcelApp(context.office);
            if (!app) throw HostError("no spreadsheet program is available");
            opened = app->OpenWorkbook(path, false);
            app->SetVisible(true);
          },
          [&] {
            OfficePrograms& office = context.office;
            office.ExcelGlobal = office.hosts.spreadsheet ? office.hosts.spreadsheet() : nullptr;
          });
      if (!open) {
        DiscardWorkCopy(path);
        return true;
      }
      const ServerOrigin origin = OriginOf(context, doctype::kSpreadsheet, digest);
      if (RecordOrigin(context.ui, path, origin)) ShowServerTitle(*opened, origin);
    }
  } catch (const std::exception& e) {
    ReportFailure(context.ui, "The workbook " + QuotedName(name) + " could not be opened", e);
  }
  return true;
}

bool IsExcelOpen(const ExchangeContext& context, const std::string& DocName) {
  try {
    auto app = ExcelApp(context.office);
    if (!app) return false;
    const std::string& workdir = context.work_folder;
    const int n = app->WorkbooksCount();
    for (int i = 1; i <= n; ++i) {
      auto book = app->WorkbookAt(i);
      if (book->Path() + "/" == workdir && book->Name() == DocName) {
        book->Activate();
        return true;
      }
    }
  } catch (const std::exception&) {
    // A program that cannot answer has nothing open that we could bring to the front.
  }
  return false;
}

}  // namespace norvane
