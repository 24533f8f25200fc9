/*
 * Saves a work copy back to the Tavrel server, folder and name recorded as its origin. StoreBack
 * makes sure the office program for the type is reached, then Store reads the origin, takes
 * credentials from the history or from the dialog, and compares the server's current copy with the
 * recorded digest. It then runs the type's save with an ExchangeContext built from the origin. A
 * save counts as stored only when it leaves a new digest in the session. Any other outcome marks
 * the document modified again, so the office still shows unsaved changes.
 */
#include "automation/store_back.h"

#include <filesystem>
#include <optional>

#include "automation/tavrel.h"
#include "dialog/call_messages.h"
#include "dialog/context.h"
#include "dialog/dialog_ui.h"
#include "dialog/open_dialog.h"
#include "dialog/start_place.h"
#include "documents/arriving_answer.h"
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

// domain is filled with the origin's server, which is the account domain the exchange uses.
struct Credentials {
  std::string domain, user, password;
};

// StartPlace takes the server, user, folder and name, in that order.
StartPlace PlaceOf(const ServerOrigin& origin) {
  return {origin.server, origin.user, origin.folder, origin.name};
}

// The password the history (or the keyring) keeps for the record's server and user.
std::optional<Credentials> KeptCredentials(const ServerOrigin& origin) {
  // The history is loaded anew on every call, and any trouble loading it is shown to the user at
  // once.
  ConnectionUtils::History history;
  ConnectionUtils::LoadHistory(history, Dialogs().trouble);
  TellHistoryTrouble(UI(), Dialogs().trouble);
  // The first entry that matches both server and user with a non-empty password wins. An entry
  // with an empty password is skipped, so the dialog asks instead.
  for (std::size_t i = 0; i < history.size(); ++i) {
    if (history.HistDomains[i] == origin.server && history.HistUsers[i] == origin.user &&
        !history.HistPasswords[i].empty())
      return Credentials{origin.server, origin.user, history.HistPasswords[i]};
  }
  return std::nullopt;
}

// Shows the dialog modally; once closed it is destroyed, so the next use starts afresh.
void ShowDialog(OpenDialog& dialog) {
  // Without dialog windows nothing is shown, the login callback never runs, and AskCredentials
  // returns nullopt, which Store treats as cancelled.
  if (DialogUI* windows = DialogWindows()) windows->ShowModal(dialog);
  SetNextStartPlace(std::nullopt);  // a dialog loaded before the place was set left it unused
  DialogState& s = Dialogs();
  // Only the dialog still held by the shared state is unloaded. One that was already replaced is
  // left alone.
  if (s.dialog.get() == &dialog) {
    dialog.Unload();
    s.dialog.reset();
  }
}

// The dialog at its Connection page, filled for the record's server and user; the credentials
// of the login, or nullopt when the user closed it without one.
std::optional<Credentials> AskCredentials(const ServerOrigin& origin) {
  // The place is set before LoadDialog so that a freshly loaded dialog can start at the origin's
  // server, user, folder and name.
  SetNextStartPlace(PlaceOf(origin));
  std::optional<Credentials> given;
  OpenDialog& dialog = LoadDialog();
  dialog.caption = SaveAsCaption();
  dialog.OpenButton.caption = "Save";
  // The callback refers to locals of this function, which live until ShowDialog returns. At login
  // it copies the domain, user and password fields into given.
  dialog.logged_in = [&dialog, &given] {
    given =
        Credentials{dialog.UrlDomainCombo.text, dialog.UsernameText.text, dialog.PasswordText.text};
    return true;
  };
  ShowDialog(dialog);
  return given;
}

// Presentations are fetched as Base64; every other type is fetched as text.
DocumentForm FormOf(DocTypeCode type) {
  return type == doctype::kPresentation ? DocumentForm::kBase64 : DocumentForm::kText;
}

// Marks the active document of type modified again after a save that did not reach the server
// (the office's own save into the work folder has marked it saved).
void KeepModified(DocTypeCode type) {
  // Each branch runs only when that program is held. A refusal from the office is noted instead of
  // thrown, so StoreBack still returns its outcome.
  OfficePrograms& office = Session().office;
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

// Any code other than spreadsheet or presentation, including unknown ones, goes to the
// word-processor save.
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
  // The answer is hashed while it arrives.
  ArrivingDigest arriving;
  // arriving is passed as the text sink, so the digest is built during the download rather than
  // from a stored copy.
  const CallResult current =
      exchange::FetchFromServer(context, FormOf(origin.type), {.text = &arriving});
  // With an empty answer, a cancelled call gives kCancelled. An answer that arrived empty is
  // warned about. A call with no answer at all gives kFailed with no further warning here.
  if (current.Answer().empty()) {
    if (current.kind == CallResult::Kind::kCancelled) return Check::kCancelled;
    if (current.Answered())
      exchange::Warn(context.ui,
                     "The Tavrel server's copy of " + QuotedName(origin.name) +
                         " could not be read, so Norvane cannot tell whether someone else changed "
                         "it: nothing was stored. Try again, or use Save to Tavrel Server.");
    return Check::kFailed;
  }
  return arriving.Of(current) == origin.digest ? Check::kSame : Check::kChanged;
}

StoreBackOutcome SaveUnderAnotherName(DocTypeCode type, const ServerOrigin& origin) {
  // Clearing the digest first means a non-empty digest afterwards proves the Save dialog stored
  // something. If the user closes the dialog, the digest stays empty and the result is kCancelled.
  SetNextStartPlace(PlaceOf(origin));
  Session().stored_digest.clear();
  // This Tavrel uses the context in use on this thread, so it shows the same shared dialog.
  Tavrel tavrel;
  tavrel.DocType = type;
  OfficePrograms& office = Session().office;
  tavrel.XMLSaveAs(office.CallerXLApp, office.CallerPPTApp);
  return Session().stored_digest.empty() ? StoreBackOutcome::kCancelled : StoreBackOutcome::kStored;
}

StoreBackOutcome Store(DocTypeCode type, const std::string& work_copy) {
  // Only the file name is shown to the user, and only in the warning about a missing origin.
  const std::string shown = std::filesystem::path(work_copy).filename().string();
  const std::optional<ServerOrigin> origin = ReadOrigin(work_copy);
  if (!origin) {
    exchange::Warn(UI(), "Norvane does not know which Tavrel server " + QuotedName(shown) +
                             " came from, so it was not stored there. Use Save to Tavrel Server.");
    return StoreBackOutcome::kFailed;
  }
  // A document whose origin is a workbook (200) is refused when it is saved as a word-processor
  // document (100).
  if (origin->type != type) {
    exchange::Warn(UI(), QuotedName(origin->name) + " came from the Tavrel server as " +
                             DescribeEntryType(origin->type) + ": it was not stored as " +
                             DescribeEntryType(type) + ".");
    return StoreBackOutcome::kFailed;
  }
  std::optional<Credentials> credentials = KeptCredentials(*origin);
  if (!credentials) credentials = AskCredentials(*origin);
  if (!credentials) return StoreBackOutcome::kCancelled;

  std::string status;
  // work_folder gets a trailing slash. status collects the save's status line, which later tells a
  // cancel apart from a failure.
  const ExchangeContext context{
      .account = {credentials->domain, credentials->user, credentials->password},
      .server_dir = origin->folder,
      .DocName = origin->name,
      .work_folder = std::filesystem::path(work_copy).parent_path().string() + "/",
      .office = Session().office,
      .ui = UI(),
      .server = Transport().ServerConnector,
      .tell_call = [](const CallResult& result) { TellCallResult(UI(), result); },
      .stored_digest = &Session().stored_digest,
      .status_line = &status};
  switch (CheckServerCopy(context, *origin)) {
    case Check::kSame:
      break;
    case Check::kFailed:
      return StoreBackOutcome::kFailed;
    case Check::kCancelled:
      return StoreBackOutcome::kCancelled;
    case Check::kChanged: {
      // The answer indexes follow kReplaceTheirs, kSaveAsAnswer, kCancelAnswer: 0 replaces, 1
      // saves under another name, and 2 or no answer cancels.
      const std::optional<int> choice = UI().AskChoice(
          "Someone else has saved " + QuotedName(origin->name) + " on " + ServerPlace(*origin) +
              " since you opened it.\r\nReplace their version with yours, save "
              "yours under another name, or cancel?",
          {kReplaceTheirs, kSaveAsAnswer, kCancelAnswer}, "Norvane");
      if (choice == 1) return SaveUnderAnotherName(type, *origin);
      if (choice != 0) return StoreBackOutcome::kCancelled;
      break;
    }
  }
  // The digest is cleared so that only this save can make it non-empty.
  Session().stored_digest.clear();
  RunSave(type, context);
  if (!Session().stored_digest.empty()) return StoreBackOutcome::kStored;
  // With no digest, the status text decides the result. Exactly kCancelledSaveText means the user
  // cancelled; anything else counts as a failure.
  return status == exchange::kCancelledSaveText ? StoreBackOutcome::kCancelled
                                                : StoreBackOutcome::kFailed;
}

}  // namespace

StoreBackOutcome StoreBack(DocTypeCode type, const std::string& work_copy) {
  DocumentSession& s = Session();
  // The type is recorded in the session before anything else, so the steps below see it.
  s.CurDocType = type;
  OfficePrograms& office = s.office;
  StoreBackOutcome outcome = StoreBackOutcome::kFailed;
  try {
    // A program object is made only when the type needs it, none is held yet, and a factory
    // exists. Otherwise the slot stays as it was.
    if (type == doctype::kSpreadsheet && !office.CallerXLApp && office.hosts.spreadsheet)
      office.CallerXLApp = office.hosts.spreadsheet();
    if (type == doctype::kPresentation && !office.CallerPPTApp && office.hosts.presentation)
      office.CallerPPTApp = office.hosts.presentation();
    if (type == doctype::kWord && !office.WordGlobal && office.hosts.word)
      office.WordGlobal = office.hosts.word();
    outcome = Store(type, work_copy);
  } catch (const std::exception& e) {
    // Exceptions from the factories or from Store are reported to the user, and outcome stays
    // kFailed.
    exchange::ReportFailure(UI(), "The document was not stored on the Tavrel server", e);
  }
  // Marking the document modified is skipped only after a confirmed store.
  if (outcome != StoreBackOutcome::kStored) KeepModified(type);
  return outcome;
}

}  // namespace norvane
