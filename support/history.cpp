/*
 * Keeps the connection history as three parallel vectors in a History and moves it between memory
 * and a per-user file. LoadHistory reads the file through ReadHistoryFile, deciphers it whole with
 * HistoryKey, checks the header line, splits each later line at TABs into domain, user and
 * password, then fills empty passwords from the keyring. SaveHistory goes the other way:
 * PasswordsForFile decides which passwords the file holds, EncodeHistoryFile builds and enciphers
 * the text, and WriteHistoryFile replaces the file. UpdateHistory and MoveHistoryToTop insert and
 * reorder all three vectors together, so their lengths stay equal.
 */
#include "support/history.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "platform/settings_file.h"
#include "platform/user_interface.h"
#include "platform/whole_file.h"
#include "platform/windows1252.h"
#include "support/encryption.h"
#include "support/history_storage.h"
#include "support/utilities.h"

namespace norvane::ConnectionUtils {
namespace {

constexpr const char* kNorvaneKey = "Software\\Belvano\\Norvane";
constexpr const char* kCrLf = "\r\n";

// Splits at every occurrence and always returns at least one part: a separator at the end gives an
// empty last part, so "a\r\nb\r\n" yields {"a", "b", ""} and "" yields {""}.
std::vector<std::string> SplitAll(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string::npos) break;
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

bool HasLineBreakOrTab(const std::string& field) {
  return field.find_first_of("\t\r\n") != std::string::npos;
}

// Only the return value of the conversion matters: zero means the field fits, and the converted
// text is thrown away.
bool FitsWindows1252(const std::string& field) {
  std::string ignored;
  return AppendUtf8AsWin1252(ignored, field) == 0;
}

// Everything before the last '/', or "" when there is none; "/x" also gives "", which ends
// CreatePrivateFolder's climb at the root.
std::string Parent(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Negative or too large indices give "" instead of indexing out of range.
std::string At(const std::vector<std::string>& list, int i) {
  return i >= 0 && i < static_cast<int>(list.size()) ? list[i] : std::string();
}

}  // namespace

std::string HistoryFilePath(HistoryTrouble& trouble) {
  return InstallFolder(kNorvaneKey, trouble).path + "/history/history." + GetLoginUserName();
}

std::string HistoryFilePath() {
  HistoryTrouble unnoted;
  return HistoryFilePath(unnoted);
}

std::string HistoryHeader() {
  return GetLoginUserName() + "." + GetMachineName();
}

std::string HistoryKey() {
  const std::string key = GetRegString(kNorvaneKey, "HistoryKey");
  return key.empty() ? kDefaultHistoryKey : key;
}

bool IsStorable(const std::string& domain, const std::string& user, const std::string& password) {
  for (const std::string* field : {&domain, &user, &password}) {
    if (HasLineBreakOrTab(*field) || !FitsWindows1252(*field)) return false;
  }
  return true;
}

std::string ListEntry(const std::string& domain, const std::string& user) {
  return domain + kEntrySeparator + user;
}

// The history file's parts in the order they are written.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::string EncodeHistoryFile(const std::string& header, const std::string& key,
                              const std::vector<std::string>& domains,
                              const std::vector<std::string>& users,
                              const std::vector<std::string>& passwords) {
  // The header goes first and is not checked by IsStorable; each entry line is domain TAB user TAB
  // password CR LF, with a missing user or password counting as empty.
  std::string plain = header + kCrLf;
  for (std::size_t i = 0; i < domains.size(); ++i) {
    const std::string& user = i < users.size() ? users[i] : std::string();
    const std::string& password = i < passwords.size() ? passwords[i] : std::string();
    if (!IsStorable(domains[i], user, password)) continue;
    plain += domains[i] + "\t" + user + "\t" + password + kCrLf;
  }
  // Converting before enciphering makes the cipher work on the same Windows-1252 bytes that
  // LoadHistory deciphers; the final CR LF is added afterwards and stays plain.
  return Encryption().EncryptText(Utf8ToWin1252(plain), Utf8ToWin1252(key)) + kCrLf;
}

bool CreatePrivateFolder(const std::string& folder) {
  if (folder.empty()) return false;
  struct stat st {};
  // An existing path counts only if it is a directory: a file of the same name gives false, and
  // nothing is created over it.
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = Parent(folder);
  // Parents are made first, so the deepest folder is made last; EEXIST is accepted, so a folder
  // made by someone else between the stat and the mkdir still counts.
  if (!parent.empty() && !CreatePrivateFolder(parent)) return false;
  return ::mkdir(folder.c_str(), S_IRWXU) == 0 || errno == EEXIST;
}

bool LoadHistory(History& history, HistoryTrouble& trouble) {
  const std::optional<std::string> bytes_read = ReadHistoryFile(HistoryFilePath(trouble), trouble);
  if (!bytes_read) return false;
  const std::string& bytes = *bytes_read;
  // The trailing CR LF is deciphered with the rest and becomes the last, unread line.
  const std::string plain = Encryption().DecryptText(bytes, Utf8ToWin1252(HistoryKey()));
  const std::vector<std::string> lines = SplitAll(plain, kCrLf);
  // n counts the lines before the last one, and with no CR LF at all the split gives one part, so
  // n is 0. Example: a file with one entry deciphers to the header, the entry and the deciphered
  // trailer, so lines has 3 parts and n is 2.
  const std::size_t n = lines.size() - 1;
  if (n == 0) return false;
  if (lines[0] != Utf8ToWin1252(HistoryHeader())) {
    trouble.Note("Corrupt history file!!", kOkOnly);
    return false;
  }
  History read;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const std::vector<std::string> fields = SplitAll(lines[i + 1], "\t");
    // A line without a TAB ends the reading: it and every line after it are dropped, and the
    // entries before it are kept.
    if (fields.size() < 2) break;
    read.HistDomains.push_back(Win1252ToUtf8(fields[0]));
    read.HistUsers.push_back(Win1252ToUtf8(fields[1]));
    // A line with one TAB has no password: never keep one left over from an older entry.
    read.HistPasswords.push_back(fields.size() > 2 ? Win1252ToUtf8(fields[2]) : std::string());
  }
  if (read.empty()) return false;
  // Saved passwords live in the keyring where there is one; the file then holds them empty.
  PasswordsFromKeyring(read.HistDomains, read.HistUsers, read.HistPasswords);
  // history is replaced only after everything has been read, so a false return leaves it as it
  // was.
  history = std::move(read);
  return true;
}

void SaveHistory(const History& history, HistoryTrouble& trouble) {
  // An empty history writes nothing, so emptying the entries in memory never empties the file.
  if (history.empty()) return;
  const std::string path = HistoryFilePath(trouble);
  // With the built-in per-user folders nobody installed the folder: make it, owner-only.
  if (InstallFolder(kNorvaneKey, trouble).created_here) CreatePrivateFolder(Parent(path));
  // The history only saves typing: a failed save keeps the old file and the session goes on.
  WriteHistoryFile(
      path,
      EncodeHistoryFile(
          HistoryHeader(), HistoryKey(), history.HistDomains, history.HistUsers,
          PasswordsForFile(history.HistDomains, history.HistUsers, history.HistPasswords)),
      trouble);
}

HistoryUpdate UpdateHistory(History& history, const std::string& domain, const std::string& user,
                            const std::string& typed_password, HistoryTrouble& trouble) {
  // An entry whose domain or user name the file cannot hold is left out of the history; a
  // password neither the file nor the keyring can keep is recorded empty, and the user told.
  if (!IsStorable(domain, user, "")) return HistoryUpdate::kNone;
  // The password is checked apart from domain and user: a password the file cannot hold may still
  // be kept through the keyring.
  const std::string password = KeepablePassword(domain, user, typed_password, trouble);
  for (std::size_t i = 0; i < history.size(); ++i) {
    // Domain and user must match byte for byte, so a difference in letter case makes a new entry.
    if (history.HistUsers[i] == user && history.HistDomains[i] == domain) {
      history.HistPasswords[i] = password;
      // The first entry is already on top, so only its password changes.
      if (i == 0) return HistoryUpdate::kUpdated;
      MoveHistoryToTop(history, static_cast<int>(i));
      return HistoryUpdate::kMovedToTop;
    }
  }
  // All three vectors grow at the front together, so entry 0 is the newest and the lengths stay
  // equal.
  history.HistDomains = PrependItem(domain, history.HistDomains);
  history.HistUsers = PrependItem(user, history.HistUsers);
  history.HistPasswords = PrependItem(password, history.HistPasswords);
  return HistoryUpdate::kAdded;
}

bool MoveHistoryToTop(History& history, int i) {
  if (i < 0 || i >= static_cast<int>(history.size())) return false;
  auto rotate = [i](std::vector<std::string>& v) {
    // Rotating [begin, begin+i+1) by i brings element i to the front and shifts elements 0 to i-1
    // down by one: for [A, B, C, D] and i = 2 the result is [C, A, B, D]. With i = 0 nothing
    // changes, yet the call returns true.
    std::rotate(v.begin(), v.begin() + i, v.begin() + i + 1);
  };
  rotate(history.HistDomains);
  rotate(history.HistUsers);
  rotate(history.HistPasswords);
  return true;
}

std::vector<std::string> DomainList(const History& history) {
  std::vector<std::string> list;
  list.reserve(history.size());
  for (std::size_t i = 0; i < history.size(); ++i)
    list.push_back(ListEntry(history.HistDomains[i], history.HistUsers[i]));
  return list;
}

std::vector<std::string> PrependItem(const std::string& value,
                                     const std::vector<std::string>& list) {
  std::vector<std::string> out;
  out.reserve(list.size() + 1);
  out.push_back(value);
  out.insert(out.end(), list.begin(), list.end());
  return out;
}

std::string GetHistDomain(const History& history, int i) {
  return At(history.HistDomains, i);
}
std::string GetHistUser(const History& history, int i) {
  return At(history.HistUsers, i);
}
std::string GetHistPassword(const History& history, int i) {
  return At(history.HistPasswords, i);
}

}  // namespace norvane::ConnectionUtils
