// Spreadsheet workbooks: saved as XML Spreadsheet into the work folder and sent as its text;
// fetched as that text, written back with a final line end and opened in the spreadsheet
// program. The file's bytes are Windows-1252 characters, the wire is UTF-8.
#include <memory>

#include "automation/shared_state.h"
#include "dialog/open_dialog.h"
#include "documents/base64/base64.h"
#include "documents/exchange_steps.h"
#include "documents/hosts.h"
#include "documents/progress_steps.h"
#include "documents/routines.h"
#include "platform/user_interface.h"
#include "platform/windows1252.h"

namespace norvane {
namespace {
using namespace exchange;

constexpr int kXmlSpreadsheetFormat = 46;
constexpr int kAccessModeNoChange = 1;

// ExcelGlobal, created on first use; nullptr when no spreadsheet program can be reached.
std::shared_ptr<SpreadsheetApplication> ExcelApp() {
  SharedState& s = Shared();
  if (!s.ExcelGlobal && s.Hosts.spreadsheet) s.ExcelGlobal = s.Hosts.spreadsheet();
  return s.ExcelGlobal;
}

// Saves the caller's active workbook into the work folder and sends its text. False when the
// dialog should stay open (the server did not store it).
bool SaveActiveWorkbook(const std::string& name) {
  const auto app = Shared().CallerXLApp;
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
    ReportCancelledSave();
    return false;
  }
  book->SaveAs(Dialog().XLWORKDIR + name, kXmlSpreadsheetFormat, kAccessModeNoChange);
  // The spreadsheet program may have chosen another file name (an added extension).
  const std::string saved = app->ActiveWorkbook()->FullName();
  std::string bytes = LoadBinaryFile(saved);
  if (bytes.empty()) {
    Warn("The saved file " + saved + " is empty: nothing was sent to the Tavrel server.");
    return true;
  }
  const std::uint64_t size = bytes.size();
  bool cancelled = false;
  const std::string content = RunStep(ProgressStep::kPreparing, &cancelled,
                                      [&bytes] { return Win1252ToUtf8Moved(std::move(bytes)); });
  if (cancelled) {
    ReportCancelledSave();
    return false;
  }
  return StoreOnServer(content, doctype::kSpreadsheet, size);
}

}  // namespace

void SaveExcelFile() {
  BusyPointer busy;
  const std::string name = Shared().CurDocName;
  if (!CheckLocalName(name)) return;  // the user may type another name
  try {
    if (!SaveActiveWorkbook(name)) return;
  } catch (const std::exception& e) {
    ReportFailure("The workbook " + name + " was not saved on the Tavrel server", e);
  }
  busy.Reset();
  CloseDialog();
}

void OpenExcelFile() {
  BusyPointer busy;
  const std::string name = Shared().CurDocName;
  if (!CheckLocalName(name)) return;
  try {
    const std::string path = Dialog().XLWORKDIR + name;
    if (IsExcelOpen(name)) {
      UI().MessageBox("The Document " + name + " is already open.", kExclamation);
      return;
    }
    std::string answer = FetchFromServer();
    if (!answer.empty()) {
      // Writing cannot stop halfway safely: its Cancel is off.
      RunStep(ProgressStep::kWriting, nullptr, [&] {
        std::string bytes;
        bytes.reserve(answer.size() + 2);
        AppendUtf8AsWin1252(bytes, answer);
        std::string().swap(answer);
        bytes += "\r\n";
        SaveBinaryFile(path, bytes);  // beside, then renamed over the old copy
      });
      OpenWithOneRetry(
          name,
          [&] {
            auto app = ExcelApp();
            if (!app) throw HostError("no spreadsheet program is available");
            app->OpenWorkbook(path, false);
            app->SetVisible(true);
          },
          [] {
            SharedState& s = Shared();
            s.ExcelGlobal = s.Hosts.spreadsheet ? s.Hosts.spreadsheet() : nullptr;
          });
    }
  } catch (const std::exception& e) {
    ReportFailure("The workbook " + name + " could not be opened", e);
  }
  busy.Reset();
  CloseDialog();
}

bool IsExcelOpen(const std::string& DocName) {
  try {
    auto app = ExcelApp();
    if (!app) return false;
    const std::string& workdir = Dialog().XLWORKDIR;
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
