// The Connection page: login and the choice of a history entry.
#include "dialog/connection_page.h"
#include "dialog/context.h"
#include "dialog/open_dialog.h"
#include "platform/user_interface.h"
#include "support/history.h"
#include "support/utilities.h"

namespace norvane {

// Both fields are trimmed first; if either is then empty, a plain box is shown and nothing else
// happens.
void OpenDialog::LogInButton_Click() {
  Handle([&] {
    UsernameText.text = TrimAll(UsernameText.text);
    UrlDomainCombo.text = TrimAll(UrlDomainCombo.text);
    if (UsernameText.text.empty() || UrlDomainCombo.text.empty()) {
      Ui().MessageBox("Values are empty!!!", kOkOnly);
      return;
    }
    ConnectionText.text = UrlDomainCombo.text;
    // FilenameText is saved first: in save mode the name typed before login is put back after the
    // start folder is listed.
    const std::string name = FilenameText.text;
    if (ListStartFolder()) {
      if (Mode() == DialogMode::kSave) FilenameText.text = name;
      RedrawTabStrip(true);
      RecordConnection(context_.dialogs.history,
                       {UrlDomainCombo, ConnectionText, UsernameText, PasswordText, SavePwdCheck});
      // The dialog closes after a login only when a logged_in callback is set and returns true.
      if (logged_in && logged_in()) Unload();
    } else {
      Activate(PasswordText);  // selected: what the user types replaces it
    }
  });
}

void OpenDialog::UrlDomainCombo_Click() {
  Handle([&] {
    // A list_index below 0 means no list entry was picked, so nothing is filled.
    const int i = UrlDomainCombo.list_index;
    if (i < 0) return;
    const ConnectionUtils::History& history = context_.dialogs.history;
    UsernameText.text = ConnectionUtils::GetHistUser(history, i);
    PasswordText.text = ConnectionUtils::GetHistPassword(history, i);
    UrlDomainCombo.text = ConnectionUtils::GetHistDomain(history, i);
    ConnectionText.text = UrlDomainCombo.text;
    SavePwdCheck.value = PasswordText.text.empty() ? 0 : 1;
  });
}

void OpenDialog::UrlDomainCombo_LostFocus() {
  Handle([&] {
    if (ConnectionText.text.empty()) return;
    // The combo text is cut at the first entry separator so that only the domain before it
    // remains.
    const auto at = UrlDomainCombo.text.find(ConnectionUtils::kEntrySeparator);
    if (at != std::string::npos) UrlDomainCombo.text.resize(at);
  });
}

}  // namespace norvane
