// The dialog against a real tavrel-server on 127.0.0.1: start-up restore, login, the file list,
// folder navigation and operations, and the history file the dialog leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dialog/context.h"
#include "dialog/open_dialog.h"
#include "dialog_test_env.h"
#include "harness/scratch_server.h"
#include "server/document_store.h"
#include "support/encryption.h"
#include "support/history.h"

namespace norvane::testing {
namespace {

const std::string kSep(14, ' ');

class DialogScenarioTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    server = std::make_unique<tavrel::ScratchServer>();
    store = std::make_unique<tavrel::DocumentStore>(server->store());
  }
  void TearDown() override {
    store.reset();
    server.reset();
    DialogTest::TearDown();
  }

  // Logs in through the Connection page.
  OpenDialog& LogIn(const std::string& password = "secret", bool savePassword = false) {
    OpenDialog& d = LoadDialog();
    d.UrlDomainCombo.Text = "  " + server->domain() + "\t";
    d.UsernameText.Text = " tester ";
    d.PasswordText.Text = password;
    d.SavePwdCheck.Value = savePassword ? 1 : 0;
    d.LogInButton_Click();
    return d;
  }
  static std::vector<std::string> Names(const OpenDialog& d) {
    std::vector<std::string> names;
    for (const ListItem& item : d.ListView.Items) names.push_back(item.Text);
    return names;
  }
  static std::vector<int> Icons(const OpenDialog& d) {
    std::vector<int> icons;
    for (const ListItem& item : d.ListView.Items) {
      EXPECT_EQ(item.Icon, item.SmallIcon);
      icons.push_back(item.Icon);
    }
    return icons;
  }
  // Double-clicks the list item named name (the first click selects it).
  static void DoubleClick(OpenDialog& d, const std::string& name) {
    for (std::size_t i = 0; i < d.ListView.Items.size(); ++i) {
      if (d.ListView.Items[i].Text == name) {
        d.ListView_ItemClick(static_cast<int>(i));
        d.ListView_DblClick();
        return;
      }
    }
    ADD_FAILURE() << name << " is not listed";
  }
  static void Click(OpenDialog& d, void (OpenDialog::*down)(const MouseEvent&),
                    void (OpenDialog::*up)(const MouseEvent&)) {
    (d.*down)({1, 0, 10, 10});
    (d.*up)({1, 0, 10, 10});
  }
  std::string Plain(const std::string& fileBytes) const {
    EXPECT_GE(fileBytes.size(), 2u);
    EXPECT_EQ(fileBytes.substr(fileBytes.size() - 2), "\r\n");
    return Encryption().DecryptText(fileBytes.substr(0, fileBytes.size() - 2), "Lantern42");
  }
  std::string Header() const { return ConnectionUtils::HistoryHeader(); }

  std::unique_ptr<tavrel::ScratchServer> server;
  std::unique_ptr<tavrel::DocumentStore> store;
};

TEST_F(DialogScenarioTest, StartUpRestoresTheLastConnectionAndShowsTheFilePage) {
  store->CreateFolder("/", "docs");
  store->Store("/", "plan.doc", 100, "x");
  WriteHistory({{server->domain(), "tester", "secret"}, {"other.example", "ann", ""}});
  const std::string before = ReadHistoryBytes();

  OpenDialog& d = LoadDialog();
  EXPECT_TRUE(d.OpenFileFrame.Visible);
  EXPECT_FALSE(d.ConnectionFrame.Visible);
  EXPECT_TRUE(d.TabStrip.Enabled);
  EXPECT_EQ(d.TabStrip.SelectedTab, 1);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"docs", "plan.doc"}));
  EXPECT_EQ(d.ListView.SelectedIndex, -1);  // nothing chosen until the user picks
  EXPECT_EQ(d.FilenameText.Text, "");
  EXPECT_EQ(d.UrlDomainCombo.Items, (std::vector<std::string>{server->domain() + kSep + "tester",
                                                              "other.example" + kSep + "ann"}));
  EXPECT_EQ(d.ConnectionText.Text, server->domain());
  EXPECT_EQ(d.SavePwdCheck.Value, 1);
  EXPECT_EQ(ui.pointer, (std::vector<bool>{true, false}));
  EXPECT_TRUE(ui.messages.empty());
  d.Unload();  // restoring changed nothing, so the same file is written again
  EXPECT_EQ(ReadHistoryBytes(), before);
}

TEST_F(DialogScenarioTest, StartUpWithARefusedLastEntryStaysOnTheConnectionPage) {
  store->Store("/", "plan.doc", 100, "x");
  WriteHistory({{server->domain(), "tester", "wrong"}});
  OpenDialog& d = LoadDialog();
  EXPECT_TRUE(d.ConnectionFrame.Visible);
  EXPECT_FALSE(d.TabStrip.Enabled);
  EXPECT_EQ(d.UsernameText.Text, "tester");  // the page was filled all the same
  ASSERT_EQ(ui.messages.size(), 1u);         // the transport told of the fault
  EXPECT_EQ(ui.messages[0].style, kExclamation | kFromServer);
}

TEST_F(DialogScenarioTest, FirstLoginListsTheRootAndClosingWritesTheHistory) {
  store->CreateFolder("/", "docs");
  store->Store("/", "a.doc", 100, "x");
  store->Store("/", "b.xml", 200, "x");
  store->Store("/", "c.ppt", 300, "x");
  store->Store("/", "d.pdf", 400, "x");
  OpenDialog& d = LogIn("secret", false);
  EXPECT_EQ(d.UrlDomainCombo.Text, server->domain());  // trimmed
  EXPECT_EQ(d.UsernameText.Text, "tester");
  EXPECT_TRUE(d.OpenFileFrame.Visible);
  EXPECT_TRUE(d.TabStrip.Enabled);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"docs", "a.doc", "b.xml", "c.ppt", "d.pdf"}));
  EXPECT_EQ(Icons(d), (std::vector<int>{2, 1, 5, 6, 8}));
  EXPECT_EQ(d.ListView.SelectedIndex, -1);  // nothing chosen until the user picks
  EXPECT_EQ(d.DeleteImage.Picture, 9);
  EXPECT_TRUE(d.DeleteImage.Enabled);
  EXPECT_EQ(d.UrlDomainCombo.Items, std::vector<std::string>{server->domain()});
  EXPECT_TRUE(ui.messages.empty());

  d.Cancel_Click();
  EXPECT_EQ(Plain(ReadHistoryBytes()), Header() + "\r\n" + server->domain() + "\ttester\t\r\n");
}

TEST_F(DialogScenarioTest, FailedLoginsKeepTheConnectionPageAndTheHistory) {
  struct Case {
    std::string name;
    bool emptyRoot;
    std::string password;
    std::size_t messages;
  };
  for (const Case& c : std::vector<Case>{{"root without entries", true, "secret", 0},
                                         {"wrong password", false, "nope", 1}}) {
    SCOPED_TRACE(c.name);
    if (!c.emptyRoot) store->Store("/", "a.doc", 100, "x");
    ui.messages.clear();
    OpenDialog& d = LogIn(c.password);
    EXPECT_TRUE(d.ConnectionFrame.Visible);
    EXPECT_FALSE(d.TabStrip.Enabled);
    EXPECT_EQ(d.ConnectionText.Text, server->domain());
    EXPECT_TRUE(Dialogs().History.HistDomains.empty());
    EXPECT_EQ(ui.messages.size(), c.messages);
    ui.messages.clear();
    EXPECT_EQ(d.ActiveControl, &d.PasswordText);  // selected: typing replaces it
    const int requests = d.ActiveRequest;
    d.LogInButton_Click();  // refused again: the view is asked again
    EXPECT_EQ(d.ActiveRequest, requests + 1);
    d.Unload();
    EXPECT_FALSE(std::filesystem::exists(HistoryPath()));
    Dialogs().Dialog.reset();
  }
}

TEST_F(DialogScenarioTest, TheSaveNameSurvivesTheRestoreAndTheLoginAfterTheWindowIsUp) {
  store->CreateFolder("/", "docs");
  store->Store("/", "a.doc", 100, "x");
  for (const bool kept_password : {true, false}) {
    SCOPED_TRACE(kept_password ? "restore" : "login");
    WriteHistory({{server->domain(), "tester", kept_password ? "secret" : ""}});
    ui.defers_startup = true;  // as the Qt view: the restore runs once the window is up
    OpenDialog& d = LoadDialog();
    d.OpenButton.Caption = "Save";
    d.FilenameText.Text = "Budget 2027.rtf";  // what XMLSaveAs fills in
    d.Form_Activate();
    if (!kept_password) {
      EXPECT_TRUE(d.ConnectionFrame.Visible);
      d.PasswordText.Text = "secret";
      d.LogInButton_Click();
    }
    EXPECT_TRUE(d.OpenFileFrame.Visible);
    EXPECT_EQ(Names(d), (std::vector<std::string>{"docs", "a.doc"}));
    EXPECT_EQ(d.FilenameText.Text, "Budget 2027.rtf");
    EXPECT_TRUE(ui.messages.empty());
    d.Unload();
    Dialogs().Dialog.reset();
  }
}

TEST_F(DialogScenarioTest, TheCallerMaySetTheStartFolder) {
  store->CreateFolder("/", "Reports");
  store->CreateFolder("/Reports", "2026");
  store->Store("/Reports/2026", "Budget.xml", 200, "x");
  store->Store("/", "a.doc", 100, "x");
  struct Case {
    std::string start;
    std::vector<std::string> chain, names;
  };
  for (const Case& c : std::vector<Case>{
           {"/Reports/2026", {"/", "/Reports", "/Reports/2026"}, {"Budget.xml"}},
           {"Reports/2026/", {"/"}, {"Reports", "a.doc"}},  // not a server path: the root
           {"/", {"/"}, {"Reports", "a.doc"}},
       }) {
    SCOPED_TRACE(c.start);
    OpenDialog& d = LoadDialog();
    d.StartFolder = c.start;
    LogIn();
    EXPECT_EQ(d.ImageCombo.Items, c.chain);
    EXPECT_EQ(d.ImageCombo.SelectedIndex, static_cast<int>(c.chain.size()) - 1);
    EXPECT_EQ(Names(d), c.names);
    EXPECT_EQ(d.UpOneLevelImage.Enabled, c.chain.size() > 1);
    d.Unload();
    Dialogs().Dialog.reset();
  }
}

TEST_F(DialogScenarioTest, TheReportViewNamesEachEntrysType) {
  store->CreateFolder("/", "docs");
  store->Store("/", "a.doc", 100, "x");
  store->Store("/", "b.xml", 200, "x");
  store->Store("/", "c.ppt", 300, "x");
  store->Store("/", "d.pdf", 400, "x");
  Session().CurDocType = 0;
  OpenDialog& d = LogIn();
  EXPECT_EQ(d.ListView.Columns, (std::vector<std::string>{"Name", "Type"}));
  std::vector<std::string> types;
  for (const ListItem& item : d.ListView.Items) types.push_back(item.TypeName);
  EXPECT_EQ(types,
            (std::vector<std::string>{"Folder", "Word-processor document", "Spreadsheet workbook",
                                      "Presentation", "PDF document"}));
}

TEST_F(DialogScenarioTest, TheListShowsFoldersAndTheCallersDocumentType) {
  store->CreateFolder("/", "docs");
  store->Store("/", "a.doc", 100, "x");
  store->Store("/", "b.xml", 200, "x");
  Session().CurDocType = 200;
  OpenDialog& d = LogIn();
  EXPECT_EQ(Names(d), (std::vector<std::string>{"docs", "b.xml"}));
  EXPECT_EQ(Icons(d), (std::vector<int>{2, 5}));

  // Everything filtered out still counts as a login, with Delete disabled.
  Session().CurDocType = 300;
  d.ReloadImage_MouseDown({1, 0, 0, 0});
  store->Delete("/", "docs");
  d.ReloadImage_MouseUp({1, 0, 0, 0});
  EXPECT_TRUE(d.ListView.Items.empty());
  EXPECT_EQ(d.DeleteImage.Picture, 12);
  EXPECT_FALSE(d.DeleteImage.Enabled);
  EXPECT_EQ(d.ReloadImage.Picture, 1);
  EXPECT_EQ(d.PressedButton, 0);
}

TEST_F(DialogScenarioTest, DescentChainCutsAndUpOneLevel) {
  store->CreateFolder("/", "docs");
  store->CreateFolder("/docs", "2005");
  store->Store("/docs/2005", "x.doc", 100, "x");
  store->Store("/docs", "y.doc", 100, "x");
  OpenDialog& d = LogIn();
  d.OpenButton.Caption = "Save";  // a folder is entered in Save mode too, without a question
  DoubleClick(d, "docs");
  EXPECT_EQ(d.ImageCombo.Items, (std::vector<std::string>{"/", "/docs"}));
  EXPECT_EQ(d.ImageCombo.SelectedIndex, 1);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"2005", "y.doc"}));
  EXPECT_EQ(d.UpOneLevelImage.Picture, 5);
  EXPECT_TRUE(d.UpOneLevelImage.Enabled);
  DoubleClick(d, "2005");
  EXPECT_EQ(d.ImageCombo.Items, (std::vector<std::string>{"/", "/docs", "/docs/2005"}));
  EXPECT_EQ(Names(d), std::vector<std::string>{"x.doc"});

  const std::size_t requests = ui.pointer.size();
  d.ImageCombo.SelectedIndex = 2;  // the current folder: not listed again
  d.ImageCombo_Click();
  EXPECT_EQ(ui.pointer.size(), requests);
  d.ImageCombo.SelectedIndex = 1;
  d.ImageCombo_Click();
  EXPECT_EQ(d.ImageCombo.Items, (std::vector<std::string>{"/", "/docs"}));
  EXPECT_EQ(Names(d), (std::vector<std::string>{"2005", "y.doc"}));
  EXPECT_EQ(d.ListView.SelectedIndex, -1);  // nothing chosen until the user picks

  DoubleClick(d, "2005");
  Click(d, &OpenDialog::UpOneLevelImage_MouseDown, &OpenDialog::UpOneLevelImage_MouseUp);
  EXPECT_EQ(d.ImageCombo.Items, (std::vector<std::string>{"/", "/docs"}));
  EXPECT_EQ(d.ImageCombo.SelectedIndex, 1);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"2005", "y.doc"}));
  EXPECT_EQ(d.ListView.SelectedText(), "2005");  // the folder we came from
  EXPECT_EQ(d.FilenameText.Text, "2005");
  EXPECT_EQ(d.UpOneLevelImage.Picture, 5);
  EXPECT_TRUE(d.UpOneLevelImage.Enabled);
  Click(d, &OpenDialog::UpOneLevelImage_MouseDown, &OpenDialog::UpOneLevelImage_MouseUp);
  EXPECT_EQ(d.ImageCombo.Items, std::vector<std::string>{"/"});
  EXPECT_EQ(Names(d), std::vector<std::string>{"docs"});
  EXPECT_EQ(d.UpOneLevelImage.Picture, 8);
  EXPECT_EQ(d.ListView.SelectedText(), "docs");
  EXPECT_FALSE(d.UpOneLevelImage.Enabled);
  EXPECT_EQ(d.PressedButton, 0);

  DoubleClick(d, "docs");
  DoubleClick(d, "2005");
  d.SelectTab(2);  // back to Connection from deep down
  EXPECT_EQ(d.ImageCombo.Items, std::vector<std::string>{"/"});
  EXPECT_TRUE(d.ConnectionFrame.Visible);
  EXPECT_FALSE(d.TabStrip.Enabled);
  EXPECT_EQ(d.UsernameText.Text, "tester");  // the credentials stay
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DialogScenarioTest, DeleteAsksThenDeletesOnTheServerAndListsAgain) {
  store->Store("/", "a.doc", 100, "x");
  store->Store("/", "b.doc", 100, "x");
  OpenDialog& d = LogIn();
  d.ListView_ItemClick(1);
  ui.answers = {MessageAnswer::Yes};
  Click(d, &OpenDialog::DeleteImage_MouseDown, &OpenDialog::DeleteImage_MouseUp);
  EXPECT_EQ(
      ui.messages,
      (std::vector<Shown>{{"Delete \"b.doc\" from Tavrel server?", kDestructiveQuestion, ""}}));
  EXPECT_EQ(Names(d), std::vector<std::string>{"a.doc"});
  EXPECT_EQ(store->List("/").size(), 1u);
  EXPECT_EQ(d.DeleteImage.Picture, 9);
  EXPECT_EQ(d.PressedButton, 0);
  ui.ExpectScriptUsed();
}

TEST_F(DialogScenarioTest, AFailedDeleteKeepsTheListAndThePressedPicture) {
  store->CreateFolder("/", "full");
  store->Store("/full", "x.doc", 100, "x");  // a folder with entries cannot be deleted
  OpenDialog& d = LogIn();
  d.ListView_ItemClick(0);
  ui.answers = {MessageAnswer::Yes};
  const std::size_t requests = ui.pointer.size();
  Click(d, &OpenDialog::DeleteImage_MouseDown, &OpenDialog::DeleteImage_MouseUp);
  EXPECT_EQ(ui.messages.size(), 2u);           // the question, then the transport's fault text
  EXPECT_EQ(ui.pointer.size(), requests + 2);  // the delete only; no new listing
  EXPECT_EQ(Names(d), std::vector<std::string>{"full"});
  EXPECT_EQ(d.DeleteImage.Picture, 11);
  EXPECT_EQ(d.PressedButton, 0);
  d.DeleteImage_MouseMove({0, 0, 30, 30});
  EXPECT_EQ(d.DeleteImage.Picture, 9);
}

TEST_F(DialogScenarioTest, CreateFolderSendsTheNormalisedNameAndStaysInTheFolder) {
  store->CreateFolder("/", "docs");
  store->Store("/docs", "plan.doc", 100, "x");
  OpenDialog& d = LogIn();
  DoubleClick(d, "docs");
  ui.inputs = {"  New   folder  ", "Plan.doc"};
  Click(d, &OpenDialog::CreateFolderImage_MouseDown, &OpenDialog::CreateFolderImage_MouseUp);
  Click(d, &OpenDialog::CreateFolderImage_MouseDown, &OpenDialog::CreateFolderImage_MouseUp);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"New folder", "Plan.doc", "plan.doc"}));
  EXPECT_EQ(d.ListView.SelectedText(), "Plan.doc");  // the folder just made
  EXPECT_EQ(d.FilenameText.Text, "Plan.doc");
  EXPECT_EQ(d.ImageCombo.Items, (std::vector<std::string>{"/", "/docs"}));
  EXPECT_EQ(d.CreateFolderImage.Picture, 13);
  EXPECT_EQ(d.PressedButton, 0);
  EXPECT_TRUE(ui.messages.empty());
  ui.ExpectScriptUsed();
}

TEST_F(DialogScenarioTest, SaveOverAListedDocumentAsksAndDispatchesInItsFolder) {
  store->CreateFolder("/", "docs");
  store->Store("/docs", "plan.doc", 100, "x");
  OpenDialog& d = LogIn();
  std::vector<std::string> calls;
  d.Routines.SaveWordFile = [&](const ExchangeContext&) {
    calls.push_back("SaveWordFile");
    return false;
  };
  d.OpenButton.Caption = "Save";
  DoubleClick(d, "docs");
  ui.answers = {MessageAnswer::Yes};
  DoubleClick(d, "plan.doc");
  EXPECT_EQ(
      ui.messages,
      (std::vector<Shown>{{"Overwrite \"plan.doc\" on Tavrel server?", kDestructiveQuestion, ""}}));
  EXPECT_EQ(calls, std::vector<std::string>{"SaveWordFile"});
  EXPECT_EQ(Session().CurDocName, "plan.doc");
  EXPECT_EQ(Session().CurServerDir, "/docs");
  EXPECT_EQ(Session().CurFileType, "100");
}

TEST_F(DialogScenarioTest, EntriesOfOtherTypesAreCountedAndNamedWhenASaveWouldOverwriteOne) {
  store->CreateFolder("/", "docs");
  store->Store("/", "Welcome.rtf", 100, "x");
  store->Store("/", "deck.ppt", 300, "x");
  store->Store("/", "budget.xml", 200, "x");
  Session().CurDocType = 200;
  OpenDialog& d = LogIn();
  std::vector<std::string> shown = Names(d);
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"budget.xml", "docs"}));
  EXPECT_EQ(d.StatusLabel.Caption, "2 entries of other types are hidden in this folder.");

  // Saving over the hidden word-processor document: the question names what it is.
  std::vector<std::string> calls;
  d.Routines.SaveExcelFile = [&](const ExchangeContext&) {
    calls.push_back("SaveExcelFile");
    return false;
  };
  d.OpenButton.Caption = "Save";
  d.FilenameText.Text = "Welcome.rtf";
  ui.answers = {MessageAnswer::No};
  d.OpenButton_Click();
  EXPECT_EQ(
      ui.messages,
      (std::vector<Shown>{{"Overwrite \"Welcome.rtf\" on Tavrel server?\r\n\"Welcome.rtf\", a "
                           "word-processor document, already exists in this folder; the "
                           "list does not show it.",
                           kDestructiveQuestion, ""}}));
  EXPECT_TRUE(calls.empty());

  // One hidden entry; none.
  store->Delete("/", "deck.ppt");
  d.ReloadImage_MouseDown({1, 0, 1, 1});
  d.ReloadImage_MouseUp({1, 0, 1, 1});
  EXPECT_EQ(d.StatusLabel.Caption, "1 entry of another type is hidden in this folder.");
  Session().CurDocType = 0;
  d.ReloadImage_MouseDown({1, 0, 1, 1});
  d.ReloadImage_MouseUp({1, 0, 1, 1});
  EXPECT_EQ(d.StatusLabel.Caption, "");
}

TEST_F(DialogScenarioTest, LoggingInAgainToTheSecondOfThreeEntriesMovesItToTheTop) {
  store->Store("/", "a.doc", 100, "x");
  // Three spellings of the one server, so that each entry is a distinct domain that answers.
  const std::string first = "http://" + server->domain();
  const std::string second = server->domain();
  const std::string third = server->domain() + "/";
  WriteHistory({{first, "tester", "secret"}, {second, "tester", ""}, {third, "tester", "x"}});
  OpenDialog& d = LoadDialog();  // restores the first entry
  ASSERT_TRUE(d.OpenFileFrame.Visible);

  d.UrlDomainCombo.ListIndex = 1;
  d.UrlDomainCombo_Click();
  EXPECT_EQ(d.UrlDomainCombo.Text, second);
  EXPECT_EQ(d.PasswordText.Text, "");
  EXPECT_EQ(d.SavePwdCheck.Value, 0);
  d.PasswordText.Text = "secret";
  d.LogInButton_Click();
  EXPECT_EQ(d.UrlDomainCombo.Items,
            (std::vector<std::string>{second + kSep + "tester", first + kSep + "tester",
                                      third + kSep + "tester"}));
  d.Unload();
  EXPECT_EQ(Plain(ReadHistoryBytes()), Header() + "\r\n" + second + "\ttester\t\r\n" + first +
                                           "\ttester\tsecret\r\n" + third + "\ttester\tx\r\n");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DialogScenarioTest, AForeignHistoryIsReportedAndReplacedAfterTheNextLogin) {
  store->Store("/", "a.doc", 100, "x");
  WriteHistory({{server->domain(), "tester", "secret"}}, "someone.elsewhere");
  OpenDialog& d = LoadDialog();
  EXPECT_EQ(ui.messages, (std::vector<Shown>{{"Corrupt history file!!", 0, ""}}));
  EXPECT_TRUE(d.ConnectionFrame.Visible);
  EXPECT_TRUE(d.UrlDomainCombo.Items.empty());
  EXPECT_EQ(d.UrlDomainCombo.Text, "Tavrel server name");
  LogIn("secret", true);
  d.Unload();
  EXPECT_EQ(Plain(ReadHistoryBytes()),
            Header() + "\r\n" + server->domain() + "\ttester\tsecret\r\n");
}

}  // namespace
}  // namespace norvane::testing
