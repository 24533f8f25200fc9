/*
 * Collects the history's notices for the caller and does its file and keyring input and output.
 * HistoryTrouble queues messages: FileTrouble and InstallFallback each set a flag, so each kind is
 * queued once per object, while Note queues every time and Take hands the queue over. The password
 * routines decide per entry whether a password lives in the keyring, in the file or nowhere:
 * KeepablePassword when a login is recorded, PasswordsForFile when saving and PasswordsFromKeyring
 * when loading.
 */
#include "support/history_storage.h"

#include <sys/stat.h>

#include <utility>

#include "platform/settings_file.h"
#include "platform/whole_file.h"
#include "support/history.h"
#include "support/keyring.h"

namespace norvane::ConnectionUtils {
// The history is a convenience: of everything that goes wrong with it the user hears once.
void HistoryTrouble::FileTrouble(std::string text) {
  // The flag is set before noting and never reset, so a later read or write failure on the same
  // object adds nothing.
  if (file_noted_) return;
  file_noted_ = true;
  Note(std::move(text), kExclamation);
}

void HistoryTrouble::InstallFallback(std::string text) {
  if (fallback_noted_) return;
  fallback_noted_ = true;
  Note(std::move(text), kExclamation);
}

void HistoryTrouble::Note(std::string text, int style) {
  pending_.push_back({std::move(text), style});
}

std::vector<HistoryNotice> HistoryTrouble::Take() {
  // Moves the queue out and leaves pending_ empty, so each notice is handed over once.
  return std::exchange(pending_, {});
}

HistoryFolder InstallFolder(const std::string& key_path, HistoryTrouble& trouble) {
  const norvane::InstallFolder folder = InstallPathOf(key_path);
  if (folder.defaulted) {
    trouble.InstallFallback("The settings file " + SettingsFilePath() +
                            " gives no InstallPath under " + key_path + ": Norvane uses " +
                            folder.path + " instead.");
  }
  // created_here is true when the default folder was used or when there is no settings file path
  // at all; only the first case adds a notice.
  return {folder.path, folder.defaulted || SettingsFilePath().empty()};
}

std::optional<std::string> ReadHistoryFile(const std::string& path, HistoryTrouble& trouble) {
  struct stat info {};
  // Only a missing file is silent: any other stat failure still goes on to the read, so its error
  // can reach the user through FileTrouble.
  if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return std::nullopt;
  try {
    return ReadEntireFile(path);
  } catch (const FileError& e) {
    trouble.FileTrouble(std::string("The connection history could not be read (") + e.what() +
                        "); Norvane goes on without it.");
    return std::nullopt;
  }
}

void WriteHistoryFile(const std::string& path, const std::string& bytes, HistoryTrouble& trouble) {
  // Leftovers from killed writers are removed before each write, whether or not the write then
  // succeeds.
  RemoveStaleReplacements(path);
  try {
    // Owner-only, and replaced whole: the history is the old file or the new one, never torn.
    ReplaceFile(path, bytes, {.mode = S_IRUSR | S_IWUSR, .sync = true});
  } catch (const FileError& e) {
    trouble.FileTrouble(std::string("The connection history could not be written (") + e.what() +
                        ").");
  }
}

std::vector<std::string> PasswordsForFile(const std::vector<std::string>& domains,
                                          const std::vector<std::string>& users,
                                          const std::vector<std::string>& passwords) {
  // Every field starts empty; a password is filled in only when the keyring did not take it and
  // the file can hold it.
  std::vector<std::string> written(domains.size());
  for (std::size_t i = 0; i < domains.size(); ++i) {
    const std::string& user = i < users.size() ? users[i] : std::string();
    const std::string& password = i < passwords.size() ? passwords[i] : std::string();
    if (password.empty()) {
      // The result of Remove is ignored: without a keyring there is nothing to forget.
      keyring::Remove(domains[i], user);  // unchecked "save password": forget it there too
      continue;
    }
    // A failed Store marks the keyring absent for later calls, so the remaining entries go
    // straight to the file check.
    if (keyring::Store(domains[i], user, password) == keyring::Answer::kDone) continue;
    if (IsStorable(domains[i], user, password)) written[i] = password;
  }
  return written;
}

void PasswordsFromKeyring(const std::vector<std::string>& domains,
                          const std::vector<std::string>& users,
                          std::vector<std::string>& passwords) {
  // Stops at the shortest of the three vectors, so unequal lengths never index out of range.
  for (std::size_t i = 0; i < domains.size() && i < users.size() && i < passwords.size(); ++i) {
    if (!passwords[i].empty()) continue;
    if (auto found = keyring::Find(domains[i], users[i]).password) passwords[i] = std::move(*found);
  }
}

std::string KeepablePassword(const std::string& domain, const std::string& user,
                             const std::string& password, HistoryTrouble& trouble) {
  // A password the file can hold is returned without asking the keyring here; PasswordsForFile
  // offers it to the keyring when saving.
  if (password.empty() || IsStorable(domain, user, password)) return password;
  if (keyring::Store(domain, user, password) == keyring::Answer::kDone) return password;
  trouble.Note(
      "The password holds a character the connection history cannot hold (a TAB, a line break "
      "or one outside Windows-1252): it was not saved.",
      kExclamation);
  // UpdateHistory records this empty result as the entry's password, as if none had been typed.
  return "";
}

}  // namespace norvane::ConnectionUtils
