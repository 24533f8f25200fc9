// The dialog model without a server: start-up, pages, pointer, login checks, history choice,
// view modes, the tool-button state machine and the open/save command's checks and dispatch.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialog/context.h"
#include "dialog/open_dialog.h"
#include "dialog_test_env.h"
#include "support/utilities.h"

namespace norvane::testing {
namespace {

class DialogModelTest : public DialogTest {
 protected:
  OpenDialog& Load() { return LoadDialog(); }
  // A listing as the listing parser would leave it, shown in the list.
  void HoldListing(OpenDialog& d, const std::vector<std::string>& names,
                   const std::vector<DocTypeCode>& types) {
    Transport().LastListing.FileNames = names;
    Transport().LastListing.FileTypes = types;
    Transport().LastListing.FileAccess.assign(names.size(), 0);
    d.ListView.Items.clear();
    for (const std::string& n : names) d.ListView.Items.push_back({n, 1, 1, 0, ""});
    d.ListView.SelectedIndex = names.empty() ? -1 : 0;
  }
  // Records which document routine ran.
  void RecordRoutines(OpenDialog& d) {
    auto rec = [this](const char* name) {
      return [this, name](const ExchangeContext&) {
        calls.push_back(name);
        return false;
      };
    };
    d.Routines = {rec("SaveWordFile"),    rec("OpenWordFile"),   rec("SaveExcelFile"),
                  rec("OpenExcelFile"),   rec("SavePPTFile"),    rec("OpenPPTFile"),
                  rec("SaveAcrobatFile"), rec("OpenAcrobatFile")};
  }
  std::vector<std::string> calls;
};

TEST_F(DialogModelTest, StartUpWithoutHistoryShowsTheConnectionPage) {
  OpenDialog& d = Load();
  EXPECT_TRUE(d.IsLoaded());
  EXPECT_TRUE(d.ConnectionFrame.Visible);
  EXPECT_FALSE(d.OpenFileFrame.Visible);
  EXPECT_EQ(d.TabStrip.SelectedTab, 2);
  EXPECT_FALSE(d.TabStrip.Enabled);
  EXPECT_EQ(d.UrlDomainCombo.Text, "Tavrel server name");
  EXPECT_TRUE(d.UrlDomainCombo.Items.empty());
  EXPECT_EQ(d.ImageCombo.Items, std::vector<std::string>{"/"});
  EXPECT_EQ(d.ImageCombo.SelectedIndex, 0);
  EXPECT_EQ(d.UpOneLevelImage.Picture, 8);
  EXPECT_FALSE(d.UpOneLevelImage.Enabled);
  EXPECT_FALSE(d.menuPopup.Visible);
  EXPECT_TRUE(d.menuIcons.Checked);
  EXPECT_EQ(d.ListView.Arrange, 2);
  EXPECT_EQ(d.WORDWORKDIR, (install / "quenta").string() + "/work/");
  EXPECT_EQ(d.XLWORKDIR, (install / "ledra").string() + "/work/");
  EXPECT_EQ(d.PPTWORKDIR, (install / "vistan").string() + "/work/");
  EXPECT_TRUE(ui.pointer.empty());  // nothing was listed
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DialogModelTest, WithoutASettingsFileTheWorkFoldersAreMadePrivate) {
  ::unsetenv("NORVANE_SETTINGS");
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  OpenDialog& d = Load();
  ::unsetenv("XDG_DATA_HOME");
  const std::filesystem::path base = root / "data" / "norvane";
  EXPECT_EQ(d.WORDWORKDIR, (base / "quenta" / "work").string() + "/");
  EXPECT_EQ(d.PPTWORKDIR, (base / "vistan" / "work").string() + "/");
  for (const char* program : {"quenta", "ledra", "vistan"}) {
    struct stat st {};
    ASSERT_EQ(::stat((base / program / "work").c_str(), &st), 0) << program;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << program;
  }
}

TEST_F(DialogModelTest, SetMouseCursorActsOnlyForStatusesZeroToThree) {
  OpenDialog& d = Load();
  struct Case {
    int status;
    bool result;
    std::vector<bool> pointer;
    int cursor;
  };
  for (const Case& c : std::vector<Case>{{0, true, {false}, 0},
                                         {1, true, {true}, 0},
                                         {2, true, {}, -1},
                                         {3, true, {}, 1},
                                         {4, false, {}, 0},
                                         {-1, false, {}, 0}}) {
    ui.pointer.clear();
    ui.cursor_count = 0;
    EXPECT_EQ(d.SetMouseCursor(c.status), c.result) << c.status;
    EXPECT_EQ(ui.pointer, c.pointer) << c.status;
    EXPECT_EQ(ui.cursor_count, c.cursor) << c.status;
  }
}

TEST_F(DialogModelTest, PagesSwitchOnlyThroughRedrawTabStripAndBackThroughTheTab) {
  OpenDialog& d = Load();
  d.RedrawTabStrip(false);
  EXPECT_TRUE(d.ConnectionFrame.Visible);
  EXPECT_FALSE(d.TabStrip.Enabled);

  d.RedrawTabStrip(true);
  EXPECT_EQ(d.TabStrip.SelectedTab, 1);
  EXPECT_FALSE(d.ConnectionFrame.Visible);
  EXPECT_TRUE(d.OpenFileFrame.Visible);
  EXPECT_TRUE(d.TabStrip.Enabled);
  d.RedrawTabStrip(false);  // changes nothing on the File page either
  EXPECT_TRUE(d.OpenFileFrame.Visible);

  d.ImageCombo.Items = {"/", "/a", "/a/b"};
  d.ImageCombo.SelectedIndex = 2;
  d.SelectTab(1);  // selecting File by hand does nothing
  EXPECT_EQ(d.ImageCombo.Items.size(), 3u);
  d.SelectTab(2);
  EXPECT_EQ(d.ImageCombo.Items, std::vector<std::string>{"/"});
  EXPECT_EQ(d.ImageCombo.SelectedIndex, 0);
  EXPECT_TRUE(d.ConnectionFrame.Visible);
  EXPECT_FALSE(d.OpenFileFrame.Visible);
  EXPECT_FALSE(d.TabStrip.Enabled);
}

TEST_F(DialogModelTest, CancelEmptiesTheDocumentNameAndClosesOnce) {
  OpenDialog& d = Load();
  Session().CurDocName = "report.doc";
  d.Cancel_Click();
  EXPECT_EQ(Session().CurDocName, "");
  EXPECT_FALSE(d.IsLoaded());
  EXPECT_EQ(ui.closed, 1);
  d.Unload();
  EXPECT_EQ(ui.closed, 1);
  EXPECT_FALSE(std::filesystem::exists(HistoryPath()));  // no entry: nothing written
}

TEST_F(DialogModelTest, HelpOpensTheInstalledGuide) {
  Load().Help();
  EXPECT_EQ(ui.opened, std::vector<std::string>{(install / "docs/running.html").string()});
}

TEST_F(DialogModelTest, WithoutABrowserHelpSaysWhereThePageIs) {
  ui.desktop_opens = false;
  Load().HelpButton_Click();
  const std::string page = (install / "docs/running.html").string();
  EXPECT_EQ(ui.opened, std::vector<std::string>{page});
  EXPECT_EQ(ui.messages,
            (std::vector<Shown>{
                {"No program could be started to show the help page. It is at:\r\n" + page, 48}}));
}

TEST_F(DialogModelTest, ARestoredEntryWithoutPasswordSendsNoLoginAndWaitsForThePassword) {
  WriteHistory({{"docs.example", "ann", ""}});
  OpenDialog& d = Load();
  EXPECT_TRUE(d.ConnectionFrame.Visible);
  EXPECT_FALSE(d.OpenFileFrame.Visible);
  EXPECT_EQ(d.UrlDomainCombo.Text, "docs.example");
  EXPECT_EQ(d.UsernameText.Text, "ann");
  EXPECT_EQ(d.ActiveControl, &d.PasswordText);
  EXPECT_GT(d.ActiveRequest, 0);
  EXPECT_TRUE(ui.pointer.empty()) << "no request was made";
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DialogModelTest, LoginRefusesEmptyValuesAfterTrimming) {
  struct Case {
    std::string domain, user;
  };
  for (const Case& c : std::vector<Case>{{"server", "   "}, {" \t", "ann"}, {"", ""}}) {
    OpenDialog& d = Load();
    ui.messages.clear();
    d.UrlDomainCombo.Text = c.domain;
    d.UsernameText.Text = c.user;
    d.PasswordText.Text = "  pw  ";
    d.LogInButton_Click();
    EXPECT_EQ(ui.messages, (std::vector<Shown>{{"Values are empty!!!", 0, ""}}));
    EXPECT_EQ(d.UsernameText.Text, TrimAll(c.user));
    EXPECT_EQ(d.UrlDomainCombo.Text, TrimAll(c.domain));
    EXPECT_EQ(d.PasswordText.Text, "  pw  ");  // never trimmed
    EXPECT_EQ(d.ConnectionText.Text, "");
    EXPECT_TRUE(ui.pointer.empty());  // no request was sent
    EXPECT_TRUE(d.ConnectionFrame.Visible);
  }
}

TEST_F(DialogModelTest, ChoosingAHistoryEntryFillsThePageWithoutLoggingIn) {
  Dialogs().History.HistDomains = {"alpha.example", "beta.example"};
  Dialogs().History.HistUsers = {"ann", "bob"};
  Dialogs().History.HistPasswords = {"", "pw"};
  OpenDialog& d = Load();
  d.UrlDomainCombo.ListIndex = 1;
  d.UrlDomainCombo_Click();
  EXPECT_EQ(d.UrlDomainCombo.Text, "beta.example");
  EXPECT_EQ(d.ConnectionText.Text, "beta.example");
  EXPECT_EQ(d.UsernameText.Text, "bob");
  EXPECT_EQ(d.PasswordText.Text, "pw");
  EXPECT_EQ(d.SavePwdCheck.Value, 1);
  d.UrlDomainCombo.ListIndex = 0;
  d.UrlDomainCombo_Click();
  EXPECT_EQ(d.PasswordText.Text, "");
  EXPECT_EQ(d.SavePwdCheck.Value, 0);
  d.UrlDomainCombo.ListIndex = -1;
  d.UrlDomainCombo.Text = "typed";
  d.UrlDomainCombo_Click();
  EXPECT_EQ(d.UrlDomainCombo.Text, "typed");
  EXPECT_TRUE(ui.pointer.empty());
}

TEST_F(DialogModelTest, LeavingTheDomainComboKeepsTheDomainPart) {
  const std::string sep(14, ' ');
  struct Case {
    std::string connection, text, expected;
  };
  for (const Case& c :
       std::vector<Case>{{"x", "alpha.example" + sep + "ann", "alpha.example"},
                         {"", "alpha.example" + sep + "ann", "alpha.example" + sep + "ann"},
                         {"x", "alpha.example" + std::string(13, ' ') + "ann",
                          "alpha.example" + std::string(13, ' ') + "ann"},
                         {"x", "a" + sep + "b" + sep + "c", "a"},
                         {"x", "", ""},
                         {"x", sep + "ann", ""}}) {
    OpenDialog& d = Load();
    d.ConnectionText.Text = c.connection;
    d.UrlDomainCombo.Text = c.text;
    d.UrlDomainCombo_LostFocus();
    EXPECT_EQ(d.UrlDomainCombo.Text, c.expected) << c.text;
  }
}

TEST_F(DialogModelTest, EachViewMenuLeavesExactlyOneCheckMark) {
  OpenDialog& d = Load();
  struct Case {
    void (OpenDialog::*handler)();
    int view;
  };
  for (const Case& c : std::vector<Case>{{&OpenDialog::menuReport_Click, 3},
                                         {&OpenDialog::menuList_Click, 2},
                                         {&OpenDialog::menuSmallIcons_Click, 1},
                                         {&OpenDialog::menuIcons_Click, 0}}) {
    d.PropsImage.Picture = 3;
    (d.*c.handler)();
    EXPECT_EQ(d.ListView.View, c.view);
    const std::vector<bool> checks = {d.menuIcons.Checked, d.menuSmallIcons.Checked,
                                      d.menuList.Checked, d.menuReport.Checked};
    EXPECT_EQ(std::count(checks.begin(), checks.end(), true), 1);
    EXPECT_TRUE(checks[c.view]);
    EXPECT_EQ(d.PropsImage.Picture, 1);
  }
}

TEST_F(DialogModelTest, ViewsButtonPopsUpTheMenuBelowItselfForTheLeftButtonOnly) {
  OpenDialog& d = Load();
  d.PropsImage_MouseDown({2, 0, 5, 5});  // right button: pressed picture, no popup
  EXPECT_EQ(d.PropsImage.Picture, 3);
  EXPECT_TRUE(ui.popups.empty());

  ui.popup_choices = {2};  // "&List"
  d.PropsImage_MouseDown({1, 0, 5, 5});
  ASSERT_EQ(ui.popups.size(), 1u);
  EXPECT_EQ(ui.popups[0].below, &d.PropsImage);
  ASSERT_EQ(ui.popups[0].items.size(), 4u);
  EXPECT_EQ(ui.popups[0].items[0].caption, "&Icons");
  EXPECT_TRUE(ui.popups[0].items[0].checked);
  EXPECT_EQ(ui.popups[0].items[3].caption, "&Report");
  EXPECT_EQ(d.ListView.View, 2);
  EXPECT_TRUE(d.menuList.Checked);
  EXPECT_FALSE(d.menuPopup.Visible);

  ui.popup_choices = {std::nullopt};  // dismissed
  d.PropsImage_MouseDown({1, 0, 5, 5});
  EXPECT_EQ(d.ListView.View, 2);
  EXPECT_EQ(d.PropsImage.Picture, 3);  // stays pressed until the pointer moves
  d.PropsImage_MouseMove({0, 0, 5, 5});
  EXPECT_EQ(d.PropsImage.Picture, 2);
  ui.ExpectScriptUsed();
}

TEST_F(DialogModelTest, NormalizeImagesDerivesRestingAndDisabledPictures) {
  OpenDialog& d = Load();
  struct Case {
    std::vector<std::string> chain;
    int selected;
    bool listing;
    int up, create, del;
  };
  for (const Case& c : std::vector<Case>{{{"/"}, 0, false, 8, 13, 12},
                                         {{"/", "/a"}, 1, true, 5, 13, 9},
                                         {{}, -1, true, 8, 16, 9}}) {
    d.ImageCombo.Items = c.chain;
    d.ImageCombo.SelectedIndex = c.selected;
    Transport().LastListing.FileNames =
        c.listing ? std::vector<std::string>{"x"} : std::vector<std::string>{};
    d.ReloadImage.Picture = 2;
    d.PropsImage.Picture = 3;
    d.OpenFileFrame_MouseMove();
    EXPECT_EQ(d.ReloadImage.Picture, 1);
    EXPECT_EQ(d.UpOneLevelImage.Picture, c.up);
    EXPECT_EQ(d.UpOneLevelImage.Enabled, c.up == 5);
    EXPECT_EQ(d.CreateFolderImage.Picture, c.create);
    EXPECT_EQ(d.CreateFolderImage.Enabled, c.create == 13);
    EXPECT_EQ(d.DeleteImage.Picture, c.del);
    EXPECT_EQ(d.DeleteImage.Enabled, c.del == 9);
    EXPECT_EQ(d.PropsImage.Picture, 1);
  }
}

TEST_F(DialogModelTest, ToolButtonPressMoveOffMoveBackAndReleaseOutsideCancels) {
  OpenDialog& d = Load();
  HoldListing(d, {"a.doc"}, {100});
  d.NormalizeImages();
  ASSERT_TRUE(d.DeleteImage.Enabled);
  d.DeleteImage_MouseDown({1, 0, 3, 3});
  EXPECT_EQ(d.DeleteImage.Picture, 11);
  EXPECT_EQ(d.PressedButton, 3);
  d.DeleteImage_MouseMove({1, 0, 25, 3});  // off the image
  EXPECT_EQ(d.DeleteImage.Picture, 9);
  EXPECT_EQ(d.PressedButton, 3);
  d.DeleteImage_MouseMove({1, 0, 24, 24});  // the far corner is still on it
  EXPECT_EQ(d.DeleteImage.Picture, 11);
  d.DeleteImage_MouseUp({1, 0, 0, -1});  // released outside: no question
  EXPECT_EQ(d.PressedButton, 0);
  EXPECT_EQ(d.DeleteImage.Picture, 9);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DialogModelTest, ToolButtonsShowTheirOwnHoverAndPressedPictures) {
  OpenDialog& d = Load();
  d.ImageCombo.Items = {"/", "/a"};
  d.ImageCombo.SelectedIndex = 1;
  HoldListing(d, {"a.doc"}, {100});
  d.NormalizeImages();
  struct Case {
    ImageControl* image;
    void (OpenDialog::*down)(const MouseEvent&);
    void (OpenDialog::*move)(const MouseEvent&);
    int value, hover, pressed;
  };
  for (const Case& c :
       std::vector<Case>{{&d.ReloadImage, &OpenDialog::ReloadImage_MouseDown,
                          &OpenDialog::ReloadImage_MouseMove, 1, 2, 3},
                         {&d.UpOneLevelImage, &OpenDialog::UpOneLevelImage_MouseDown,
                          &OpenDialog::UpOneLevelImage_MouseMove, 2, 6, 7},
                         {&d.DeleteImage, &OpenDialog::DeleteImage_MouseDown,
                          &OpenDialog::DeleteImage_MouseMove, 3, 10, 11},
                         {&d.CreateFolderImage, &OpenDialog::CreateFolderImage_MouseDown,
                          &OpenDialog::CreateFolderImage_MouseMove, 4, 14, 15}}) {
    d.PressedButton = 0;
    (d.*c.move)({0, 0, 0, 0});
    EXPECT_EQ(c.image->Picture, c.hover) << c.value;
    (d.*c.down)({1, 0, 12, 12});
    EXPECT_EQ(c.image->Picture, c.pressed) << c.value;
    EXPECT_EQ(d.PressedButton, c.value);
    (d.*c.move)({1, 0, 12, 12});
    EXPECT_EQ(c.image->Picture, c.pressed) << c.value;
  }
}

TEST_F(DialogModelTest, UpOneLevelAtTheRootListsNothing) {
  OpenDialog& d = Load();
  d.UpOneLevelImage.Enabled = true;  // as if a view forwarded the events anyway
  d.UpOneLevelImage_MouseDown({1, 0, 1, 1});
  d.UpOneLevelImage_MouseUp({1, 0, 1, 1});
  EXPECT_EQ(d.ImageCombo.Items, std::vector<std::string>{"/"});
  EXPECT_EQ(d.UpOneLevelImage.Picture, 8);
  EXPECT_FALSE(d.UpOneLevelImage.Enabled);
  EXPECT_EQ(d.PressedButton, 0);
  EXPECT_TRUE(ui.pointer.empty());
}

TEST_F(DialogModelTest, DeleteWithoutSelectionOrDeclinedSendsNothing) {
  OpenDialog& d = Load();
  HoldListing(d, {"a.doc"}, {100});
  d.DeleteImage.Enabled = true;
  d.ListView.SelectedIndex = -1;
  d.DeleteImage_MouseDown({1, 0, 1, 1});
  d.DeleteImage_MouseUp({1, 0, 1, 1});
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(d.PressedButton, 0);

  d.ListView.SelectedIndex = 0;
  ui.answers = {MessageAnswer::No};
  d.DeleteImage_MouseDown({1, 0, 1, 1});
  d.DeleteImage_MouseUp({1, 0, 1, 1});
  EXPECT_EQ(
      ui.messages,
      (std::vector<Shown>{{"Delete \"a.doc\" from Tavrel server?", kDestructiveQuestion, ""}}));
  EXPECT_TRUE(ui.pointer.empty());
  EXPECT_EQ(d.DeleteImage.Picture, 9);
  EXPECT_EQ(d.PressedButton, 0);
  ui.ExpectScriptUsed();
}

TEST_F(DialogModelTest, CreateFolderAsksAgainForAListedNameAndSendsNothingForBlanks) {
  OpenDialog& d = Load();
  HoldListing(d, {"Reports", "plan.doc"}, {1, 100});
  ui.inputs = {"  plan.doc ", "Reports", "   ", std::nullopt};
  d.CreateFolderImage_MouseDown({1, 0, 1, 1});
  d.CreateFolderImage_MouseUp({1, 0, 1, 1});  // plan.doc, Reports refused; blanks end it
  EXPECT_EQ(ui.messages, (std::vector<Shown>{{"Folders already exists!", 48, ""},
                                             {"Folders already exists!", 48, ""}}));
  // Asked again, the box starts from what the user typed.
  EXPECT_EQ(ui.input_prompts, (std::vector<std::string>{"Folder Name: |Create Folder",
                                                        "Folder Name: |Create Folder|  plan.doc ",
                                                        "Folder Name: |Create Folder|Reports"}));
  d.CreateFolderImage_MouseDown({1, 0, 1, 1});
  d.CreateFolderImage_MouseUp({1, 0, 1, 1});  // cancelled
  EXPECT_TRUE(ui.pointer.empty());            // nothing was sent
  EXPECT_EQ(d.CreateFolderImage.Picture, 13);
  EXPECT_EQ(d.PressedButton, 0);
  ui.ExpectScriptUsed();
}

TEST_F(DialogModelTest, ItemClickPutsTheNameIntoTheFileNameBox) {
  OpenDialog& d = Load();
  HoldListing(d, {"Reports", "plan.doc"}, {1, 100});
  d.ListView_ItemClick(0);
  EXPECT_EQ(d.FilenameText.Text, "Reports");
  d.ListView_ItemClick(1);
  EXPECT_EQ(d.FilenameText.Text, "plan.doc");
  EXPECT_EQ(d.ListView.SelectedIndex, 1);
}

struct CommandCase {
  std::string caption;
  std::string typed;
  std::vector<MessageAnswer> answers;
  std::vector<Shown> messages;
  std::vector<std::string> calls;
  std::string curDocName;
};

TEST_F(DialogModelTest, OpenSaveCommandChecksTheNameAgainstTheListing) {
  const std::string kTitle = "Norvane Files";
  const Shown empty{"Filename is EMPTY,\r\nplease retry.", 48, kTitle};
  for (const CommandCase& c : std::vector<CommandCase>{
           {"Open", "", {}, {empty}, {}, "unchanged"},
           {"Save", "    ", {}, {empty}, {}, "unchanged"},
           {"Open", "  plan   2005 ", {}, {}, {"OpenWordFile"}, "plan 2005"},
           {"Open",
            "Plan 2005",
            {},
            {{"File \"Plan 2005\" does not exist in the current FOLDER.", 48, kTitle}},
            {},
            "unchanged"},
           {"Save", "Plan 2005", {}, {}, {"SaveWordFile"}, "Plan 2005.rtf"},
           {"Save",
            "plan 2005",
            {MessageAnswer::No},
            {{"Overwrite \"plan 2005\" on Tavrel server?", kDestructiveQuestion, ""}},
            {},
            "unchanged"},
           {"Save",
            "plan 2005",
            {MessageAnswer::Yes},
            {{"Overwrite \"plan 2005\" on Tavrel server?", kDestructiveQuestion, ""}},
            {"SaveWordFile"},
            "plan 2005"},
           {"Other", "plan 2005", {}, {}, {}, "plan 2005"},
       }) {
    SCOPED_TRACE(c.caption + " '" + c.typed + "'");
    OpenDialog& d = Load();
    RecordRoutines(d);
    HoldListing(d, {"plan 2005"}, {100});
    Session().CurDocType = 100;
    Session().CurDocName = "unchanged";
    calls.clear();
    ui.messages.clear();
    ui.answers.assign(c.answers.begin(), c.answers.end());
    d.OpenButton.Caption = c.caption;
    d.FilenameText.Text = c.typed;
    d.OpenButton_Click();
    EXPECT_EQ(ui.messages, c.messages);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(Session().CurDocName, c.curDocName);
    ui.ExpectScriptUsed();
  }
}

TEST_F(DialogModelTest, ANewNameSavedWithoutExtensionGetsTheTypesUsualOne) {
  struct Case {
    std::string caption;
    DocTypeCode type;
    std::string typed, saved;
  };
  for (const Case& c : std::vector<Case>{
           {"Save", 100, "Budget", "Budget.rtf"},
           {"Save", 200, "Budget", "Budget.xml"},
           {"Save", 300, " Huge  deck ", "Huge deck.ppt"},
           {"Save", 400, "Budget", "Budget"},
           {"Save", 100, "Budget.RTF", "Budget.RTF"},
           {"Save", 200, "notes.txt", "notes.txt"},
           {"Save", 100, "Plan v2.0 final", "Plan v2.0 final.rtf"},
           {"Save", 100, ".profile", ".profile.rtf"},
           {"Save", 100, "..", ".."},                // no file name: left for the save to refuse
           {"Save", 100, "plan 2005", "plan 2005"},  // listed: replaced as it is named
           {"Save", 100, "Reports", "Reports"},      // a listed folder is entered
           {"Open", 100, "plan 2005", "plan 2005"},
       }) {
    SCOPED_TRACE(c.caption + " " + std::to_string(c.type) + " '" + c.typed + "'");
    OpenDialog& d = Load();
    RecordRoutines(d);
    HoldListing(d, {"plan 2005", "Reports"}, {100, 1});
    Session().CurDocType = c.type;
    Session().CurDocName = "";
    calls.clear();
    if (c.saved == "plan 2005" && c.caption == "Save") ui.answers = {MessageAnswer::Yes};
    d.OpenButton.Caption = c.caption;
    d.FilenameText.Text = c.typed;
    d.OpenButton_Click();
    if (c.saved == "Reports") {
      EXPECT_EQ(d.ImageCombo.SelectedText(), "/Reports");
      continue;
    }
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(Session().CurDocName, c.saved);
    if (c.caption == "Save") {
      EXPECT_EQ(d.FilenameText.Text, c.saved);
    }
    ui.ExpectScriptUsed();
    ResetContext();
    SetUserInterface(&ui);
  }
}

TEST_F(DialogModelTest, TheOutcomeTellsDoneFailedAndCancelled) {
  struct Case {
    std::string name;
    std::function<bool(const ExchangeContext&)> routine;
    DialogOutcome outcome;
    bool loaded;
  };
  for (const Case& c : std::vector<Case>{
           {"closes quietly", [](const ExchangeContext&) { return true; }, DialogOutcome::kDone,
            false},
           {"warns, then closes",
            [](const ExchangeContext&) {
              UI().MessageBox("The document could not be opened: gone.", kExclamation);
              return true;
            },
            DialogOutcome::kFailed, false},
           {"warns, stays open",
            [](const ExchangeContext&) {
              UI().MessageBoxWithDetails("LibreOffice closed its connection.", kExclamation,
                                         "bridge.cxx:1048");
              return false;
            },
            DialogOutcome::kFailed, true},
           {"asks only, stays open",
            [](const ExchangeContext&) {
              UI().MessageBox("Replace?", kYesNo);
              return false;
            },
            DialogOutcome::kNone, true},
           {"throws", [](const ExchangeContext&) -> bool { throw std::runtime_error("refused"); },
            DialogOutcome::kFailed, true},
       }) {
    SCOPED_TRACE(c.name);
    OpenDialog& d = Load();
    HoldListing(d, {"doc"}, {100});
    d.Routines.OpenWordFile = c.routine;
    d.OpenButton.Caption = "Open";
    d.FilenameText.Text = "doc";
    ui.answers = {MessageAnswer::No};
    d.OpenButton_Click();
    ui.answers.clear();
    EXPECT_EQ(d.Outcome, c.outcome);
    EXPECT_EQ(d.IsLoaded(), c.loaded);
    EXPECT_EQ(&UI(), &ui) << "the interface is put back";
    ResetContext();
    SetUserInterface(&ui);
  }
  OpenDialog& d = Load();
  d.Cancel_Click();
  EXPECT_EQ(d.Outcome, DialogOutcome::kCancelled);
}

TEST_F(DialogModelTest, SaveDispatchFollowsTheDeclaredTypeAndOpenTheListedType) {
  OpenDialog& d = Load();
  RecordRoutines(d);
  struct Case {
    std::string caption;
    DocTypeCode curDocType, listedType;
    std::string routine, curFileType;
  };
  for (const Case& c : std::vector<Case>{
           {"Save", 100, 200, "SaveWordFile", "200"},
           {"Save", 200, 100, "SaveExcelFile", "100"},
           {"Save", 300, 100, "SavePPTFile", "100"},
           {"Save", 400, 100, "SaveAcrobatFile", "100"},
           {"Save", 0, 100, "SaveWordFile", "100"},
           {"Save", 7, 100, "SaveWordFile", "100"},
           {"Open", 100, 200, "OpenExcelFile", "200"},
           {"Open", 0, 300, "OpenPPTFile", "300"},
           {"Open", 200, 400, "OpenAcrobatFile", "400"},
           {"Open", 200, 100, "OpenWordFile", "100"},
           {"Open", 200, 0, "OpenWordFile", "0"},
           {"Open", 200, 999, "OpenWordFile", "999"},
       }) {
    HoldListing(d, {"doc"}, {c.listedType});
    d.ImageCombo.Items = {"/", "/docs"};
    d.ImageCombo.SelectedIndex = 1;
    Session().CurDocType = c.curDocType;
    calls.clear();
    ui.answers = {MessageAnswer::Yes};  // the overwrite question in Save mode
    d.OpenButton.Caption = c.caption;
    d.FilenameText.Text = "doc";
    d.OpenButton_Click();
    EXPECT_EQ(calls, std::vector<std::string>{c.routine}) << c.caption << c.curDocType;
    EXPECT_EQ(Session().CurFileType, c.curFileType);
    EXPECT_EQ(Session().CurServerDir, "/docs");
    EXPECT_TRUE(d.IsLoaded());  // the command itself never closes the dialog
    ui.answers.clear();
  }
}

TEST_F(DialogModelTest, ANewNameInSaveModeGetsTypeZeroAndTheRootWhenNoFolderIsSelected) {
  OpenDialog& d = Load();
  RecordRoutines(d);
  HoldListing(d, {"other"}, {100});
  d.ImageCombo.SelectedIndex = -1;
  Session().CurDocType = 200;
  d.OpenButton.Caption = "Save";
  d.FilenameText.Text = "new book";
  d.OpenButton_Click();
  EXPECT_EQ(calls, std::vector<std::string>{"SaveExcelFile"});
  EXPECT_EQ(Session().CurFileType, "0");
  EXPECT_EQ(Session().CurServerDir, "/");
  EXPECT_EQ(Session().CurDocName, "new book.xml");
}

TEST_F(DialogModelTest, AFailingRoutineBecomesAMessageNotAnException) {
  OpenDialog& d = Load();
  HoldListing(d, {"doc"}, {100});
  d.Routines.OpenWordFile = [](const ExchangeContext&) -> bool {
    throw std::runtime_error("The word processor refused.");
  };
  d.OpenButton.Caption = "Open";
  d.FilenameText.Text = "doc";
  const int changesBefore = ui.changes;
  EXPECT_NO_THROW(d.OpenButton_Click());
  EXPECT_EQ(ui.messages, (std::vector<Shown>{{"The word processor refused.", 48, ""}}));
  EXPECT_GT(ui.changes, changesBefore);
}

}  // namespace
}  // namespace norvane::testing
