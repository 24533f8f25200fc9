#include "dialog/connection_page.h"

#include "dialog/call_messages.h"
#include "dialog/context.h"
#include "dialog/open_dialog.h"

namespace norvane {

using namespace ConnectionUtils;

bool RestoreConnectionPage(History& history, const ConnectionPage& page) {
  const bool loaded = LoadHistory(history, Dialogs().Trouble);
  TellHistoryTrouble(UI(), Dialogs().Trouble);
  if (!loaded) return false;
  page.UrlDomainCombo.Items = DomainList(history);
  page.UrlDomainCombo.Text = history.HistDomains[0];
  page.ConnectionText.Text = history.HistDomains[0];
  page.UsernameText.Text = history.HistUsers[0];
  page.PasswordText.Text = history.HistPasswords[0];
  page.SavePwdCheck.Value = history.HistPasswords[0].empty() ? 0 : 1;
  return true;
}

void RecordConnection(History& history, const ConnectionPage& page) {
  const std::string password = page.SavePwdCheck.Value == 1 ? page.PasswordText.Text : "";
  ComboBox& combo = page.UrlDomainCombo;
  const HistoryUpdate update =
      UpdateHistory(history, combo.Text, page.UsernameText.Text, password, Dialogs().Trouble);
  TellHistoryTrouble(UI(), Dialogs().Trouble);
  switch (update) {
    case HistoryUpdate::kAdded:
      // A new entry shows in the list by its domain alone until the list is rebuilt.
      combo.Items.insert(combo.Items.begin(), combo.Text);
      break;
    case HistoryUpdate::kMovedToTop:
      combo.Items = DomainList(history);
      combo.Text = history.HistDomains[0];
      break;
    case HistoryUpdate::kUpdated:
    case HistoryUpdate::kNone:
      break;
  }
}

}  // namespace norvane
