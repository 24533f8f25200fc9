// login and history: the dialog's login and its connection history without a window.
#include "cli/history_commands.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "automation/shared_state.h"
#include "automation/utilities.h"
#include "cli/command_support.h"
#include "cli/commands.h"
#include "dialog/controls.h"
#include "protocol/request_builders.h"
#include "support/history.h"

namespace norvane::cli {
namespace {

// The Connection page's controls, without the dialog; also the request builders' domain.
struct ConnectionPage : ConnectionSource {
  ComboBox UrlDomainCombo;
  TextBox ConnectionText, UsernameText, PasswordText;
  CheckBox SavePwdCheck;

  ConnectionUtils::HistoryPage Page() {
    return {UrlDomainCombo, ConnectionText, UsernameText, PasswordText, SavePwdCheck};
  }
  std::string DomainText() const override { return UrlDomainCombo.Text; }
  void ClearFolderChain() override {}
};

struct LoginOptions {
  std::string server, user;
  bool password_stdin = false;
  bool save_password = false;
  bool forget_password = false;
};

std::string ReadPasswordLine() {
  std::string line;
  std::getline(std::cin, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// As the dialog: the last connection fills the page, the options replace what they name, the
// root folder is listed, and a listing with entries records the connection in the history,
// which is then written as closing the dialog writes it.
void Login(const LoginOptions& o) {
  ConnectionPage page;
  Shared().Connection = &page;
  ConnectionUtils::LoadHistory(page.Page());
  if (!o.server.empty()) page.UrlDomainCombo.Text = o.server;
  if (!o.user.empty()) page.UsernameText.Text = o.user;
  if (!o.server.empty() || !o.user.empty()) {
    // Another server or user: a saved password goes only with its own entry, as when the
    // entry is chosen from the dialog's list.
    page.PasswordText.Text.clear();
    page.SavePwdCheck.Value = 0;
    const SharedState& s = Shared();
    for (std::size_t i = 0; i < s.HistDomains.size(); ++i) {
      if (s.HistDomains[i] == TrimAll(page.UrlDomainCombo.Text) &&
          s.HistUsers[i] == TrimAll(page.UsernameText.Text)) {
        page.PasswordText.Text = s.HistPasswords[i];
        page.SavePwdCheck.Value = s.HistPasswords[i].empty() ? 0 : 1;
        break;
      }
    }
  }
  // The password never comes from the command line, where other users could read it.
  if (o.password_stdin) {
    page.PasswordText.Text = ReadPasswordLine();
  } else if (const char* env = std::getenv("NORVANE_PASSWORD")) {
    page.PasswordText.Text = env;
  }
  if (o.save_password) page.SavePwdCheck.Value = 1;
  if (o.forget_password) page.SavePwdCheck.Value = 0;

  page.UsernameText.Text = TrimAll(page.UsernameText.Text);
  page.UrlDomainCombo.Text = TrimAll(page.UrlDomainCombo.Text);
  if (page.UsernameText.Text.empty() || page.UrlDomainCombo.Text.empty()) {
    throw CommandFailed("Values are empty!!! (give --server and --user)");
  }
  page.ConnectionText.Text = page.UrlDomainCombo.Text;
  const std::string answer = SendGetFiles("/", page.UsernameText.Text, page.PasswordText.Text);
  Shared().Connection = nullptr;
  if (answer.empty() || Shared().FileNames.empty()) {
    throw CommandFailed("Login to " + page.UrlDomainCombo.Text + " failed");
  }
  ConnectionUtils::UpdateHistory(page.Page());
  ConnectionUtils::SaveHistory();
  const bool recorded =
      ConnectionUtils::IsStorable(page.UrlDomainCombo.Text, page.UsernameText.Text,
                                  page.SavePwdCheck.Value == 1 ? page.PasswordText.Text : "");
  std::cout << "Logged in to " << page.UrlDomainCombo.Text << " as " << page.UsernameText.Text
            << (recorded ? "" : " (not recorded: the history cannot hold these values)") << '\n';
}

void ListHistory() {
  ConnectionPage page;
  if (!ConnectionUtils::LoadHistory(page.Page())) return;
  const SharedState& s = Shared();
  for (std::size_t i = 0; i < s.HistDomains.size(); ++i) {
    std::cout << s.HistDomains[i] << '\t' << s.HistUsers[i] << '\t'
              << (s.HistPasswords[i].empty() ? "no password saved" : "password saved") << '\n';
  }
}

}  // namespace

std::optional<SavedConnection> MostRecentConnection() {
  ConnectionPage page;
  if (!ConnectionUtils::LoadHistory(page.Page())) return std::nullopt;
  return SavedConnection{ConnectionUtils::GetHistDomain(0), ConnectionUtils::GetHistUser(0),
                         ConnectionUtils::GetHistPassword(0)};
}

void AddHistoryCommands(CLI::App& app) {
  auto o = std::make_shared<LoginOptions>();
  CLI::App* login = app.add_subcommand(
      "login",
      "Log in as the dialog does (list the server's root folder) and record the connection in "
      "the history; options not given come from the most recent history entry");
  login->add_option("--server", o->server, "server domain, e.g. tavrel.example:8080");
  login->add_option("--user", o->user, "user name");
  login->add_flag("--password-stdin", o->password_stdin,
                  "read the password from the first line of standard input (otherwise "
                  "$NORVANE_PASSWORD, else the restored entry's saved password)");
  auto* save =
      login->add_flag("--save-password", o->save_password, "keep the password in the history");
  login
      ->add_flag("--forget-password", o->forget_password, "do not keep the password in the history")
      ->excludes(save);
  login->callback([o] { Login(*o); });

  app.add_subcommand("history",
                     "List the connection history, most recent first: domain, user name and "
                     "whether a password is saved (never the password)")
      ->callback(ListHistory);
}

}  // namespace norvane::cli
