#include "automation/store_back.h"

#include <filesystem>
#include <optional>

#include "automation/tavrel.h"
#include "dialog/call_messages.h"
#include "dialog/context.h"
#include "dialog/dialog_ui.h"
#include "dialog/open_dialog.h"
#include "dialog/start_place.h"
#include "documents/exchange_steps.h"
#include "documents/host_interfaces.h"
#include "documents/progress_steps.h"
#include "documents/routines.h"
#include "documents/server_origin.h"
#include "documents/session.h"
#include "platform/user_interface.h"
#include "support/history.h"
#include "support/utilities.h"

namespace norvane {
namespace {

struct Credentials {
  std::string Domain, User, Password;
};

StartPlace PlaceOf(const ServerOrigin& origin) {
  return {origin.Server, origin.User, origin.Folder, origin.Name};
}

// The password the history (or the keyring) keeps for the record's server and user.
std::optional<Credentials> KeptCredentials(const ServerOrigin& origin) {
  ConnectionUtils::History history;
  ConnectionUtils::LoadHistory(history, Dialogs().Trouble);
  TellHistoryTrouble(UI(), Dialogs().Trouble);
  for (std::size_t i = 0; i < history.size(); ++i) {
    if (history.HistDomains[i] == origin.Server && history.HistUsers[i] == origin.User &&
        !history.HistPasswords[i].empty())
      return Credentials{origin.Server, origin.User, history.HistPasswords[i]};
  }
  return std::nullopt;
}

// Shows the dialog modally; once closed it is destroyed, so the next use starts afresh.
void ShowDialog(OpenDialog& dialog) {
  if (DialogUI* windows = DialogWindows()) windows->ShowModal(dialog);
  SetNextStartPlace(std::nullopt);  // a dialog loaded before the place was set left it unused
  DialogState& s = Dialogs();
  if (s.Dialog.get() == &dialog) {
    dialog.Unload();
    s.Dialog.reset();
  }
}

// The dialog at its Connection page, filled for the record's server and user; the credentials
// of the login, or nullopt when the user closed it without one.
std::optional<Credentials> AskCredentials(const ServerOrigin& origin) {
  SetNextStartPlace(PlaceOf(origin));
  std::optional<Credentials> given;
  OpenDialog& dialog = LoadDialog();
  dialog.Caption = SaveAsCaption();
  dialog.OpenButton.Caption = "Save";
  dialog.LoggedIn = [&dialog, &given] {
    given =
        Credentials{dialog.UrlDomainCombo.Text, dialog.UsernameText.Text, dialog.PasswordText.Text};
    return true;
  };
  ShowDialog(dialog);
  return given;
}

DocumentForm FormOf(DocTypeCode type) {
  return type == doctype::kPresentation ? DocumentForm::kBase64 : DocumentForm::kText;
}

// Marks the active document of type modified again after a save that did not reach the server
// (the office's own save into the work folder has marked it saved).
void KeepModified(DocTypeCode type) {
  OfficePrograms& office = Session().Office;
  try {
    if (type == doctype::kSpreadsheet && office.CallerXLApp)
      office.CallerXLApp->ActiveWorkbook()->SetModified(true);
    else if (type == doctype::kPresentation && office.CallerPPTApp)
      office.CallerPPTApp->ActivePresentation()->SetModified(true);
    else if (type == doctype::kWord && office.WordGlobal)
      office.WordGlobal->ActiveDocument()->SetModified(true);
  } catch (const std::exception& e) {
    exchange::NoteTitleRefused(e);
  }
}

bool RunSave(DocTypeCode type, const ExchangeContext& context) {
  switch (type) {
    case doctype::kSpreadsheet:
      return SaveExcelFile(context);
    case doctype::kPresentation:
      return SavePPTFile(context);
    default:
      return SaveWordFile(context);
  }
}

enum class Check { kSame, kChanged, kFailed, kCancelled };

// Whether the server's content still has the recorded digest.
Check CheckServerCopy(const ExchangeContext& context, const ServerOrigin& origin) {
  const CallResult current = exchange::FetchFromServer(context, FormOf(origin.Type));
  if (current.Answer().empty()) {
    if (current.kind == CallResult::Kind::kCancelled) return Check::kCancelled;
    if (current.Answered())
      exchange::Warn(context.UI,
                     "The Tavrel server's copy of " + QuotedName(origin.Name) +
                         " could not be read, so Norvane cannot tell whether someone else changed "
                         "it: nothing was stored. Try again, or use Save to Tavrel Server.");
    return Check::kFailed;
  }
  return Sha256Hex(current.text) == origin.Digest ? Check::kSame : Check::kChanged;
}

StoreBackOutcome SaveUnderAnotherName(DocTypeCode type, const ServerOrigin& origin) {
  SetNextStartPlace(PlaceOf(origin));
  Session().StoredDigest.clear();
  Tavrel tavrel;
  tavrel.DocType = type;
  OfficePrograms& office = Session().Office;
  tavrel.XMLSaveAs(office.CallerXLApp, office.CallerPPTApp);
  return Session().StoredDigest.empty() ? StoreBackOutcome::kCancelled : StoreBackOutcome::kStored;
}

StoreBackOutcome Store(DocTypeCode type, const std::string& workCopy) {
  const std::string shown = std::filesystem::path(workCopy).filename().string();
  const std::optional<ServerOrigin> origin = ReadOrigin(workCopy);
  if (!origin) {
    exchange::Warn(UI(), "Norvane does not know which Tavrel server " + QuotedName(shown) +
                             " came from, so it was not stored there. Use Save to Tavrel Server.");
    return StoreBackOutcome::kFailed;
  }
  if (origin->Type != type) {
    exchange::Warn(UI(), QuotedName(origin->Name) + " came from the Tavrel server as " +
                             DescribeEntryType(origin->Type) + ": it was not stored as " +
                             DescribeEntryType(type) + ".");
    return StoreBackOutcome::kFailed;
  }
  std::optional<Credentials> credentials = KeptCredentials(*origin);
  if (!credentials) credentials = AskCredentials(*origin);
  if (!credentials) return StoreBackOutcome::kCancelled;

  std::string status;
  const ExchangeContext context{
      .Account = {credentials->Domain, credentials->User, credentials->Password},
      .ServerDir = origin->Folder,
      .DocName = origin->Name,
      .WorkFolder = std::filesystem::path(workCopy).parent_path().string() + "/",
      .Office = Session().Office,
      .UI = UI(),
      .Server = Transport().ServerConnector,
      .TellCall = [](const CallResult& result) { TellCallResult(UI(), result); },
      .StoredDigest = &Session().StoredDigest,
      .StatusLine = &status};
  switch (CheckServerCopy(context, *origin)) {
    case Check::kSame:
      break;
    case Check::kFailed:
      return StoreBackOutcome::kFailed;
    case Check::kCancelled:
      return StoreBackOutcome::kCancelled;
    case Check::kChanged: {
      const std::optional<int> choice = UI().AskChoice(
          "Someone else has saved " + QuotedName(origin->Name) + " on " + ServerPlace(*origin) +
              " since you opened it.\r\nReplace their version with yours, save "
              "yours under another name, or cancel?",
          {kReplaceTheirs, kSaveAsAnswer, kCancelAnswer}, "Norvane");
      if (choice == 1) return SaveUnderAnotherName(type, *origin);
      if (choice != 0) return StoreBackOutcome::kCancelled;
      break;
    }
  }
  Session().StoredDigest.clear();
  RunSave(type, context);
  if (!Session().StoredDigest.empty()) return StoreBackOutcome::kStored;
  return status == exchange::kCancelledSaveText ? StoreBackOutcome::kCancelled
                                                : StoreBackOutcome::kFailed;
}

}  // namespace

StoreBackOutcome StoreBack(DocTypeCode type, const std::string& workCopy) {
  DocumentSession& s = Session();
  s.CurDocType = type;
  OfficePrograms& office = s.Office;
  StoreBackOutcome outcome = StoreBackOutcome::kFailed;
  try {
    if (type == doctype::kSpreadsheet && !office.CallerXLApp && office.Hosts.spreadsheet)
      office.CallerXLApp = office.Hosts.spreadsheet();
    if (type == doctype::kPresentation && !office.CallerPPTApp && office.Hosts.presentation)
      office.CallerPPTApp = office.Hosts.presentation();
    if (type == doctype::kWord && !office.WordGlobal && office.Hosts.word)
      office.WordGlobal = office.Hosts.word();
    outcome = Store(type, workCopy);
  } catch (const std::exception& e) {
    exchange::ReportFailure(UI(), "The document was not stored on the Tavrel server", e);
  }
  if (outcome != StoreBackOutcome::kStored) KeepModified(type);
  return outcome;
}

}  // namespace norvane
