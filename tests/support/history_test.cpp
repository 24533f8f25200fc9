// The connection history: the file's bytes, reading it back, and the in-memory updates that
// keep the arrays and the domain list in step.
#include "support/history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialog/connection_page.h"
#include "dialog/dialog_test_env.h"
#include "support/encryption.h"
#include "support/utilities.h"

namespace norvane::testing {
namespace {

using namespace ConnectionUtils;

// Fixture for history tests: it owns a combo box, three text boxes and a check box, and drives the
// shared history held in Dialogs().history through them, as the dialog would.
class HistoryTest : public DialogTest {
 protected:
  // Built afresh on each call from the fixture's widgets, so that RecordConnection and
  // RestoreConnectionPage read and write the same widgets the tests set and inspect.
  ConnectionPage Page() { return {combo_, connection_, user_, password_, save_pwd_}; }
  // The history is three parallel arrays in which index i of each one forms a single entry, so all
  // three are cleared before refilling, which keeps their lengths equal.
  void SetHistory(const std::vector<Entry>& entries) {
    ConnectionUtils::History& s = Dialogs().history;
    s.HistDomains.clear();
    s.HistUsers.clear();
    s.HistPasswords.clear();
    for (const Entry& e : entries) {
      s.HistDomains.push_back(e.domain);
      s.HistUsers.push_back(e.user);
      s.HistPasswords.push_back(e.password);
    }
  }
  // The two size checks report any update that leaves the arrays out of step; the entries are then
  // rebuilt by walking HistDomains.
  std::vector<Entry> History() const {
    std::vector<Entry> out;
    const ConnectionUtils::History& s = Dialogs().history;
    EXPECT_EQ(s.HistUsers.size(), s.HistDomains.size());
    EXPECT_EQ(s.HistPasswords.size(), s.HistDomains.size());
    for (std::size_t i = 0; i < s.HistDomains.size(); ++i) {
      out.push_back({s.HistDomains[i], s.HistUsers[i], s.HistPasswords[i]});
    }
    return out;
  }
  // Fills the widgets as a user would and records the login; the combo text is the domain, and
  // save maps to the check box value 1 or 0.
  void Login(const std::string& domain, const std::string& name, const std::string& pw, bool save) {
    combo_.text = domain;
    user_.text = name;
    password_.text = pw;
    save_pwd_.value = save ? 1 : 0;
    RecordConnection(Dialogs().history, Page());
  }

  ComboBox combo_;
  TextBox connection_, user_, password_;
  CheckBox save_pwd_;
};

// Fourteen spaces join domain and user in a rebuilt combo item, e.g. "alpha.example" + kSep +
// "ann".
const std::string kSep(14, ' ');

TEST_F(HistoryTest, FileIsTheEncipheredPlainTextFollowedByAPlainLineBreak) {
  const std::string bytes = EncodeHistoryFile("ann.PC7", "Lantern42", {"alpha.example", "b"},
                                              {"ann", "ann"}, {"s3cret", ""});
  // Known answer for the header: each byte plus the upper-cased key shifted by one position
  // ("ANTERN42L..."): a+A, n+N, n+T, .+E, P+R, C+N, 7+4, CR+2, LF+L.
  const std::string header = "\xA2\xBC\xC2\x73\xA2\x91\x6B\x3F\x56";
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  ASSERT_GE(bytes.size(), 2u);
  // The closing CR LF lies outside the enciphered part, so every decryption here first drops the
  // last two bytes.
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  // Plain layout: the header line, then one line per entry, domain TAB user TAB password CR LF; an
  // empty password still leaves its second TAB.
  EXPECT_EQ(Encryption().DecryptText(bytes.substr(0, bytes.size() - 2), "Lantern42"),
            "ann.PC7\r\nalpha.example\tann\ts3cret\r\nb\tann\t\r\n");
}

// Fields arrive as UTF-8 and are written as Windows-1252: e-acute C3 A9 becomes E9, and the euro
// sign E2 82 AC becomes 80.
TEST_F(HistoryTest, FieldsTravelAsWindows1252) {
  const std::string bytes =
      EncodeHistoryFile("h", "k", {"caf\xC3\xA9.example"}, {"\xE2\x82\xAC"}, {""});
  EXPECT_EQ(Encryption().DecryptText(bytes.substr(0, bytes.size() - 2), "k"),
            "h\r\ncaf\xE9.example\t\x80\t\r\n");
}

// A TAB or line break in domain or user, or a character outside Windows-1252, makes the entry
// unstorable, so Login records nothing; a space is fine.
TEST_F(HistoryTest, EntriesTheFileCannotHoldAreLeftOut) {
  EXPECT_TRUE(IsStorable("a", "b", "c d"));
  for (const Entry& e : std::vector<Entry>{{"a\tb", "u", ""},
                                           {"a", "u\r\n", ""},
                                           {"a", "\xE4\xB8\xAD", ""}}) {  // not in Windows-1252
    EXPECT_FALSE(IsStorable(e.domain, e.user, e.password)) << e;
    SetHistory({});
    Login(e.domain, e.user, e.password, true);
    EXPECT_TRUE(History().empty()) << e;
  }
  // A password the file cannot hold is recorded empty (history_trouble_test.cpp).
  for (const std::string unstorable : {"p\n", "p\rq"}) {
    EXPECT_FALSE(IsStorable("a", "u", unstorable));
    SetHistory({});
    Login("a", "u", unstorable, true);
    EXPECT_EQ(History(), (std::vector<Entry>{{"a", "u", ""}}));
  }
  // The encoder skips the entry whose password holds a TAB, so only "good" reaches the file.
  const std::string bytes = EncodeHistoryFile("h", "k", {"good", "bad"}, {"u", "u"}, {"p", "x\ty"});
  EXPECT_EQ(Encryption().DecryptText(bytes.substr(0, bytes.size() - 2), "k"),
            "h\r\ngood\tu\tp\r\n");
}

// The entry at index 0 fills the page; with its password present, the check box comes back set,
// and no message is shown.
TEST_F(HistoryTest, LoadFillsThePageFromTheMostRecentEntry) {
  WriteHistory({{"alpha.example", "ann", "pw"}, {"beta.example", "bob", ""}});
  ASSERT_TRUE(RestoreConnectionPage(Dialogs().history, Page()));
  EXPECT_EQ(History(),
            (std::vector<Entry>{{"alpha.example", "ann", "pw"}, {"beta.example", "bob", ""}}));
  EXPECT_EQ(combo_.items, (std::vector<std::string>{"alpha.example" + kSep + "ann",
                                                    "beta.example" + kSep + "bob"}));
  EXPECT_EQ(combo_.text, "alpha.example");
  EXPECT_EQ(connection_.text, "alpha.example");
  EXPECT_EQ(user_.text, "ann");
  EXPECT_EQ(password_.text, "pw");
  EXPECT_EQ(save_pwd_.value, 1);
  EXPECT_TRUE(ui_.messages.empty());
}

// A missing file, an empty one, or one without CR LF yields false, leaves the history and combo
// list empty, and shows nothing.
TEST_F(HistoryTest, LoadReadsNothingFromMissingEmptyOrUnbrokenFiles) {
  EXPECT_FALSE(RestoreConnectionPage(Dialogs().history, Page()));  // no file
  for (const std::string& content : {std::string(), std::string("no line break at all")}) {
    std::ofstream(HistoryPath(), std::ios::binary) << content;
    EXPECT_FALSE(RestoreConnectionPage(Dialogs().history, Page()));
  }
  EXPECT_TRUE(combo_.items.empty());
  EXPECT_TRUE(History().empty());
  EXPECT_TRUE(ui_.messages.empty());
}

// A file written under another header is refused with one message, style 0, and both the in-memory
// history and the file on disk stay as they were.
TEST_F(HistoryTest, AForeignHeaderIsReportedAndChangesNothing) {
  SetHistory({{"kept.example", "kim", ""}});
  WriteHistory({{"alpha.example", "ann", "pw"}}, "someone.elsewhere");
  const std::string before = ReadHistoryBytes();
  EXPECT_FALSE(RestoreConnectionPage(Dialogs().history, Page()));
  EXPECT_EQ(ui_.messages, (std::vector<Shown>{{"Corrupt history file!!", 0, ""}}));
  EXPECT_EQ(History(), (std::vector<Entry>{{"kept.example", "kim", ""}}));
  EXPECT_TRUE(combo_.items.empty());
  EXPECT_EQ(user_.text, "");
  EXPECT_EQ(ReadHistoryBytes(), before);
}

// Reading stops at the empty line, so c.example is never read, and the loaded entries replace all
// four earlier ones instead of merging with them.
TEST_F(HistoryTest, ReadingStopsAtALineWithoutTab) {
  // Written by hand: two entries, an empty line, then one more entry that is never read; the
  // second entry has a single TAB and thus no password.
  const std::string plain =
      HistoryHeader() + "\r\na.example\tann\tpw\r\nb.example\tbob\r\n\r\n" + "c.example\tcid\t\r\n";
  std::ofstream(HistoryPath(), std::ios::binary)
      << Encryption().EncryptText(plain, "Lantern42") << "\r\n";
  SetHistory({{"x", "y", "z"}, {"x2", "y2", "left over"}, {"x3", "y3", ""}, {"x4", "y4", ""}});
  ASSERT_TRUE(RestoreConnectionPage(Dialogs().history, Page()));
  EXPECT_EQ(History(), (std::vector<Entry>{{"a.example", "ann", "pw"}, {"b.example", "bob", ""}}));
}

// HistoryKey comes from the settings file; deciphering with "other key" still works because the
// key is upper-cased. With no HistoryKey line the default returns.
TEST_F(HistoryTest, TheKeyComesFromTheSettings) {
  WriteSettings("HistoryKey=Other Key\n");
  EXPECT_EQ(HistoryKey(), "Other Key");
  SetHistory({{"alpha.example", "ann", ""}});
  SaveHistory(Dialogs().history);
  const std::string bytes = ReadHistoryBytes();
  EXPECT_EQ(Encryption().DecryptText(bytes.substr(0, bytes.size() - 2), "other key"),
            HistoryHeader() + "\r\nalpha.example\tann\t\r\n");
  WriteSettings("");
  EXPECT_EQ(HistoryKey(), "Lantern42");
}

// The file mode is owner read/write only, and the folder holds exactly one entry afterwards, so no
// temporary file is left behind.
TEST_F(HistoryTest, SaveWritesAnOwnerOnlyFileAndLeavesNoTemporaryBehind) {
  SetHistory({{"alpha.example", "ann", "pw"}});
  SaveHistory(Dialogs().history);
  struct stat st {};
  ASSERT_EQ(::stat(HistoryPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(install_ / "history"),
                          std::filesystem::directory_iterator()),
            1);
  ASSERT_TRUE(RestoreConnectionPage(Dialogs().history, Page()));
  EXPECT_EQ(History(), (std::vector<Entry>{{"alpha.example", "ann", "pw"}}));
}

// An empty history writes nothing, so the earlier file survives byte for byte.
TEST_F(HistoryTest, SaveWithoutEntriesKeepsTheOldFile) {
  std::ofstream(HistoryPath(), std::ios::binary) << "old";
  SetHistory({});
  SaveHistory(Dialogs().history);
  EXPECT_EQ(ReadHistoryBytes(), "old");
}

// While a settings file is in force the history folder belongs to the installation; saving into a
// missing one does not create it.
TEST_F(HistoryTest, SaveDoesNotMakeTheInstalledFolder) {
  std::filesystem::remove_all(install_ / "history");
  SetHistory({{"alpha.example", "ann", ""}});
  SaveHistory(Dialogs().history);  // a settings file is in force: the installation owns the folder
  EXPECT_FALSE(std::filesystem::exists(install_ / "history"));
}

// Without NORVANE_SETTINGS the file goes under XDG_DATA_HOME/norvane/history, both folders are
// created with mode 0700, and the file is named after the login user.
TEST_F(HistoryTest, WithoutASettingsFileTheProgramMakesItsOwnPrivateFolders) {
  ::unsetenv("NORVANE_SETTINGS");
  ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  SetHistory({{"alpha.example", "ann", ""}});
  SaveHistory(Dialogs().history);
  ::unsetenv("XDG_DATA_HOME");
  const auto folder = root_ / "data" / "norvane" / "history";
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((root_ / "data" / "norvane").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::exists(folder / ("history." + GetLoginUserName())));
}

// Unchecked save stores an empty password. New entries go on top of the list as bare domains;
// moving an existing entry up rebuilds every item as domain + kSep + user.
TEST_F(HistoryTest, UpdatesMoveEntriesToTheTopAndNeverRemoveThem) {
  Login("alpha.example", "ann", "pw", false);  // first entry ever
  EXPECT_EQ(History(), (std::vector<Entry>{{"alpha.example", "ann", ""}}));
  EXPECT_EQ(combo_.items, std::vector<std::string>{"alpha.example"});

  Login("alpha.example", "bob", "pw", true);  // same domain, other user: a new entry
  Login("beta.example", "ann", "", false);
  EXPECT_EQ(History(), (std::vector<Entry>{{"beta.example", "ann", ""},
                                           {"alpha.example", "bob", "pw"},
                                           {"alpha.example", "ann", ""}}));
  EXPECT_EQ(combo_.items,
            (std::vector<std::string>{"beta.example", "alpha.example", "alpha.example"}));

  Login("alpha.example", "bob", "new", true);  // second entry again: moves up, list rebuilt
  EXPECT_EQ(History(), (std::vector<Entry>{{"alpha.example", "bob", "new"},
                                           {"beta.example", "ann", ""},
                                           {"alpha.example", "ann", ""}}));
  EXPECT_EQ(combo_.items,
            (std::vector<std::string>{"alpha.example" + kSep + "bob", "beta.example" + kSep + "ann",
                                      "alpha.example" + kSep + "ann"}));
  EXPECT_EQ(combo_.text, "alpha.example");

  // A login that matches entry 0 and leaves save unchecked clears that entry's stored password; it
  // adds no new entry.
  Login("alpha.example", "bob", "new", false);  // element 0 unchecked: password cleared
  EXPECT_EQ(History()[0], (Entry{"alpha.example", "bob", ""}));
  EXPECT_EQ(History().size(), 3u);

  // Domains are matched case-sensitively, so "Alpha.example" makes a fourth entry.
  Login("Alpha.example", "bob", "", false);  // letter case counts
  EXPECT_EQ(History().size(), 4u);
}

// Indices outside the arrays, including -1, return an empty string; PrependItem puts the new item
// first, even in front of an empty list.
TEST_F(HistoryTest, LookupsAndPrependStayInRange) {
  SetHistory({{"a", "u", "p"}});
  EXPECT_EQ(GetHistDomain(Dialogs().history, 0), "a");
  EXPECT_EQ(GetHistUser(Dialogs().history, 0), "u");
  EXPECT_EQ(GetHistPassword(Dialogs().history, 0), "p");
  EXPECT_EQ(GetHistDomain(Dialogs().history, 1), "");
  EXPECT_EQ(GetHistUser(Dialogs().history, -1), "");
  EXPECT_EQ(PrependItem("x", {"a", "b"}), (std::vector<std::string>{"x", "a", "b"}));
  EXPECT_EQ(PrependItem("x", {}), std::vector<std::string>{"x"});
}

}  // namespace
}  // namespace norvane::testing
