// The connection history: the servers and user names logged in to, most recent first, kept in
// Shared().HistDomains/HistUsers/HistPasswords and, between showings of the dialog, in one
// enciphered file per user. The routines fill and read the Connection page's controls.
#pragma once

#include <string>
#include <vector>

#include "dialog/controls.h"

namespace norvane::ConnectionUtils {

// The cipher key used when the setting "HistoryKey" under "Software\Belvano\Norvane" is empty.
inline constexpr const char* kDefaultHistoryKey = "Lantern42";
// What separates the domain from the user name in an entry of the domain list.
inline constexpr const char* kEntrySeparator = "              ";  // 14 spaces

// The Connection page controls the history fills and reads.
struct HistoryPage {
  ComboBox& UrlDomainCombo;
  TextBox& ConnectionText;
  TextBox& UsernameText;
  TextBox& PasswordText;
  CheckBox& SavePwdCheck;
};

// InstallPath of "Software\Belvano\Norvane" + "/history/history." + login user name.
std::string HistoryFilePath();
// The header line: login user name, ".", machine name.
std::string HistoryHeader();
// The cipher key: the "HistoryKey" setting, or kDefaultHistoryKey when it is empty.
std::string HistoryKey();

// The file's bytes for the given entries (UTF-8 in, Windows-1252 enciphered out, plus the
// unenciphered CR LF). Entries that IsStorable rejects are left out.
std::string EncodeHistoryFile(const std::string& header, const std::string& key,
                              const std::vector<std::string>& domains,
                              const std::vector<std::string>& users,
                              const std::vector<std::string>& passwords);
// False for a field with TAB, CR or LF, or with a character Windows-1252 cannot hold: such an
// entry would not read back as written, so it is never written to the file.
bool IsStorable(const std::string& domain, const std::string& user, const std::string& password);
// domain + 14 spaces + user: one entry of the domain list.
std::string ListEntry(const std::string& domain, const std::string& user);

// Reads the file into the shared arrays and fills the page from entry 0. False (page and arrays
// untouched) when there is no file, no line break, no entry, or a foreign header ("Corrupt
// history file!!" is shown).
bool LoadHistory(const HistoryPage& page);
// Writes the shared arrays to the file, atomically and owner-only; nothing when there is no
// entry. Failures are silent. Creates the history folder (0700) when no settings file is in
// force.
void SaveHistory();
// Records the page's domain, user name and (when SavePwdCheck is checked) password: updates an
// existing entry and moves it to the top, or puts a new one in front.
void UpdateHistory(const HistoryPage& page);
// Moves entry i to the top and rebuilds the domain list; the combo text becomes its domain.
void MoveHistoryToTop(int i, ComboBox& UrlDomainCombo);
// A new array: value, then list's elements.
std::vector<std::string> PrependItem(const std::string& value,
                                     const std::vector<std::string>& list);
// Creates folder and its missing parents with mode 0700 (a folder that exists is kept as it
// is); false when it cannot. Used when no settings file is in force, so the program makes its
// own history and work folders.
bool CreatePrivateFolder(const std::string& folder);

// Element i of the history arrays; "" when i is out of range.
std::string GetHistDomain(int i);
std::string GetHistUser(int i);
std::string GetHistPassword(int i);

}  // namespace norvane::ConnectionUtils
