#include "support/history_storage.h"

#include <sys/stat.h>

#include "platform/settings_file.h"
#include "platform/user_interface.h"
#include "platform/whole_file.h"
#include "support/history.h"
#include "support/keyring.h"

namespace norvane::ConnectionUtils {
namespace {

bool told_history_trouble = false;
bool told_install_fallback = false;

// The history is a convenience: of everything that goes wrong with it the user hears once.
void TellOnce(const std::string& text) {
  if (told_history_trouble) return;
  told_history_trouble = true;
  UI().MessageBox(text, kExclamation);
}

}  // namespace

HistoryFolder InstallFolder(const std::string& keyPath) {
  const norvane::InstallFolder folder = InstallPathOf(keyPath);
  if (folder.defaulted) {
    if (!told_install_fallback) {
      told_install_fallback = true;
      UI().MessageBox("The settings file " + SettingsFilePath() + " gives no InstallPath under " +
                          keyPath + ": Norvane uses " + folder.path + " instead.",
                      kExclamation);
    }
  }
  return {folder.path, folder.defaulted || SettingsFilePath().empty()};
}

void ForgetToldTrouble() {
  told_history_trouble = false;
  told_install_fallback = false;
}

std::optional<std::string> ReadHistoryFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return std::nullopt;
  try {
    return ReadEntireFile(path);
  } catch (const FileError& e) {
    TellOnce(std::string("The connection history could not be read (") + e.what() +
             "); Norvane goes on without it.");
    return std::nullopt;
  }
}

void WriteHistoryFile(const std::string& path, const std::string& bytes) {
  RemoveStaleReplacements(path);
  try {
    // Owner-only, and replaced whole: the history is the old file or the new one, never torn.
    ReplaceFile(path, bytes, {.mode = S_IRUSR | S_IWUSR, .sync = true});
  } catch (const FileError& e) {
    TellOnce(std::string("The connection history could not be written (") + e.what() + ").");
  }
}

std::vector<std::string> PasswordsForFile(const std::vector<std::string>& domains,
                                          const std::vector<std::string>& users,
                                          const std::vector<std::string>& passwords) {
  std::vector<std::string> written(domains.size());
  for (std::size_t i = 0; i < domains.size(); ++i) {
    const std::string& user = i < users.size() ? users[i] : std::string();
    const std::string& password = i < passwords.size() ? passwords[i] : std::string();
    if (password.empty()) {
      keyring::Remove(domains[i], user);  // unchecked "save password": forget it there too
      continue;
    }
    if (keyring::Store(domains[i], user, password) == keyring::Answer::kDone) continue;
    if (IsStorable(domains[i], user, password)) written[i] = password;
  }
  return written;
}

void PasswordsFromKeyring(const std::vector<std::string>& domains,
                          const std::vector<std::string>& users,
                          std::vector<std::string>& passwords) {
  for (std::size_t i = 0; i < domains.size() && i < users.size() && i < passwords.size(); ++i) {
    if (!passwords[i].empty()) continue;
    if (auto found = keyring::Find(domains[i], users[i]).password) passwords[i] = std::move(*found);
  }
}

std::string KeepablePassword(const std::string& domain, const std::string& user,
                             const std::string& password) {
  if (password.empty() || IsStorable(domain, user, password)) return password;
  if (keyring::Store(domain, user, password) == keyring::Answer::kDone) return password;
  UI().MessageBox(
      "The password holds a character the connection history cannot hold (a TAB, a line break "
      "or one outside Windows-1252): it was not saved.",
      kExclamation);
  return "";
}

}  // namespace norvane::ConnectionUtils
