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

// Fourteen spaces join domain and user in each history combo item.
const std::string kSep(14, ' ');

// Each test gets its own scratch server and a document store over it, used to seed and inspect
// documents without going through the dialog.
class DialogScenarioTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    server_ = std::make_unique<tavrel::ScratchServer>();
    store_ = std::make_unique<tavrel::DocumentStore>(server_->store());
  }
  void TearDown() override {
    // The store is dropped before the server it was made from, then the base fixture tears down.
    store_.reset();
    server_.reset();
    DialogTest::TearDown();
  }

  // Logs in through the Connection page.
  OpenDialog& LogIn(const std::string& password = "secret", bool save_password = false) {
    OpenDialog& d = LoadDialog();
    d.UrlDomainCombo.text = "  " + server_->domain() + "\t";
    d.UsernameText.text = " tester ";
    d.PasswordText.text = password;
    d.SavePwdCheck.value = save_password ? 1 : 0;
    d.LogInButton_Click();
    return d;
  }
  static std::vector<std::string> Names(const OpenDialog& d) {
    std::vector<std::string> names;
    for (const ListItem& item : d.ListView.items) names.push_back(item.text);
    return names;
  }
  // Besides collecting the icons, each item's small icon must equal its large one.
  static std::vector<int> Icons(const OpenDialog& d) {
    std::vector<int> icons;
    for (const ListItem& item : d.ListView.items) {
      EXPECT_EQ(item.icon, item.small_icon);
      icons.push_back(item.icon);
    }
    return icons;
  }
  // Double-clicks the list item named name (the first click selects it).
  static void DoubleClick(OpenDialog& d, const std::string& name) {
    for (std::size_t i = 0; i < d.ListView.items.size(); ++i) {
      if (d.ListView.items[i].text == name) {
        d.ListView_ItemClick(static_cast<int>(i));
        d.ListView_DblClick();
        return;
      }
    }
    ADD_FAILURE() << name << " is not listed";
  }
  // A press, then a release: the order of a click.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
  static void Click(OpenDialog& d, void (OpenDialog::*down)(const MouseEvent&),
                    void (OpenDialog::*up)(const MouseEvent&)) {
    (d.*down)({1, 0, 10, 10});
    (d.*up)({1, 0, 10, 10});
  }
  // The history file is encrypted text followed by one CRLF; that ending is checked, stripped, and
  // the rest decrypted with the fixed key.
  std::string Plain(const std::string& file_bytes) const {
    EXPECT_GE(file_bytes.size(), 2u);
    EXPECT_EQ(file_bytes.substr(file_bytes.size() - 2), "\r\n");
    return Encryption().DecryptText(file_bytes.substr(0, file_bytes.size() - 2), "Lantern42");
  }
  // The history header that opens the decrypted text.
  std::string Header() const { return ConnectionUtils::HistoryHeader(); }

  std::unique_ptr<tavrel::ScratchServer> server_;
  std::unique_ptr<tavrel::DocumentStore> store_;
};

TEST_F(DialogScenarioTest, StartUpRestoresTheLastConnectionAndShowsTheFilePage) {
  store_->CreateFolder("/", "docs");
  store_->Store("/", "plan.doc", 100, "x");
  // The first of the two entries is the one restored at start-up.
  WriteHistory({{server_->domain(), "tester", "secret"}, {"other.example", "ann", ""}});
  const std::string before = ReadHistoryBytes();

  OpenDialog& d = LoadDialog();
  EXPECT_TRUE(d.OpenFileFrame.visible);
  EXPECT_FALSE(d.ConnectionFrame.visible);
  EXPECT_TRUE(d.TabStrip.enabled);
  EXPECT_EQ(d.TabStrip.selected_tab, 1);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"docs", "plan.doc"}));
  EXPECT_EQ(d.ListView.selected_index, -1);  // nothing chosen until the user picks
  EXPECT_EQ(d.FilenameText.text, "");
  // Each history entry becomes domain, the 14-space separator and user.
  EXPECT_EQ(d.UrlDomainCombo.items, (std::vector<std::string>{server_->domain() + kSep + "tester",
                                                              "other.example" + kSep + "ann"}));
  EXPECT_EQ(d.ConnectionText.text, server_->domain());
  EXPECT_EQ(d.SavePwdCheck.value, 1);
  // One listing request: busy pointer on, then off.
  EXPECT_EQ(ui_.pointer, (std::vector<bool>{true, false}));
  EXPECT_TRUE(ui_.messages.empty());
  d.Unload();  // restoring changed nothing, so the same file is written again
  EXPECT_EQ(ReadHistoryBytes(), before);
}

TEST_F(DialogScenarioTest, StartUpWithARefusedLastEntryStaysOnTheConnectionPage) {
  store_->Store("/", "plan.doc", 100, "x");
  WriteHistory({{server_->domain(), "tester", "wrong"}});
  OpenDialog& d = LoadDialog();
  EXPECT_TRUE(d.ConnectionFrame.visible);
  EXPECT_FALSE(d.TabStrip.enabled);
  EXPECT_EQ(d.UsernameText.text, "tester");  // the page was filled all the same
  ASSERT_EQ(ui_.messages.size(), 1u);        // the transport told of the fault
  // The transport's message combines kExclamation and kFromServer.
  EXPECT_EQ(ui_.messages[0].style, kExclamation | kFromServer);
}

TEST_F(DialogScenarioTest, FirstLoginListsTheRootAndClosingWritesTheHistory) {
  store_->CreateFolder("/", "docs");
  store_->Store("/", "a.doc", 100, "x");
  store_->Store("/", "b.xml", 200, "x");
  store_->Store("/", "c.ppt", 300, "x");
  store_->Store("/", "d.pdf", 400, "x");
  OpenDialog& d = LogIn("secret", false);
  EXPECT_EQ(d.UrlDomainCombo.text, server_->domain());  // trimmed
  EXPECT_EQ(d.UsernameText.text, "tester");
  EXPECT_TRUE(d.OpenFileFrame.visible);
  EXPECT_TRUE(d.TabStrip.enabled);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"docs", "a.doc", "b.xml", "c.ppt", "d.pdf"}));
  // Icons: folder 2, type 100 gives 1, 200 gives 5, 300 gives 6, 400 gives 8.
  EXPECT_EQ(Icons(d), (std::vector<int>{2, 1, 5, 6, 8}));
  EXPECT_EQ(d.ListView.selected_index, -1);  // nothing chosen until the user picks
  EXPECT_EQ(d.DeleteImage.picture, 9);
  EXPECT_TRUE(d.DeleteImage.enabled);
  EXPECT_EQ(d.UrlDomainCombo.items, std::vector<std::string>{server_->domain()});
  EXPECT_TRUE(ui_.messages.empty());

  d.Cancel_Click();
  // Decrypted history: header, CRLF, then domain TAB user TAB password and CRLF; the password is
  // empty because it was not to be saved.
  EXPECT_EQ(Plain(ReadHistoryBytes()), Header() + "\r\n" + server_->domain() + "\ttester\t\r\n");
}

TEST_F(DialogScenarioTest, FailedLoginsKeepTheConnectionPageAndTheHistory) {
  struct Case {
    std::string name;
    bool empty_root;
    std::string password;
    std::size_t messages;
  };
  // An empty root counts as a failed login without a message; a wrong password brings one
  // transport message.
  for (const Case& c : std::vector<Case>{{"root without entries", true, "secret", 0},
                                         {"wrong password", false, "nope", 1}}) {
    SCOPED_TRACE(c.name);
    if (!c.empty_root) store_->Store("/", "a.doc", 100, "x");
    ui_.messages.clear();
    OpenDialog& d = LogIn(c.password);
    EXPECT_TRUE(d.ConnectionFrame.visible);
    EXPECT_FALSE(d.TabStrip.enabled);
    EXPECT_EQ(d.ConnectionText.text, server_->domain());
    // A failed login adds nothing to the history.
    EXPECT_TRUE(Dialogs().history.HistDomains.empty());
    EXPECT_EQ(ui_.messages.size(), c.messages);
    ui_.messages.clear();
    EXPECT_EQ(d.active_control, &d.PasswordText);  // selected: typing replaces it
    const int requests = d.active_request;
    d.LogInButton_Click();  // refused again: the view is asked again
    EXPECT_EQ(d.active_request, requests + 1);
    d.Unload();
    EXPECT_FALSE(std::filesystem::exists(HistoryPath()));
    // The dialog is dropped so the next case loads a fresh one.
    Dialogs().dialog.reset();
  }
}

TEST_F(DialogScenarioTest, TheSaveNameSurvivesTheRestoreAndTheLoginAfterTheWindowIsUp) {
  store_->CreateFolder("/", "docs");
  store_->Store("/", "a.doc", 100, "x");
  for (const bool kept_password : {true, false}) {
    SCOPED_TRACE(kept_password ? "restore" : "login");
    WriteHistory({{server_->domain(), "tester", kept_password ? "secret" : ""}});
    // With the start-up deferred, the restore and login run at Form_Activate, after the caller has
    // filled the name box.
    ui_.defers_startup = true;  // as the Qt view: the restore runs once the window is up
    OpenDialog& d = LoadDialog();
    d.OpenButton.caption = "Save";
    d.FilenameText.text = "Budget 2027.rtf";  // what XMLSaveAs fills in
    d.Form_Activate();
    if (!kept_password) {
      EXPECT_TRUE(d.ConnectionFrame.visible);
      d.PasswordText.text = "secret";
      d.LogInButton_Click();
    }
    EXPECT_TRUE(d.OpenFileFrame.visible);
    EXPECT_EQ(Names(d), (std::vector<std::string>{"docs", "a.doc"}));
    EXPECT_EQ(d.FilenameText.text, "Budget 2027.rtf");
    EXPECT_TRUE(ui_.messages.empty());
    d.Unload();
    Dialogs().dialog.reset();
  }
}

TEST_F(DialogScenarioTest, TheCallerMaySetTheStartFolder) {
  store_->CreateFolder("/", "Reports");
  store_->CreateFolder("/Reports", "2026");
  store_->Store("/Reports/2026", "Budget.xml", 200, "x");
  store_->Store("/", "a.doc", 100, "x");
  struct Case {
    std::string start;
    std::vector<std::string> chain, names;
  };
  // An absolute start folder yields every prefix in the chain and lists its last folder; a path
  // without the leading slash falls back to the root.
  for (const Case& c : std::vector<Case>{
           {"/Reports/2026", {"/", "/Reports", "/Reports/2026"}, {"Budget.xml"}},
           {"Reports/2026/", {"/"}, {"Reports", "a.doc"}},  // not a server path: the root
           {"/", {"/"}, {"Reports", "a.doc"}},
       }) {
    SCOPED_TRACE(c.start);
    OpenDialog& d = LoadDialog();
    d.start_folder = c.start;
    LogIn();
    EXPECT_EQ(d.ImageCombo.items, c.chain);
    EXPECT_EQ(d.ImageCombo.selected_index, static_cast<int>(c.chain.size()) - 1);
    EXPECT_EQ(Names(d), c.names);
    // Up one level is enabled only below the root.
    EXPECT_EQ(d.UpOneLevelImage.enabled, c.chain.size() > 1);
    d.Unload();
    Dialogs().dialog.reset();
  }
}

TEST_F(DialogScenarioTest, TheReportViewNamesEachEntrysType) {
  store_->CreateFolder("/", "docs");
  store_->Store("/", "a.doc", 100, "x");
  store_->Store("/", "b.xml", 200, "x");
  store_->Store("/", "c.ppt", 300, "x");
  store_->Store("/", "d.pdf", 400, "x");
  // Type 0 lists every entry, so the report can name all four document types and the folder.
  Session().CurDocType = 0;
  OpenDialog& d = LogIn();
  EXPECT_EQ(d.ListView.columns, (std::vector<std::string>{"Name", "Type"}));
  std::vector<std::string> types;
  for (const ListItem& item : d.ListView.items) types.push_back(item.type_name);
  EXPECT_EQ(types,
            (std::vector<std::string>{"Folder", "Word-processor document", "Spreadsheet workbook",
                                      "Presentation", "PDF document"}));
}

TEST_F(DialogScenarioTest, TheListShowsFoldersAndTheCallersDocumentType) {
  store_->CreateFolder("/", "docs");
  store_->Store("/", "a.doc", 100, "x");
  store_->Store("/", "b.xml", 200, "x");
  // Type 200 shows folders and type-200 documents only.
  Session().CurDocType = 200;
  OpenDialog& d = LogIn();
  EXPECT_EQ(Names(d), (std::vector<std::string>{"docs", "b.xml"}));
  EXPECT_EQ(Icons(d), (std::vector<int>{2, 5}));

  // Everything filtered out still counts as a login, with Delete disabled.
  Session().CurDocType = 300;
  // The folder is deleted between press and release, so the listing made on release finds nothing
  // of type 300.
  d.ReloadImage_MouseDown({1, 0, 0, 0});
  store_->Delete("/", "docs");
  d.ReloadImage_MouseUp({1, 0, 0, 0});
  EXPECT_TRUE(d.ListView.items.empty());
  // With nothing listed, Delete shows its disabled picture 12.
  EXPECT_EQ(d.DeleteImage.picture, 12);
  EXPECT_FALSE(d.DeleteImage.enabled);
  EXPECT_EQ(d.ReloadImage.picture, 1);
  EXPECT_EQ(d.PressedButton, 0);
}

TEST_F(DialogScenarioTest, DescentChainCutsAndUpOneLevel) {
  store_->CreateFolder("/", "docs");
  store_->CreateFolder("/docs", "2005");
  store_->Store("/docs/2005", "x.doc", 100, "x");
  store_->Store("/docs", "y.doc", 100, "x");
  OpenDialog& d = LogIn();
  d.OpenButton.caption = "Save";  // a folder is entered in Save mode too, without a question
  DoubleClick(d, "docs");
  EXPECT_EQ(d.ImageCombo.items, (std::vector<std::string>{"/", "/docs"}));
  EXPECT_EQ(d.ImageCombo.selected_index, 1);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"2005", "y.doc"}));
  EXPECT_EQ(d.UpOneLevelImage.picture, 5);
  EXPECT_TRUE(d.UpOneLevelImage.enabled);
  DoubleClick(d, "2005");
  EXPECT_EQ(d.ImageCombo.items, (std::vector<std::string>{"/", "/docs", "/docs/2005"}));
  EXPECT_EQ(Names(d), std::vector<std::string>{"x.doc"});

  // Choosing the folder already shown must not send a listing, so the busy pointer record stays
  // the same length.
  const std::size_t requests = ui_.pointer.size();
  d.ImageCombo.selected_index = 2;  // the current folder: not listed again
  d.ImageCombo_Click();
  EXPECT_EQ(ui_.pointer.size(), requests);
  // Choosing an earlier chain entry cuts the chain after it and lists that folder.
  d.ImageCombo.selected_index = 1;
  d.ImageCombo_Click();
  EXPECT_EQ(d.ImageCombo.items, (std::vector<std::string>{"/", "/docs"}));
  EXPECT_EQ(Names(d), (std::vector<std::string>{"2005", "y.doc"}));
  EXPECT_EQ(d.ListView.selected_index, -1);  // nothing chosen until the user picks

  DoubleClick(d, "2005");
  // Up one level lists the parent and selects the folder just left, putting its name in the name
  // box.
  Click(d, &OpenDialog::UpOneLevelImage_MouseDown, &OpenDialog::UpOneLevelImage_MouseUp);
  EXPECT_EQ(d.ImageCombo.items, (std::vector<std::string>{"/", "/docs"}));
  EXPECT_EQ(d.ImageCombo.selected_index, 1);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"2005", "y.doc"}));
  EXPECT_EQ(d.ListView.SelectedText(), "2005");  // the folder we came from
  EXPECT_EQ(d.FilenameText.text, "2005");
  EXPECT_EQ(d.UpOneLevelImage.picture, 5);
  EXPECT_TRUE(d.UpOneLevelImage.enabled);
  Click(d, &OpenDialog::UpOneLevelImage_MouseDown, &OpenDialog::UpOneLevelImage_MouseUp);
  EXPECT_EQ(d.ImageCombo.items, std::vector<std::string>{"/"});
  EXPECT_EQ(Names(d), std::vector<std::string>{"docs"});
  EXPECT_EQ(d.UpOneLevelImage.picture, 8);
  EXPECT_EQ(d.ListView.SelectedText(), "docs");
  EXPECT_FALSE(d.UpOneLevelImage.enabled);
  EXPECT_EQ(d.PressedButton, 0);

  DoubleClick(d, "docs");
  DoubleClick(d, "2005");
  // Going back to Connection from two levels down resets the chain to the root.
  d.SelectTab(2);  // back to Connection from deep down
  EXPECT_EQ(d.ImageCombo.items, std::vector<std::string>{"/"});
  EXPECT_TRUE(d.ConnectionFrame.visible);
  EXPECT_FALSE(d.TabStrip.enabled);
  EXPECT_EQ(d.UsernameText.text, "tester");  // the credentials stay
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(DialogScenarioTest, DeleteAsksThenDeletesOnTheServerAndListsAgain) {
  store_->Store("/", "a.doc", 100, "x");
  store_->Store("/", "b.doc", 100, "x");
  OpenDialog& d = LogIn();
  d.ListView_ItemClick(1);
  ui_.answers = {MessageAnswer::kYes};
  // The question names the selected entry; after Yes the entry is deleted on the server and the
  // folder is listed again.
  Click(d, &OpenDialog::DeleteImage_MouseDown, &OpenDialog::DeleteImage_MouseUp);
  EXPECT_EQ(
      ui_.messages,
      (std::vector<Shown>{{"Delete \"b.doc\" from Tavrel server?", kDestructiveQuestion, ""}}));
  EXPECT_EQ(Names(d), std::vector<std::string>{"a.doc"});
  EXPECT_EQ(store_->List("/").size(), 1u);
  EXPECT_EQ(d.DeleteImage.picture, 9);
  EXPECT_EQ(d.PressedButton, 0);
  ui_.ExpectScriptUsed();
}

TEST_F(DialogScenarioTest, AFailedDeleteKeepsTheListAndThePressedPicture) {
  store_->CreateFolder("/", "full");
  store_->Store("/full", "x.doc", 100, "x");  // a folder with entries cannot be deleted
  OpenDialog& d = LogIn();
  d.ListView_ItemClick(0);
  ui_.answers = {MessageAnswer::kYes};
  const std::size_t requests = ui_.pointer.size();
  Click(d, &OpenDialog::DeleteImage_MouseDown, &OpenDialog::DeleteImage_MouseUp);
  EXPECT_EQ(ui_.messages.size(), 2u);           // the question, then the transport's fault text
  // The pointer record grows by two, busy on and off, for the delete request alone.
  EXPECT_EQ(ui_.pointer.size(), requests + 2);  // the delete only; no new listing
  EXPECT_EQ(Names(d), std::vector<std::string>{"full"});
  // After a failed delete the pressed picture 11 stays until the pointer moves off.
  EXPECT_EQ(d.DeleteImage.picture, 11);
  EXPECT_EQ(d.PressedButton, 0);
  d.DeleteImage_MouseMove({0, 0, 30, 30});
  EXPECT_EQ(d.DeleteImage.picture, 9);
}

TEST_F(DialogScenarioTest, CreateFolderSendsTheNormalisedNameAndStaysInTheFolder) {
  store_->CreateFolder("/", "docs");
  store_->Store("/docs", "plan.doc", 100, "x");
  OpenDialog& d = LogIn();
  DoubleClick(d, "docs");
  // "  New   folder  " is trimmed and collapsed to "New folder"; "Plan.doc" differs from
  // "plan.doc" by case, so it is accepted as a new name.
  ui_.inputs = {"  New   folder  ", "Plan.doc"};
  Click(d, &OpenDialog::CreateFolderImage_MouseDown, &OpenDialog::CreateFolderImage_MouseUp);
  Click(d, &OpenDialog::CreateFolderImage_MouseDown, &OpenDialog::CreateFolderImage_MouseUp);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"New folder", "Plan.doc", "plan.doc"}));
  EXPECT_EQ(d.ListView.SelectedText(), "Plan.doc");  // the folder just made
  EXPECT_EQ(d.FilenameText.text, "Plan.doc");
  EXPECT_EQ(d.ImageCombo.items, (std::vector<std::string>{"/", "/docs"}));
  EXPECT_EQ(d.CreateFolderImage.picture, 13);
  EXPECT_EQ(d.PressedButton, 0);
  EXPECT_TRUE(ui_.messages.empty());
  ui_.ExpectScriptUsed();
}

TEST_F(DialogScenarioTest, SaveOverAListedDocumentAsksAndDispatchesInItsFolder) {
  store_->CreateFolder("/", "docs");
  store_->Store("/docs", "plan.doc", 100, "x");
  OpenDialog& d = LogIn();
  std::vector<std::string> calls;
  d.routines.SaveWordFile = [&](const ExchangeContext&) {
    calls.push_back("SaveWordFile");
    return false;
  };
  d.OpenButton.caption = "Save";
  DoubleClick(d, "docs");
  ui_.answers = {MessageAnswer::kYes};
  // In Save mode, double-clicking a document asks to overwrite it and, after Yes, dispatches with
  // its folder and listed type.
  DoubleClick(d, "plan.doc");
  EXPECT_EQ(
      ui_.messages,
      (std::vector<Shown>{{"Overwrite \"plan.doc\" on Tavrel server?", kDestructiveQuestion, ""}}));
  EXPECT_EQ(calls, std::vector<std::string>{"SaveWordFile"});
  EXPECT_EQ(Session().CurDocName, "plan.doc");
  EXPECT_EQ(Session().CurServerDir, "/docs");
  EXPECT_EQ(Session().CurFileType, "100");
}

TEST_F(DialogScenarioTest, EntriesOfOtherTypesAreCountedAndNamedWhenASaveWouldOverwriteOne) {
  store_->CreateFolder("/", "docs");
  store_->Store("/", "Welcome.rtf", 100, "x");
  store_->Store("/", "deck.ppt", 300, "x");
  store_->Store("/", "budget.xml", 200, "x");
  Session().CurDocType = 200;
  OpenDialog& d = LogIn();
  std::vector<std::string> shown = Names(d);
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"budget.xml", "docs"}));
  // Welcome.rtf (100) and deck.ppt (300) are hidden by type 200, giving the count 2.
  EXPECT_EQ(d.status_label.caption, "2 entries of other types are hidden in this folder.");

  // Saving over the hidden word-processor document: the question names what it is.
  std::vector<std::string> calls;
  d.routines.SaveExcelFile = [&](const ExchangeContext&) {
    calls.push_back("SaveExcelFile");
    return false;
  };
  d.OpenButton.caption = "Save";
  d.FilenameText.text = "Welcome.rtf";
  ui_.answers = {MessageAnswer::kNo};
  // Saving over a hidden name adds a line naming the hidden entry and its type; No keeps the
  // routine from running.
  d.OpenButton_Click();
  EXPECT_EQ(
      ui_.messages,
      (std::vector<Shown>{{"Overwrite \"Welcome.rtf\" on Tavrel server?\r\n\"Welcome.rtf\", a "
                           "word-processor document, already exists in this folder; the "
                           "list does not show it.",
                           kDestructiveQuestion, ""}}));
  EXPECT_TRUE(calls.empty());

  // One hidden entry; none.
  store_->Delete("/", "deck.ppt");
  d.ReloadImage_MouseDown({1, 0, 1, 1});
  d.ReloadImage_MouseUp({1, 0, 1, 1});
  // One hidden entry uses the singular text; with type 0 nothing is hidden and the status is
  // empty.
  EXPECT_EQ(d.status_label.caption, "1 entry of another type is hidden in this folder.");
  Session().CurDocType = 0;
  d.ReloadImage_MouseDown({1, 0, 1, 1});
  d.ReloadImage_MouseUp({1, 0, 1, 1});
  EXPECT_EQ(d.status_label.caption, "");
}

TEST_F(DialogScenarioTest, LoggingInAgainToTheSecondOfThreeEntriesMovesItToTheTop) {
  store_->Store("/", "a.doc", 100, "x");
  // Three spellings of the one server, so that each entry is a distinct domain that answers.
  const std::string first = "http://" + server_->domain();
  const std::string second = server_->domain();
  const std::string third = server_->domain() + "/";
  // Each entry has a distinct domain spelling, and the third keeps the password "x".
  WriteHistory({{first, "tester", "secret"}, {second, "tester", ""}, {third, "tester", "x"}});
  OpenDialog& d = LoadDialog();  // restores the first entry
  ASSERT_TRUE(d.OpenFileFrame.visible);

  d.UrlDomainCombo.list_index = 1;
  d.UrlDomainCombo_Click();
  EXPECT_EQ(d.UrlDomainCombo.text, second);
  EXPECT_EQ(d.PasswordText.text, "");
  EXPECT_EQ(d.SavePwdCheck.value, 0);
  d.PasswordText.text = "secret";
  // Logging in with the second entry moves it to the top; the others keep their order.
  d.LogInButton_Click();
  EXPECT_EQ(d.UrlDomainCombo.items,
            (std::vector<std::string>{second + kSep + "tester", first + kSep + "tester",
                                      third + kSep + "tester"}));
  d.Unload();
  // The second entry is saved without its password because SavePwdCheck is 0, while the others
  // keep theirs.
  EXPECT_EQ(Plain(ReadHistoryBytes()), Header() + "\r\n" + second + "\ttester\t\r\n" + first +
                                           "\ttester\tsecret\r\n" + third + "\ttester\tx\r\n");
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(DialogScenarioTest, AForeignHistoryIsReportedAndReplacedAfterTheNextLogin) {
  store_->Store("/", "a.doc", 100, "x");
  // A history written under another name is reported as corrupt and none of its entries are
  // offered.
  WriteHistory({{server_->domain(), "tester", "secret"}}, "someone.elsewhere");
  OpenDialog& d = LoadDialog();
  EXPECT_EQ(ui_.messages, (std::vector<Shown>{{"Corrupt history file!!", 0, ""}}));
  EXPECT_TRUE(d.ConnectionFrame.visible);
  EXPECT_TRUE(d.UrlDomainCombo.items.empty());
  EXPECT_EQ(d.UrlDomainCombo.text, "Tavrel server name");
  // After a login with the password saved, the new history holds only that entry, password
  // included.
  LogIn("secret", true);
  d.Unload();
  EXPECT_EQ(Plain(ReadHistoryBytes()),
            Header() + "\r\n" + server_->domain() + "\ttester\tsecret\r\n");
}

}  // namespace
}  // namespace norvane::testing
