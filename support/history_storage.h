// Where the connection history keeps its entries between sessions, and what may go wrong there:
// the file (read and written whole, never holding up a login or the dialog) and the desktop
// keyring for saved passwords. The history routines build on these.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/user_interface.h"

namespace norvane::ConnectionUtils {

// A message about the history or the install folders, for the user: its text and box style.
struct HistoryNotice {
  std::string text;
  int style = kExclamation;
  bool operator==(const HistoryNotice&) const = default;
};

// What the history routines have to tell the user, collected instead of shown: the caller
// takes the notices and shows them. Trouble with the history file, and the fallback from a
// missing install setting, are each noted once in the life of the object.
class HistoryTrouble {
 public:
  // Notes text, unless trouble with the history file was noted before.
  void FileTrouble(std::string text);
  // Notes text, unless an install folder fallback was noted before.
  void InstallFallback(std::string text);
  // Notes text with style, every time.
  void Note(std::string text, int style);
  // The notices not taken yet, oldest first; the list is empty afterwards.
  std::vector<HistoryNotice> Take();

 private:
  std::vector<HistoryNotice> pending_;
  bool file_noted_ = false;
  bool fallback_noted_ = false;
};

// The install folder of the key: its "InstallPath" setting or, where a settings file in force
// gives none, the built-in per-user folder, which is then noted in trouble. created_here says
// whether nobody installed it, so that the program makes its folders itself (owner-only).
struct HistoryFolder {
  std::string path;
  bool created_here = false;
};
HistoryFolder InstallFolder(const std::string& key_path, HistoryTrouble& trouble);

// The bytes of the history file at path; nullopt when there is no file, or when it cannot be
// read (a folder, no permission): that is noted in trouble and the session goes on without a
// history.
std::optional<std::string> ReadHistoryFile(const std::string& path, HistoryTrouble& trouble);
// Replaces the file at path by bytes, owner-only and whole, after removing what writers killed
// while writing left beside it. A failure is noted in trouble; it ends nothing.
void WriteHistoryFile(const std::string& path, const std::string& bytes, HistoryTrouble& trouble);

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
// "" with a notice in trouble that it was not kept.
std::string KeepablePassword(const std::string& domain, const std::string& user,
                             const std::string& password, HistoryTrouble& trouble);

}  // namespace norvane::ConnectionUtils
