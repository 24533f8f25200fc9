// The Connection page and the history: filling the page from the most recent entry, and
// recording a login in the entries and the domain list.
#pragma once

#include "dialog/controls.h"
#include "support/history.h"

namespace norvane {

// The Connection page controls the history fills and reads.
struct ConnectionPage {
  ComboBox& UrlDomainCombo;
  TextBox& ConnectionText;
  TextBox& UsernameText;
  TextBox& PasswordText;
  CheckBox& SavePwdCheck;
};

// Reads the history file into history and fills the page from entry 0. False (page and history
// untouched) when the file gives no entry (see ConnectionUtils::LoadHistory).
bool RestoreConnectionPage(ConnectionUtils::History& history, const ConnectionPage& page);
// Records the page's domain, user name and (when SavePwdCheck is checked) password: a new
// entry goes in front of history and its domain in front of the list; an existing one moves to
// the top and the list is rebuilt, its combo text the entry's domain.
void RecordConnection(ConnectionUtils::History& history, const ConnectionPage& page);

}  // namespace norvane
