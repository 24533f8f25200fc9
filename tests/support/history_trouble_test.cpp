// The history never holds up a login or the dialog: a missing install folder setting, a folder
// or an unreadable file where the history should be, a writer killed half-way, a password the
// file cannot hold; and saved passwords kept in the desktop keyring where there is one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialog/connection_page.h"
#include "dialog/dialog_test_env.h"
#include "keyring_session.h"
#include "support/encryption.h"
#include "support/history.h"
#include "support/history_storage.h"
#include "support/keyring.h"
#include "support/utilities.h"

namespace norvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace ConnectionUtils;

class HistoryTroubleTest : public DialogTest {
 protected:
  ConnectionPage Page() { return {combo_, connection_, user_, password_, save_pwd_}; }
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
  void Login(const std::string& domain, const std::string& name, const std::string& pw) {
    combo_.text = domain;
    user_.text = name;
    password_.text = pw;
    save_pwd_.value = 1;
    RecordConnection(Dialogs().history, Page());
  }
  std::vector<Entry> Entries() const {
    std::vector<Entry> out;
    const ConnectionUtils::History& s = Dialogs().history;
    for (std::size_t i = 0; i < s.HistDomains.size(); ++i) {
      out.push_back({s.HistDomains[i], s.HistUsers[i], s.HistPasswords[i]});
    }
    return out;
  }
  // The file's plain text.
  std::string PlainHistory() const {
    const std::string bytes = ReadHistoryBytes();
    return bytes.size() < 2
               ? ""
               : Encryption().DecryptText(bytes.substr(0, bytes.size() - 2), "Lantern42");
  }

  ComboBox combo_;
  TextBox connection_, user_, password_;
  CheckBox save_pwd_;
};

TEST_F(HistoryTroubleTest, MissingInstallPathFallsBackToTheUsersFolderWithOneWarning) {
  std::ofstream(settings_) << "[Software\\Belvano\\Norvane]\nCAFile=/etc/ssl/ca.pem\n";
  const fs::path folder = root_ / "data" / "norvane" / "history";
  EXPECT_EQ(HistoryFilePath(), (folder / ("history." + GetLoginUserName())).string());
  SetHistory({{"alpha.example", "ann", ""}});
  SaveHistory(Dialogs().history);
  EXPECT_TRUE(fs::exists(folder / ("history." + GetLoginUserName())));
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  EXPECT_FALSE(fs::exists("/history/history." + GetLoginUserName()));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, "The settings file " + settings_.string() +
                                      " gives no InstallPath under Software\\Belvano\\Norvane: "
                                      "Norvane uses " +
                                      (root_ / "data" / "norvane").string() + " instead.");
  EXPECT_EQ(ui_.messages[0].style, kExclamation);
}

TEST_F(HistoryTroubleTest, AFolderAtTheHistoryPathIsToldOnceAndStopsNothing) {
  fs::create_directories(HistoryPath());
  EXPECT_FALSE(RestoreConnectionPage(Dialogs().history, Page()));
  Login("alpha.example", "ann", "pw");
  SaveHistory(Dialogs().history);
  EXPECT_FALSE(RestoreConnectionPage(Dialogs().history, Page()));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text.rfind("The connection history could not be read (", 0), 0u)
      << ui_.messages[0].text;
  EXPECT_NE(ui_.messages[0].text.find("Is a directory"), std::string::npos);
  EXPECT_EQ(Entries(), (std::vector<Entry>{{"alpha.example", "ann", "pw"}}));
}

TEST_F(HistoryTroubleTest, AFailedWriteIsToldOnce) {
  fs::remove_all(install_ / "history");  // the installation's folder is gone
  SetHistory({{"alpha.example", "ann", ""}});
  SaveHistory(Dialogs().history);
  SaveHistory(Dialogs().history);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text.rfind("The connection history could not be written (", 0), 0u)
      << ui_.messages[0].text;
}

TEST_F(HistoryTroubleTest, TroubleIsNotedForTheCallerNotShown) {
  fs::remove_all(install_ / "history");
  SetHistory({{"alpha.example", "ann", ""}});
  HistoryTrouble trouble;
  ConnectionUtils::SaveHistory(Dialogs().history, trouble);
  ConnectionUtils::SaveHistory(Dialogs().history, trouble);
  EXPECT_TRUE(ui_.messages.empty());
  const std::vector<HistoryNotice> notices = trouble.Take();
  ASSERT_EQ(notices.size(), 1u);  // the same trouble once in the life of its HistoryTrouble
  EXPECT_EQ(notices[0].text.rfind("The connection history could not be written (", 0), 0u);
  EXPECT_EQ(notices[0].style, kExclamation);
  EXPECT_TRUE(trouble.Take().empty());
  ConnectionUtils::SaveHistory(Dialogs().history, trouble);
  EXPECT_TRUE(trouble.Take().empty());
}

TEST_F(HistoryTroubleTest, WritingRemovesWhatAKilledWriterLeftBehind) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const fs::path left = HistoryPath().string() + ".tmp-" + std::to_string(gone) + "-0";
  std::ofstream(left) << "half a history";
  SetHistory({{"alpha.example", "ann", ""}});
  SaveHistory(Dialogs().history);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(HistoryPath()));
  EXPECT_TRUE(ui_.messages.empty());
}

// A password outside Windows-1252 (or with a line break) cannot go into the file: the entry is
// still updated and moved to the top, with an empty password, and the user hears why.
TEST_F(HistoryTroubleTest, APasswordTheFileCannotHoldIsDroppedNotTheLogin) {
  SetHistory({{"beta.example", "bob", ""}, {"alpha.example", "ann", "old"}});
  Login("alpha.example", "ann", "p\xE2\x86\x92ss");
  EXPECT_EQ(Entries(),
            (std::vector<Entry>{{"alpha.example", "ann", ""}, {"beta.example", "bob", ""}}));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text,
            "The password holds a character the connection history cannot hold (a TAB, a line "
            "break or one outside Windows-1252): it was not saved.");
  Login("gamma.example", "cy", "line\nbreak");
  EXPECT_EQ(Entries().front(), (Entry{"gamma.example", "cy", ""}));
  SaveHistory(Dialogs().history);
  EXPECT_EQ(PlainHistory(), HistoryHeader() +
                                "\r\ngamma.example\tcy\t\r\nalpha.example\tann\t\r\nbeta.example\t"
                                "bob\t\r\n");
}

// With a desktop keyring, saved passwords leave the file: it keeps its format with the password
// field empty, and the entry still shows a saved password, read back from the keyring.
using HistoryKeyringTest = KeyringSessionTest<HistoryTroubleTest>;

TEST_F(HistoryKeyringTest, SavedPasswordsLiveInTheKeyringAndTheFileHoldsThemEmpty) {
  StartKeyring(true);
  WriteHistory({{"alpha.example", "ann", "from the file"}, {"beta.example", "bob", ""}});
  ASSERT_TRUE(RestoreConnectionPage(Dialogs().history, Page()));
  Login("gamma.example", "cy", "p\xE2\x86\x92ss\tword");  // kept by the keyring alone
  SaveHistory(Dialogs().history);
  EXPECT_EQ(PlainHistory(), HistoryHeader() +
                                "\r\ngamma.example\tcy\t\r\nalpha.example\tann\t\r\nbeta.example\t"
                                "bob\t\r\n");
  EXPECT_EQ(keyring::Find("alpha.example", "ann").password, "from the file");

  SetHistory({});
  ASSERT_TRUE(RestoreConnectionPage(Dialogs().history, Page()));
  EXPECT_EQ(Entries(), (std::vector<Entry>{{"gamma.example", "cy", "p\xE2\x86\x92ss\tword"},
                                           {"alpha.example", "ann", "from the file"},
                                           {"beta.example", "bob", ""}}));
  EXPECT_EQ(save_pwd_.value, 1);
  EXPECT_EQ(password_.text, "p\xE2\x86\x92ss\tword");

  // Logging in without "save password" forgets it in the keyring too.
  save_pwd_.value = 0;
  combo_.text = "alpha.example";
  user_.text = "ann";
  RecordConnection(Dialogs().history, Page());
  SaveHistory(Dialogs().history);
  EXPECT_EQ(keyring::Find("alpha.example", "ann").password, std::nullopt);
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(HistoryKeyringTest, WithoutAKeyringPasswordsStayInTheFile) {
  // The session has a bus but nobody keeps secrets on it.
  SetHistory({{"alpha.example", "ann", "pw"}});
  SaveHistory(Dialogs().history);
  EXPECT_EQ(PlainHistory(), HistoryHeader() + "\r\nalpha.example\tann\tpw\r\n");
  SetHistory({});
  ASSERT_TRUE(RestoreConnectionPage(Dialogs().history, Page()));
  EXPECT_EQ(Entries(), (std::vector<Entry>{{"alpha.example", "ann", "pw"}}));
}

}  // namespace
}  // namespace norvane::testing
