// login and history: the dialog's login and its connection history without a window.
#include "cli/history_commands.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "cli/call_messages.h"
#include "cli/command_support.h"
#include "cli/commands.h"
#include "protocol/listing.h"
#include "protocol/request_builders.h"
#include "support/history.h"
#include "support/utilities.h"

namespace norvane::cli {
namespace {

// What the dialog's Connection page holds, without the dialog.
struct ConnectionPage {
  std::string domain, user, password;
  bool save_password = false;

  // The page as the dialog's start-up fills it from the most recent entry.
  void Fill(const ConnectionUtils::History& history) {
    domain = history.HistDomains[0];
    user = history.HistUsers[0];
    password = history.HistPasswords[0];
    save_password = !password.empty();
  }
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
  ConnectionUtils::History history;
  ConnectionUtils::HistoryTrouble trouble;
  const bool loaded = ConnectionUtils::LoadHistory(history, trouble);
  TellHistoryTrouble(trouble);
  if (loaded) page.Fill(history);
  if (!o.server.empty()) page.domain = o.server;
  if (!o.user.empty()) page.user = o.user;
  if (!o.server.empty() || !o.user.empty()) {
    // Another server or user: a saved password goes only with its own entry, as when the
    // entry is chosen from the dialog's list.
    page.password.clear();
    page.save_password = false;
    const ConnectionUtils::History& s = history;
    for (std::size_t i = 0; i < s.HistDomains.size(); ++i) {
      if (s.HistDomains[i] == TrimAll(page.domain) && s.HistUsers[i] == TrimAll(page.user)) {
        page.password = s.HistPasswords[i];
        page.save_password = !s.HistPasswords[i].empty();
        break;
      }
    }
  }
  // The password never comes from the command line, where other users could read it.
  if (o.password_stdin) {
    page.password = ReadPasswordLine();
  } else if (const char* env = std::getenv("NORVANE_PASSWORD")) {
    page.password = env;
  }
  if (o.save_password) page.save_password = true;
  if (o.forget_password) page.save_password = false;

  page.user = TrimAll(page.user);
  page.domain = TrimAll(page.domain);
  if (page.user.empty() || page.domain.empty()) {
    throw CommandFailed("Values are empty!!! (give --server and --user)");
  }
  const std::string failed = "Login to " + page.domain + " failed";
  Listing listing;
  AnswerOrFail(SendGetFiles(Connector(), {page.domain, page.user, page.password}, "/",
                            doctype::kNone, listing, ConsoleWatched()),
               failed);
  if (listing.FileNames.empty()) throw CommandFailed(failed);
  const std::string kept = page.save_password ? page.password : "";
  const bool recorded =
      ConnectionUtils::UpdateHistory(history, page.domain, page.user, kept, trouble) !=
      ConnectionUtils::HistoryUpdate::kNone;
  TellHistoryTrouble(trouble);
  ConnectionUtils::SaveHistory(history, trouble);
  TellHistoryTrouble(trouble);
  std::cout << "Logged in to " << page.domain << " as " << page.user
            << (recorded ? "" : " (not recorded: the history cannot hold these values)") << '\n';
}

void ListHistory() {
  ConnectionUtils::History s;
  ConnectionUtils::HistoryTrouble trouble;
  const bool loaded = ConnectionUtils::LoadHistory(s, trouble);
  TellHistoryTrouble(trouble);
  if (!loaded) return;
  for (std::size_t i = 0; i < s.HistDomains.size(); ++i) {
    std::cout << s.HistDomains[i] << '\t' << s.HistUsers[i] << '\t'
              << (s.HistPasswords[i].empty() ? "no password saved" : "password saved") << '\n';
  }
}

}  // namespace

std::optional<SavedConnection> MostRecentConnection() {
  ConnectionUtils::History history;
  ConnectionUtils::HistoryTrouble trouble;
  const bool loaded = ConnectionUtils::LoadHistory(history, trouble);
  TellHistoryTrouble(trouble);
  if (!loaded) return std::nullopt;
  return SavedConnection{ConnectionUtils::GetHistDomain(history, 0),
                         ConnectionUtils::GetHistUser(history, 0),
                         ConnectionUtils::GetHistPassword(history, 0)};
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
