// Where the connection history keeps its entries between sessions, and what may go wrong there:
// the file (read and written whole, never holding up a login or the dialog) and the desktop
// keyring for saved passwords. The history routines build on these.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace norvane::ConnectionUtils {

// The install folder of the key: its "InstallPath" setting or, where a settings file in force
// gives none, the built-in per-user folder, which is then told once per process. created_here
// says whether nobody installed it, so that the program makes its folders itself (owner-only).
struct HistoryFolder {
  std::string path;
  bool created_here = false;
};
HistoryFolder InstallFolder(const std::string& keyPath);

// The bytes of the history file at path; nullopt when there is no file, or when it cannot be
// read (a folder, no permission): that is told once per process and the session goes on
// without a history.
std::optional<std::string> ReadHistoryFile(const std::string& path);
// Replaces the file at path by bytes, owner-only and whole, after removing what writers killed
// while writing left beside it. A failure is told once per process; it ends nothing.
void WriteHistoryFile(const std::string& path, const std::string& bytes);

// The password fields to write for the entries: a saved password the desktop keyring takes is
// kept there and written empty, and the keyring forgets what it kept for an entry without one.
// Without a keyring the passwords as they are, except "" for one the file cannot hold.
std::vector<std::string> PasswordsForFile(const std::vector<std::string>& domains,
                                          const std::vector<std::string>& users,
                                          const std::vector<std::string>& passwords);
// Fills each empty password from the keyring, where it keeps one for the entry.
void PasswordsFromKeyring(const std::vector<std::string>& domains,
                          const std::vector<std::string>& users,
                          std::vector<std::string>& passwords);
// The password to record for a login: password when the file or the keyring can keep it, else
// "" with the user told that it was not kept.
std::string KeepablePassword(const std::string& domain, const std::string& user,
                             const std::string& password);

// Lets the next trouble with the history or the install folders be told again, as to a new
// process.
void ForgetToldTrouble();

}  // namespace norvane::ConnectionUtils
