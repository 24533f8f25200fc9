// The connection history: the servers and user names logged in to, most recent first, kept in
// memory as a History and, between showings of the dialog, in one enciphered file per user.
// These routines work on the entries alone; the dialog fills its own controls from them.
#pragma once

#include <string>
#include <vector>

#include "support/history_storage.h"

namespace norvane::ConnectionUtils {

// The cipher key used when the setting "HistoryKey" under "Software\Belvano\Norvane" is empty.
inline constexpr const char* kDefaultHistoryKey = "Lantern42";
// What separates the domain from the user name in an entry of the domain list.
inline constexpr const char* kEntrySeparator = "              ";  // 14 spaces

// The entries: entry i is HistDomains[i], HistUsers[i], HistPasswords[i]; the three always have
// the same length.
struct History {
  std::vector<std::string> HistDomains, HistUsers, HistPasswords;
  bool empty() const { return HistDomains.empty(); }
  std::size_t size() const { return HistDomains.size(); }
};

// What UpdateHistory did to the entries.
enum class HistoryUpdate {
  kNone,        // nothing: the entry cannot be stored
  kAdded,       // a new entry in front
  kUpdated,     // the first entry's password replaced
  kMovedToTop,  // an existing entry's password replaced and the entry moved to the front
};

// The install folder of "Software\Belvano\Norvane" (InstallFolder: the built-in per-user one
// when the settings file gives none) + "/history/history." + login user name.
std::string HistoryFilePath(HistoryTrouble& trouble);
// HistoryFilePath for a caller that only wants to know the path (a fallback goes unnoted).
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

// Reads the file into history (replacing its entries); empty passwords are filled from the
// desktop keyring where it keeps them. False (history untouched) when there is no file, no line
// break, no entry, a foreign header (the notice "Corrupt history file!!"), or a file that cannot
// be read (noted in trouble, once).
bool LoadHistory(History& history, HistoryTrouble& trouble);
// Writes the entries to the file, atomically and owner-only, removing what killed writers left
// beside it; nothing when there is none. Saved passwords go to the desktop keyring where there is
// one, and the file then holds them empty. A failure is noted in trouble, once, and ends
// nothing. Creates the history folder (0700) when nobody installed it.
void SaveHistory(const History& history, HistoryTrouble& trouble);
// Records domain, user and password: updates the password of an existing entry of the same
// domain and user and moves it to the top, or puts a new entry in front. A domain or user the
// file cannot hold: nothing. A password neither the file nor the keyring can keep is recorded
// empty, with a notice in trouble.
HistoryUpdate UpdateHistory(History& history, const std::string& domain, const std::string& user,
                            const std::string& password, HistoryTrouble& trouble);
// Moves entry i to the top; false (nothing moved) when i is out of range.
bool MoveHistoryToTop(History& history, int i);
// ListEntry of every entry, in order: the dialog's domain list.
std::vector<std::string> DomainList(const History& history);
// A new array: value, then list's elements.
std::vector<std::string> PrependItem(const std::string& value,
                                     const std::vector<std::string>& list);
// Creates folder and its missing parents with mode 0700 (a folder that exists is kept as it
// is); false when it cannot. Used when no settings file is in force, so the program makes its
// own history and work folders.
bool CreatePrivateFolder(const std::string& folder);

// Element i of the entries; "" when i is out of range.
std::string GetHistDomain(const History& history, int i);
std::string GetHistUser(const History& history, int i);
std::string GetHistPassword(const History& history, int i);

}  // namespace norvane::ConnectionUtils
