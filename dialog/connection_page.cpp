/*
 * Fills the Connection page from the saved login history and records each login back into it.
 * RestoreConnectionPage loads the history, shows any load trouble, then copies entry 0 into the
 * page's controls. RecordConnection stores the page's login through UpdateHistory, shows its
 * trouble, then fits the domain list to where the entry went. Both use the context's shared
 * trouble holder, which is emptied once shown.
 */
#include "dialog/connection_page.h"

#include "dialog/call_messages.h"
#include "dialog/context.h"
#include "dialog/open_dialog.h"

namespace norvane {

using namespace ConnectionUtils;

bool RestoreConnectionPage(History& history, const ConnectionPage& page) {
  const bool loaded = LoadHistory(history, Dialogs().trouble);
  // Trouble is shown before the check, so a load that gives no entry still tells the user why.
  TellHistoryTrouble(UI(), Dialogs().trouble);
  if (!loaded) return false;
  page.UrlDomainCombo.items = DomainList(history);
  page.UrlDomainCombo.text = history.HistDomains[0];
  page.ConnectionText.text = history.HistDomains[0];
  page.UsernameText.text = history.HistUsers[0];
  page.PasswordText.text = history.HistPasswords[0];
  page.SavePwdCheck.value = history.HistPasswords[0].empty() ? 0 : 1;
  return true;
}

void RecordConnection(History& history, const ConnectionPage& page) {
  // Unchecked, an empty password is recorded, so none is kept for this login.
  const std::string password = page.SavePwdCheck.value == 1 ? page.PasswordText.text : "";
  ComboBox& combo = page.UrlDomainCombo;
  const HistoryUpdate update =
      UpdateHistory(history, combo.text, page.UsernameText.text, password, Dialogs().trouble);
  TellHistoryTrouble(UI(), Dialogs().trouble);
  switch (update) {
    case HistoryUpdate::kAdded:
      // A new entry shows in the list by its domain alone until the list is rebuilt.
      combo.items.insert(combo.items.begin(), combo.text);
      break;
    case HistoryUpdate::kMovedToTop:
      // A moved entry changes the history's order, so the whole list is rebuilt to match it.
      combo.items = DomainList(history);
      combo.text = history.HistDomains[0];
      break;
    case HistoryUpdate::kUpdated:
    case HistoryUpdate::kNone:
      break;
  }
}

}  // namespace norvane
