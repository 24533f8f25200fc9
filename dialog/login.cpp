// The Connection page: login and the choice of a history entry.
#include "dialog/connection_page.h"
#include "dialog/context.h"
#include "dialog/open_dialog.h"
#include "platform/user_interface.h"
#include "support/history.h"
#include "support/utilities.h"

namespace norvane {

void OpenDialog::LogInButton_Click() {
  Handle([&] {
    UsernameText.Text = TrimAll(UsernameText.Text);
    UrlDomainCombo.Text = TrimAll(UrlDomainCombo.Text);
    if (UsernameText.Text.empty() || UrlDomainCombo.Text.empty()) {
      Ui().MessageBox("Values are empty!!!", kOkOnly);
      return;
    }
    ConnectionText.Text = UrlDomainCombo.Text;
    const std::string name = FilenameText.Text;
    if (ListStartFolder()) {
      if (Mode() == DialogMode::kSave) FilenameText.Text = name;
      RedrawTabStrip(true);
      RecordConnection(context_.Dialogs.History,
                       {UrlDomainCombo, ConnectionText, UsernameText, PasswordText, SavePwdCheck});
      if (LoggedIn && LoggedIn()) Unload();
    } else {
      Activate(PasswordText);  // selected: what the user types replaces it
    }
  });
}

void OpenDialog::UrlDomainCombo_Click() {
  Handle([&] {
    const int i = UrlDomainCombo.ListIndex;
    if (i < 0) return;
    const ConnectionUtils::History& history = context_.Dialogs.History;
    UsernameText.Text = ConnectionUtils::GetHistUser(history, i);
    PasswordText.Text = ConnectionUtils::GetHistPassword(history, i);
    UrlDomainCombo.Text = ConnectionUtils::GetHistDomain(history, i);
    ConnectionText.Text = UrlDomainCombo.Text;
    SavePwdCheck.Value = PasswordText.Text.empty() ? 0 : 1;
  });
}

void OpenDialog::UrlDomainCombo_LostFocus() {
  Handle([&] {
    if (ConnectionText.Text.empty()) return;
    const auto at = UrlDomainCombo.Text.find(ConnectionUtils::kEntrySeparator);
    if (at != std::string::npos) UrlDomainCombo.Text.resize(at);
  });
}

}  // namespace norvane
