// Spreadsheet workbooks: saved as XML Spreadsheet into the work folder and sent as its text;
// fetched as that text, written back with a final line end and opened in the spreadsheet
// program. The file's bytes are Windows-1252 characters, the wire is UTF-8.
#include <filesystem>
#include <memory>
#include <optional>

#include "base64/base64.h"
#include "documents/exchange_steps.h"
#include "documents/host_interfaces.h"
#include "documents/progress_steps.h"
#include "documents/routines.h"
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
  if (!office.ExcelGlobal && office.Hosts.spreadsheet)
    office.ExcelGlobal = office.Hosts.spreadsheet();
  return office.ExcelGlobal;
}

// Saves the caller's active workbook into the work folder and sends its text. False when the
// dialog should stay open (the server did not store it).
bool SaveActiveWorkbook(const ExchangeContext& context) {
  const std::string& name = context.DocName;
  const auto app = context.Office.CallerXLApp;
  if (!app) {
    Warn("No spreadsheet program was handed over: nothing was saved.");
    return true;
  }
  std::shared_ptr<Workbook> book;
  try {
    book = app->ActiveWorkbook();
  } catch (const HostError&) {
    Warn("There is no open workbook to save.");
    return true;
  }
  if (!ReportStep(ProgressStep::kPreparing)) {
    ReportCancelledSave(context);
    return false;
  }
  // The spreadsheet program's own save runs beside the user interface, so a long one shows the
  // progress window; it cannot stop halfway safely, so its Cancel is off.
  RunStep(ProgressStep::kPreparing, nullptr, [&book, file = context.WorkFolder + name] {
    book->SaveAs(file, kFileFormatXmlSpreadsheet, kAccessModeNoChange);
  });
  // The spreadsheet program may have chosen another file name (an added extension).
  const std::string saved = app->ActiveWorkbook()->FullName();
  std::string bytes = LoadBinaryFile(saved);
  if (bytes.empty()) {
    Warn("The saved file " + QuotedName(saved) +
         " is empty: nothing was sent to the Tavrel server.");
    return true;
  }
  const std::uint64_t size = bytes.size();
  bool cancelled = false;
  const std::string content = RunStep(ProgressStep::kPreparing, &cancelled,
                                      [&bytes] { return Win1252ToUtf8Moved(std::move(bytes)); });
  if (cancelled) {
    ReportCancelledSave(context);
    return false;
  }
  const std::optional<std::string> digest =
      StoreWithDigest(context, content, doctype::kSpreadsheet, size);
  if (!digest) return false;
  AfterStored(context, std::filesystem::path(saved).filename().string(), *book,
              doctype::kSpreadsheet, *digest);
  return true;
}

}  // namespace

bool SaveExcelFile(const ExchangeContext& context) {
  BusyPointer busy;
  const std::string& name = context.DocName;
  if (!CheckLocalName(name)) return false;  // the user may type another name
  try {
    if (!SaveActiveWorkbook(context)) return false;
  } catch (const std::exception& e) {
    ReportFailure("The workbook " + QuotedName(name) + " was not saved on the Tavrel server", e);
  }
  return true;
}

bool OpenExcelFile(const ExchangeContext& context) {
  BusyPointer busy;
  const std::string& name = context.DocName;
  if (!CheckLocalName(name)) return false;
  try {
    const std::string path = context.WorkFolder + name;
    if (IsExcelOpen(context, name)) {
      UI().MessageBox("The Document " + QuotedName(name) + " is already open.", kExclamation);
      return false;
    }
    RemoveUnheldWorkCopies(context);
    std::string answer = FetchFromServer(context, DocumentForm::kText);
    if (!answer.empty()) {
      const std::string digest = Sha256Hex(answer);
      // Writing cannot stop halfway safely: its Cancel is off.
      RunStep(ProgressStep::kWriting, nullptr, [&] {
        Utf8ToWin1252InPlace(answer);
        answer += "\r\n";
        // Beside, then renamed over the old copy; not flushed to the disk first, as the
        // server keeps the document.
        SaveBinaryFile(path, answer, {.sync = false});
      });
      std::shared_ptr<Workbook> opened;
      const bool open = OpenWithOneRetry(
          name,
          [&] {
            auto app = ExcelApp(context.Office);
            if (!app) throw HostError("no spreadsheet program is available");
            opened = app->OpenWorkbook(path, false);
            app->SetVisible(true);
          },
          [&] {
            OfficePrograms& office = context.Office;
            office.ExcelGlobal = office.Hosts.spreadsheet ? office.Hosts.spreadsheet() : nullptr;
          });
      if (!open) {
        DiscardWorkCopy(path);
        return true;
      }
      const ServerOrigin origin = OriginOf(context, doctype::kSpreadsheet, digest);
      if (RecordOrigin(path, origin)) ShowServerTitle(*opened, origin);
    }
  } catch (const std::exception& e) {
    ReportFailure("The workbook " + QuotedName(name) + " could not be opened", e);
  }
  return true;
}

bool IsExcelOpen(const ExchangeContext& context, const std::string& DocName) {
  try {
    auto app = ExcelApp(context.Office);
    if (!app) return false;
    const std::string& workdir = context.WorkFolder;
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
