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

// Fixture for the dialog without a server: each test loads a fresh dialog, and the helpers below
// either fill the transport's last listing directly or swap the document routines for recorders,
// so no request ever reaches a network.
class DialogModelTest : public DialogTest {
 protected:
  OpenDialog& Load() { return LoadDialog(); }
  // A listing as the listing parser would leave it, shown in the list.
  void HoldListing(OpenDialog& d, const std::vector<std::string>& names,
                   const std::vector<DocTypeCode>& types) {
    // The three listing vectors are parallel, so FileAccess is sized to the names with 0 for each
    // entry; FileTypes must be passed with the same length as names.
    Transport().last_listing.FileNames = names;
    Transport().last_listing.FileTypes = types;
    Transport().last_listing.FileAccess.assign(names.size(), 0);
    // The list view is rebuilt from the names alone, each item taking its name as text, so what is
    // shown matches the listing index for index.
    d.ListView.items.clear();
    for (const std::string& n : names) d.ListView.items.push_back({n, 1, 1, 0, ""});
    // The first entry starts selected whenever any names are given, and -1 is used for an empty
    // list; tests that need no selection set -1 themselves afterwards.
    d.ListView.selected_index = names.empty() ? -1 : 0;
  }
  // Records which document routine ran.
  void RecordRoutines(OpenDialog& d) {
    // rec makes one routine per name that appends the name to calls_ and returns false; as the
    // outcome test shows, false leaves the dialog loaded, so a recorded test can go on using the
    // same dialog.
    auto rec = [this](const char* name) {
      return [this, name](const ExchangeContext&) {
        calls_.push_back(name);
        return false;
      };
    };
    // The braced list fills the routines in order, so the names must follow the member order of
    // d.routines; a swapped pair would make the dispatch tests report the wrong routine.
    d.routines = {rec("SaveWordFile"),    rec("OpenWordFile"),   rec("SaveExcelFile"),
                  rec("OpenExcelFile"),   rec("SavePPTFile"),    rec("OpenPPTFile"),
                  rec("SaveAcrobatFile"), rec("OpenAcrobatFile")};
  }
  // Names of the routines that ran, in call order; loop tests clear it before each case because
  // the fixture lives across all cases.
  std::vector<std::string> calls_;
};

TEST_F(DialogModelTest, StartUpWithoutHistoryShowsTheConnectionPage) {
  OpenDialog& d = Load();
  EXPECT_TRUE(d.IsLoaded());
  EXPECT_TRUE(d.ConnectionFrame.visible);
  EXPECT_FALSE(d.OpenFileFrame.visible);
  // Tab 2 is the Connection page and tab 1 the File page; the strip stays disabled until
  // RedrawTabStrip(true) runs after a login.
  EXPECT_EQ(d.TabStrip.selected_tab, 2);
  EXPECT_FALSE(d.TabStrip.enabled);
  EXPECT_EQ(d.UrlDomainCombo.text, "Tavrel server name");
  EXPECT_TRUE(d.UrlDomainCombo.items.empty());
  // The folder chain starts as the root alone, with the root selected.
  EXPECT_EQ(d.ImageCombo.items, std::vector<std::string>{"/"});
  EXPECT_EQ(d.ImageCombo.selected_index, 0);
  // Picture 8 is the disabled Up-one-level picture; at the root there is nowhere to go up to.
  EXPECT_EQ(d.UpOneLevelImage.picture, 8);
  EXPECT_FALSE(d.UpOneLevelImage.enabled);
  EXPECT_FALSE(d.menuPopup.visible);
  EXPECT_TRUE(d.menuIcons.checked);
  EXPECT_EQ(d.ListView.arrange, 2);
  // Each work folder is the program's folder under the install folder followed by "/work/", always
  // with the trailing slash.
  EXPECT_EQ(d.WORDWORKDIR, (install_ / "quenta").string() + "/work/");
  EXPECT_EQ(d.XLWORKDIR, (install_ / "ledra").string() + "/work/");
  EXPECT_EQ(d.PPTWORKDIR, (install_ / "vistan").string() + "/work/");
  EXPECT_TRUE(ui_.pointer.empty());  // nothing was listed
  EXPECT_TRUE(ui_.messages.empty());
}

// With NORVANE_SETTINGS unset the work folders move under XDG_DATA_HOME/norvane/<program>/work/
// and are created by the load itself.
TEST_F(DialogModelTest, WithoutASettingsFileTheWorkFoldersAreMadePrivate) {
  ::unsetenv("NORVANE_SETTINGS");
  ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  OpenDialog& d = Load();
  ::unsetenv("XDG_DATA_HOME");
  const std::filesystem::path base = root_ / "data" / "norvane";
  EXPECT_EQ(d.WORDWORKDIR, (base / "quenta" / "work").string() + "/");
  EXPECT_EQ(d.PPTWORKDIR, (base / "vistan" / "work").string() + "/");
  for (const char* program : {"quenta", "ledra", "vistan"}) {
    struct stat st {};
    ASSERT_EQ(::stat((base / program / "work").c_str(), &st), 0) << program;
    // Only the permission bits are compared: 0700 means owner read, write and execute, with
    // nothing for group or others.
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
  // Status 1 pushes true and 0 pushes false onto the pointer record; 2 and 3 leave that record
  // alone but move cursor_count by -1 and +1; 4 and -1 return false and change nothing.
  for (const Case& c : std::vector<Case>{{0, true, {false}, 0},
                                         {1, true, {true}, 0},
                                         {2, true, {}, -1},
                                         {3, true, {}, 1},
                                         {4, false, {}, 0},
                                         {-1, false, {}, 0}}) {
    // Both records are reset before every row so each status is checked alone rather than
    // accumulating with the rows before it.
    ui_.pointer.clear();
    ui_.cursor_count = 0;
    EXPECT_EQ(d.SetMouseCursor(c.status), c.result) << c.status;
    EXPECT_EQ(ui_.pointer, c.pointer) << c.status;
    EXPECT_EQ(ui_.cursor_count, c.cursor) << c.status;
  }
}

TEST_F(DialogModelTest, PagesSwitchOnlyThroughRedrawTabStripAndBackThroughTheTab) {
  OpenDialog& d = Load();
  d.RedrawTabStrip(false);
  EXPECT_TRUE(d.ConnectionFrame.visible);
  EXPECT_FALSE(d.TabStrip.enabled);

  d.RedrawTabStrip(true);
  EXPECT_EQ(d.TabStrip.selected_tab, 1);
  EXPECT_FALSE(d.ConnectionFrame.visible);
  EXPECT_TRUE(d.OpenFileFrame.visible);
  EXPECT_TRUE(d.TabStrip.enabled);
  // RedrawTabStrip(false) only ever keeps the page that is showing; it never switches back to
  // Connection.
  d.RedrawTabStrip(false);  // changes nothing on the File page either
  EXPECT_TRUE(d.OpenFileFrame.visible);

  d.ImageCombo.items = {"/", "/a", "/a/b"};
  d.ImageCombo.selected_index = 2;
  // Selecting the File tab by hand leaves the three-entry chain as it was.
  d.SelectTab(1);  // selecting File by hand does nothing
  EXPECT_EQ(d.ImageCombo.items.size(), 3u);
  // Going back to Connection resets the chain to the root alone, with index 0, and disables the
  // strip again.
  d.SelectTab(2);
  EXPECT_EQ(d.ImageCombo.items, std::vector<std::string>{"/"});
  EXPECT_EQ(d.ImageCombo.selected_index, 0);
  EXPECT_TRUE(d.ConnectionFrame.visible);
  EXPECT_FALSE(d.OpenFileFrame.visible);
  EXPECT_FALSE(d.TabStrip.enabled);
}

TEST_F(DialogModelTest, CancelEmptiesTheDocumentNameAndClosesOnce) {
  OpenDialog& d = Load();
  Session().CurDocName = "report.doc";
  d.Cancel_Click();
  EXPECT_EQ(Session().CurDocName, "");
  EXPECT_FALSE(d.IsLoaded());
  EXPECT_EQ(ui_.closed, 1);
  // The closed counter stays at 1: unloading a dialog that Cancel already closed does not close it
  // a second time.
  d.Unload();
  EXPECT_EQ(ui_.closed, 1);
  EXPECT_FALSE(std::filesystem::exists(HistoryPath()));  // no entry: nothing written
}

// The help page lives under the install folder at docs/running.html and is handed to the interface
// to open.
TEST_F(DialogModelTest, HelpOpensTheInstalledGuide) {
  Load().Help();
  EXPECT_EQ(ui_.opened, std::vector<std::string>{(install_ / "docs/running.html").string()});
}

TEST_F(DialogModelTest, WithoutABrowserHelpSaysWhereThePageIs) {
  ui_.desktop_opens = false;
  Load().HelpButton_Click();
  const std::string page = (install_ / "docs/running.html").string();
  // The page is still offered to the desktop first; only after that fails does the message give
  // its full path after a CRLF.
  EXPECT_EQ(ui_.opened, std::vector<std::string>{page});
  EXPECT_EQ(ui_.messages,
            (std::vector<Shown>{
                {"No program could be started to show the help page. It is at:\r\n" + page, 48}}));
}

// A restored entry with an empty password fills the page but sends no login request.
TEST_F(DialogModelTest, ARestoredEntryWithoutPasswordSendsNoLoginAndWaitsForThePassword) {
  WriteHistory({{"docs.example", "ann", ""}});
  OpenDialog& d = Load();
  EXPECT_TRUE(d.ConnectionFrame.visible);
  EXPECT_FALSE(d.OpenFileFrame.visible);
  EXPECT_EQ(d.UrlDomainCombo.text, "docs.example");
  EXPECT_EQ(d.UsernameText.text, "ann");
  // active_request counts the requests to give focus to active_control; here the password box is
  // the one asked for.
  EXPECT_EQ(d.active_control, &d.PasswordText);
  EXPECT_GT(d.active_request, 0);
  EXPECT_TRUE(ui_.pointer.empty()) << "no request was made";
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(DialogModelTest, LoginRefusesEmptyValuesAfterTrimming) {
  struct Case {
    std::string domain, user;
  };
  // Rows: a user of only spaces, a domain of a space and a tab, and both empty; each trims to an
  // empty value and is refused.
  for (const Case& c : std::vector<Case>{{"server", "   "}, {" \t", "ann"}, {"", ""}}) {
    OpenDialog& d = Load();
    ui_.messages.clear();
    d.UrlDomainCombo.text = c.domain;
    d.UsernameText.text = c.user;
    d.PasswordText.text = "  pw  ";
    d.LogInButton_Click();
    EXPECT_EQ(ui_.messages, (std::vector<Shown>{{"Values are empty!!!", 0, ""}}));
    // The trimmed values are written back into the boxes before the emptiness check stops the
    // login.
    EXPECT_EQ(d.UsernameText.text, TrimAll(c.user));
    EXPECT_EQ(d.UrlDomainCombo.text, TrimAll(c.domain));
    EXPECT_EQ(d.PasswordText.text, "  pw  ");  // never trimmed
    EXPECT_EQ(d.ConnectionText.text, "");
    EXPECT_TRUE(ui_.pointer.empty());  // no request was sent
    EXPECT_TRUE(d.ConnectionFrame.visible);
  }
}

// History entries live in three parallel vectors, one index per entry.
TEST_F(DialogModelTest, ChoosingAHistoryEntryFillsThePageWithoutLoggingIn) {
  Dialogs().history.HistDomains = {"alpha.example", "beta.example"};
  Dialogs().history.HistUsers = {"ann", "bob"};
  Dialogs().history.HistPasswords = {"", "pw"};
  OpenDialog& d = Load();
  // list_index 1 picks the second entry: domain, user and password are copied, and SavePwdCheck
  // follows whether that password is non-empty ("pw" gives 1, "" gives 0).
  d.UrlDomainCombo.list_index = 1;
  d.UrlDomainCombo_Click();
  EXPECT_EQ(d.UrlDomainCombo.text, "beta.example");
  EXPECT_EQ(d.ConnectionText.text, "beta.example");
  EXPECT_EQ(d.UsernameText.text, "bob");
  EXPECT_EQ(d.PasswordText.text, "pw");
  EXPECT_EQ(d.SavePwdCheck.value, 1);
  d.UrlDomainCombo.list_index = 0;
  d.UrlDomainCombo_Click();
  EXPECT_EQ(d.PasswordText.text, "");
  EXPECT_EQ(d.SavePwdCheck.value, 0);
  // Index -1 stands for typed text, which is kept as typed.
  d.UrlDomainCombo.list_index = -1;
  d.UrlDomainCombo.text = "typed";
  d.UrlDomainCombo_Click();
  EXPECT_EQ(d.UrlDomainCombo.text, "typed");
  // Choosing an entry never logs in, so no busy pointer was recorded.
  EXPECT_TRUE(ui_.pointer.empty());
}

TEST_F(DialogModelTest, LeavingTheDomainComboKeepsTheDomainPart) {
  // Fourteen spaces separate the domain from the user in the history combo's items.
  const std::string sep(14, ' ');
  struct Case {
    std::string connection, text, expected;
  };
  // With connection text set, only the part before the first 14-space run is kept; with empty
  // connection text the text stays whole; 13 spaces are no separator; a leading separator leaves
  // an empty domain.
  for (const Case& c :
       std::vector<Case>{{"x", "alpha.example" + sep + "ann", "alpha.example"},
                         {"", "alpha.example" + sep + "ann", "alpha.example" + sep + "ann"},
                         {"x", "alpha.example" + std::string(13, ' ') + "ann",
                          "alpha.example" + std::string(13, ' ') + "ann"},
                         {"x", "a" + sep + "b" + sep + "c", "a"},
                         {"x", "", ""},
                         {"x", sep + "ann", ""}}) {
    OpenDialog& d = Load();
    d.ConnectionText.text = c.connection;
    d.UrlDomainCombo.text = c.text;
    d.UrlDomainCombo_LostFocus();
    EXPECT_EQ(d.UrlDomainCombo.text, c.expected) << c.text;
  }
}

TEST_F(DialogModelTest, EachViewMenuLeavesExactlyOneCheckMark) {
  OpenDialog& d = Load();
  struct Case {
    void (OpenDialog::*handler)();
    int view;
  };
  // View indices: 3 Report, 2 List, 1 Small icons, 0 Icons; the checks vector below is in that
  // index order, so checks[c.view] is the menu just chosen.
  for (const Case& c : std::vector<Case>{{&OpenDialog::menuReport_Click, 3},
                                         {&OpenDialog::menuList_Click, 2},
                                         {&OpenDialog::menuSmallIcons_Click, 1},
                                         {&OpenDialog::menuIcons_Click, 0}}) {
    // The pressed picture is set first to show that each menu handler puts the Views button back
    // to its resting picture 1.
    d.PropsImage.picture = 3;
    (d.*c.handler)();
    EXPECT_EQ(d.ListView.view, c.view);
    const std::vector<bool> checks = {d.menuIcons.checked, d.menuSmallIcons.checked,
                                      d.menuList.checked, d.menuReport.checked};
    EXPECT_EQ(std::count(checks.begin(), checks.end(), true), 1);
    EXPECT_TRUE(checks[c.view]);
    EXPECT_EQ(d.PropsImage.picture, 1);
  }
}

TEST_F(DialogModelTest, ViewsButtonPopsUpTheMenuBelowItselfForTheLeftButtonOnly) {
  OpenDialog& d = Load();
  // The right button only shows the pressed picture 3; the menu pops up for the left button alone.
  d.PropsImage_MouseDown({2, 0, 5, 5});  // right button: pressed picture, no popup
  EXPECT_EQ(d.PropsImage.picture, 3);
  EXPECT_TRUE(ui_.popups.empty());

  // popup_choices scripts the popup's answer; index 2 is the third of the four items.
  ui_.popup_choices = {2};  // "&List"
  d.PropsImage_MouseDown({1, 0, 5, 5});
  ASSERT_EQ(ui_.popups.size(), 1u);
  EXPECT_EQ(ui_.popups[0].below, &d.PropsImage);
  ASSERT_EQ(ui_.popups[0].items.size(), 4u);
  EXPECT_EQ(ui_.popups[0].items[0].caption, "&Icons");
  EXPECT_TRUE(ui_.popups[0].items[0].checked);
  EXPECT_EQ(ui_.popups[0].items[3].caption, "&Report");
  EXPECT_EQ(d.ListView.view, 2);
  EXPECT_TRUE(d.menuList.checked);
  EXPECT_FALSE(d.menuPopup.visible);

  // A dismissed popup leaves the view unchanged and the button pressed until the next move.
  ui_.popup_choices = {std::nullopt};  // dismissed
  d.PropsImage_MouseDown({1, 0, 5, 5});
  EXPECT_EQ(d.ListView.view, 2);
  EXPECT_EQ(d.PropsImage.picture, 3);  // stays pressed until the pointer moves
  d.PropsImage_MouseMove({0, 0, 5, 5});
  EXPECT_EQ(d.PropsImage.picture, 2);
  // Every scripted choice and answer must have been consumed by the dialog.
  ui_.ExpectScriptUsed();
}

TEST_F(DialogModelTest, NormalizeImagesDerivesRestingAndDisabledPictures) {
  OpenDialog& d = Load();
  struct Case {
    std::vector<std::string> chain;
    int selected;
    bool listing;
    int up, create, del;
  };
  // Root only with no listing gives Up 8, Create 13, Delete 12; a subfolder with a listing gives
  // Up 5, Create 13, Delete 9; an empty chain gives Create 16; each button is enabled exactly when
  // it shows its resting picture 5, 13 or 9.
  for (const Case& c : std::vector<Case>{{{"/"}, 0, false, 8, 13, 12},
                                         {{"/", "/a"}, 1, true, 5, 13, 9},
                                         {{}, -1, true, 8, 16, 9}}) {
    d.ImageCombo.items = c.chain;
    d.ImageCombo.selected_index = c.selected;
    Transport().last_listing.FileNames =
        c.listing ? std::vector<std::string>{"x"} : std::vector<std::string>{};
    d.ReloadImage.picture = 2;
    d.PropsImage.picture = 3;
    // Moving over the frame normalises every tool button, so Reload and Views return to picture 1
    // as well.
    d.OpenFileFrame_MouseMove();
    EXPECT_EQ(d.ReloadImage.picture, 1);
    EXPECT_EQ(d.UpOneLevelImage.picture, c.up);
    EXPECT_EQ(d.UpOneLevelImage.enabled, c.up == 5);
    EXPECT_EQ(d.CreateFolderImage.picture, c.create);
    EXPECT_EQ(d.CreateFolderImage.enabled, c.create == 13);
    EXPECT_EQ(d.DeleteImage.picture, c.del);
    EXPECT_EQ(d.DeleteImage.enabled, c.del == 9);
    EXPECT_EQ(d.PropsImage.picture, 1);
  }
}

TEST_F(DialogModelTest, ToolButtonPressMoveOffMoveBackAndReleaseOutsideCancels) {
  OpenDialog& d = Load();
  HoldListing(d, {"a.doc"}, {100});
  d.NormalizeImages();
  ASSERT_TRUE(d.DeleteImage.enabled);
  // Pressing Delete shows its pressed picture 11 and records button 3 as the one held.
  d.DeleteImage_MouseDown({1, 0, 3, 3});
  EXPECT_EQ(d.DeleteImage.picture, 11);
  EXPECT_EQ(d.PressedButton, 3);
  // x = 25 counts as off the image while 24 still counts as on it, so the held button's picture
  // follows the pointer in and out.
  d.DeleteImage_MouseMove({1, 0, 25, 3});  // off the image
  EXPECT_EQ(d.DeleteImage.picture, 9);
  EXPECT_EQ(d.PressedButton, 3);
  d.DeleteImage_MouseMove({1, 0, 24, 24});  // the far corner is still on it
  EXPECT_EQ(d.DeleteImage.picture, 11);
  // A release off the image clears PressedButton and restores the resting picture without asking
  // the delete question.
  d.DeleteImage_MouseUp({1, 0, 0, -1});  // released outside: no question
  EXPECT_EQ(d.PressedButton, 0);
  EXPECT_EQ(d.DeleteImage.picture, 9);
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(DialogModelTest, ToolButtonsShowTheirOwnHoverAndPressedPictures) {
  OpenDialog& d = Load();
  d.ImageCombo.items = {"/", "/a"};
  d.ImageCombo.selected_index = 1;
  HoldListing(d, {"a.doc"}, {100});
  d.NormalizeImages();
  struct Case {
    ImageControl* image;
    void (OpenDialog::*down)(const MouseEvent&);
    void (OpenDialog::*move)(const MouseEvent&);
    int value, hover, pressed;
  };
  // Held values: 1 Reload, 2 Up, 3 Delete, 4 Create; their hover and pressed pictures are 2/3,
  // 6/7, 10/11 and 14/15.
  for (const Case& c :
       std::vector<Case>{{&d.ReloadImage, &OpenDialog::ReloadImage_MouseDown,
                          &OpenDialog::ReloadImage_MouseMove, 1, 2, 3},
                         {&d.UpOneLevelImage, &OpenDialog::UpOneLevelImage_MouseDown,
                          &OpenDialog::UpOneLevelImage_MouseMove, 2, 6, 7},
                         {&d.DeleteImage, &OpenDialog::DeleteImage_MouseDown,
                          &OpenDialog::DeleteImage_MouseMove, 3, 10, 11},
                         {&d.CreateFolderImage, &OpenDialog::CreateFolderImage_MouseDown,
                          &OpenDialog::CreateFolderImage_MouseMove, 4, 14, 15}}) {
    // Cleared so the first move, with no button down, shows the hover picture rather than a
    // pressed one.
    d.PressedButton = 0;
    (d.*c.move)({0, 0, 0, 0});
    EXPECT_EQ(c.image->picture, c.hover) << c.value;
    (d.*c.down)({1, 0, 12, 12});
    EXPECT_EQ(c.image->picture, c.pressed) << c.value;
    EXPECT_EQ(d.PressedButton, c.value);
    (d.*c.move)({1, 0, 12, 12});
    EXPECT_EQ(c.image->picture, c.pressed) << c.value;
  }
}

TEST_F(DialogModelTest, UpOneLevelAtTheRootListsNothing) {
  OpenDialog& d = Load();
  // Even with the button enabled, releasing it at the root keeps the chain, disables the button
  // and sends no listing.
  d.UpOneLevelImage.enabled = true;  // as if a view forwarded the events anyway
  d.UpOneLevelImage_MouseDown({1, 0, 1, 1});
  d.UpOneLevelImage_MouseUp({1, 0, 1, 1});
  EXPECT_EQ(d.ImageCombo.items, std::vector<std::string>{"/"});
  EXPECT_EQ(d.UpOneLevelImage.picture, 8);
  EXPECT_FALSE(d.UpOneLevelImage.enabled);
  EXPECT_EQ(d.PressedButton, 0);
  EXPECT_TRUE(ui_.pointer.empty());
}

TEST_F(DialogModelTest, DeleteWithoutSelectionOrDeclinedSendsNothing) {
  OpenDialog& d = Load();
  HoldListing(d, {"a.doc"}, {100});
  d.DeleteImage.enabled = true;
  // Without a selection the release asks nothing and only clears the held button.
  d.ListView.selected_index = -1;
  d.DeleteImage_MouseDown({1, 0, 1, 1});
  d.DeleteImage_MouseUp({1, 0, 1, 1});
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(d.PressedButton, 0);

  d.ListView.selected_index = 0;
  // A scripted No ends the delete after the question: no request, resting picture 9, no button
  // held.
  ui_.answers = {MessageAnswer::kNo};
  d.DeleteImage_MouseDown({1, 0, 1, 1});
  d.DeleteImage_MouseUp({1, 0, 1, 1});
  EXPECT_EQ(
      ui_.messages,
      (std::vector<Shown>{{"Delete \"a.doc\" from Tavrel server?", kDestructiveQuestion, ""}}));
  EXPECT_TRUE(ui_.pointer.empty());
  EXPECT_EQ(d.DeleteImage.picture, 9);
  EXPECT_EQ(d.PressedButton, 0);
  ui_.ExpectScriptUsed();
}

TEST_F(DialogModelTest, CreateFolderAsksAgainForAListedNameAndSendsNothingForBlanks) {
  OpenDialog& d = Load();
  HoldListing(d, {"Reports", "plan.doc"}, {1, 100});
  // "  plan.doc " trims to a listed name and "Reports" is a listed folder, so both are refused; "
  // " ends the first click without sending; the nullopt cancels the second click.
  ui_.inputs = {"  plan.doc ", "Reports", "   ", std::nullopt};
  d.CreateFolderImage_MouseDown({1, 0, 1, 1});
  d.CreateFolderImage_MouseUp({1, 0, 1, 1});  // plan.doc, Reports refused; blanks end it
  EXPECT_EQ(ui_.messages, (std::vector<Shown>{{"Folders already exists!", 48, ""},
                                              {"Folders already exists!", 48, ""}}));
  // Asked again, the box starts from what the user typed.
  EXPECT_EQ(ui_.input_prompts, (std::vector<std::string>{"Folder Name: |Create Folder",
                                                         "Folder Name: |Create Folder|  plan.doc ",
                                                         "Folder Name: |Create Folder|Reports"}));
  // The second click draws the cancelled answer left in the script.
  d.CreateFolderImage_MouseDown({1, 0, 1, 1});
  d.CreateFolderImage_MouseUp({1, 0, 1, 1});  // cancelled
  EXPECT_TRUE(ui_.pointer.empty());           // nothing was sent
  // 13 is the resting Create Folder picture, so the button is enabled again.
  EXPECT_EQ(d.CreateFolderImage.picture, 13);
  EXPECT_EQ(d.PressedButton, 0);
  ui_.ExpectScriptUsed();
}

TEST_F(DialogModelTest, ItemClickPutsTheNameIntoTheFileNameBox) {
  OpenDialog& d = Load();
  HoldListing(d, {"Reports", "plan.doc"}, {1, 100});
  // A click on an item copies its name into the file name box and selects that item, folders
  // included.
  d.ListView_ItemClick(0);
  EXPECT_EQ(d.FilenameText.text, "Reports");
  d.ListView_ItemClick(1);
  EXPECT_EQ(d.FilenameText.text, "plan.doc");
  EXPECT_EQ(d.ListView.selected_index, 1);
}

// One row of the open/save table: caption chooses the mode, typed fills the name box, answers
// script the yes/no replies, and the last three fields are the expected messages, routines run and
// session document name.
struct CommandCase {
  std::string caption;
  std::string typed;
  std::vector<MessageAnswer> answers;
  std::vector<Shown> messages;
  std::vector<std::string> calls;
  std::string cur_doc_name;
};

TEST_F(DialogModelTest, OpenSaveCommandChecksTheNameAgainstTheListing) {
  const std::string k_title = "Norvane Files";
  const Shown empty{"Filename is EMPTY,\r\nplease retry.", 48, k_title};
  // Blanks give the empty-name message; inner runs of spaces collapse ("  plan   2005 " opens as
  // "plan 2005"); "Plan 2005" differs by case, so Open refuses it while Save treats it as new and
  // adds ".rtf"; an overwrite needs Yes; another caption runs no routine yet still stores the
  // name.
  for (const CommandCase& c : std::vector<CommandCase>{
           {"Open", "", {}, {empty}, {}, "unchanged"},
           {"Save", "    ", {}, {empty}, {}, "unchanged"},
           {"Open", "  plan   2005 ", {}, {}, {"OpenWordFile"}, "plan 2005"},
           {"Open",
            "Plan 2005",
            {},
            {{"File \"Plan 2005\" does not exist in the current FOLDER.", 48, k_title}},
            {},
            "unchanged"},
           {"Save", "Plan 2005", {}, {}, {"SaveWordFile"}, "Plan 2005.rtf"},
           {"Save",
            "plan 2005",
            {MessageAnswer::kNo},
            {{"Overwrite \"plan 2005\" on Tavrel server?", kDestructiveQuestion, ""}},
            {},
            "unchanged"},
           {"Save",
            "plan 2005",
            {MessageAnswer::kYes},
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
    calls_.clear();
    ui_.messages.clear();
    // Each row scripts only its own answers, so ExpectScriptUsed below fails if a question
    // expected by the row was never asked.
    ui_.answers.assign(c.answers.begin(), c.answers.end());
    d.OpenButton.caption = c.caption;
    d.FilenameText.text = c.typed;
    d.OpenButton_Click();
    EXPECT_EQ(ui_.messages, c.messages);
    EXPECT_EQ(calls_, c.calls);
    EXPECT_EQ(Session().CurDocName, c.cur_doc_name);
    ui_.ExpectScriptUsed();
  }
}

TEST_F(DialogModelTest, ANewNameSavedWithoutExtensionGetsTheTypesUsualOne) {
  struct Case {
    std::string caption;
    DocTypeCode type;
    std::string typed, saved;
  };
  // Type 100 adds ".rtf", 200 ".xml", 300 ".ppt", 400 nothing; a name with its own extension in
  // any case keeps it; a dot followed by text with a space, or a leading dot, still gets ".rtf";
  // ".." is left alone.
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
    calls_.clear();
    // Only the listed document in Save mode raises the overwrite question, so only that row is
    // given a Yes.
    if (c.saved == "plan 2005" && c.caption == "Save") ui_.answers = {MessageAnswer::kYes};
    d.OpenButton.caption = c.caption;
    d.FilenameText.text = c.typed;
    d.OpenButton_Click();
    // Saving to a listed folder name enters the folder instead of saving, so the rest of the
    // checks do not apply to that row.
    if (c.saved == "Reports") {
      EXPECT_EQ(d.ImageCombo.SelectedText(), "/Reports");
      continue;
    }
    EXPECT_EQ(calls_.size(), 1u);
    EXPECT_EQ(Session().CurDocName, c.saved);
    if (c.caption == "Save") {
      EXPECT_EQ(d.FilenameText.text, c.saved);
    }
    ui_.ExpectScriptUsed();
    // The shared context is cleared and the fake interface installed again so the next row loads
    // from a clean state.
    ResetContext();
    SetUserInterface(&ui_);
  }
}

TEST_F(DialogModelTest, TheOutcomeTellsDoneFailedAndCancelled) {
  struct Case {
    std::string name;
    std::function<bool(const ExchangeContext&)> routine;
    DialogOutcome outcome;
    bool loaded;
  };
  // Returning true closes the dialog; an exclamation message shown by the routine, or a throw,
  // makes the outcome kFailed; a mere yes/no question leaves kNone.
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
    d.routines.OpenWordFile = c.routine;
    d.OpenButton.caption = "Open";
    d.FilenameText.text = "doc";
    // The scripted No answers the "Replace?" question; it is cleared afterwards because the other
    // routines never ask.
    ui_.answers = {MessageAnswer::kNo};
    d.OpenButton_Click();
    ui_.answers.clear();
    EXPECT_EQ(d.outcome, c.outcome);
    EXPECT_EQ(d.IsLoaded(), c.loaded);
    // Even after a throw the global interface must point at ui_ again.
    EXPECT_EQ(&UI(), &ui_) << "the interface is put back";
    ResetContext();
    SetUserInterface(&ui_);
  }
  OpenDialog& d = Load();
  d.Cancel_Click();
  EXPECT_EQ(d.outcome, DialogOutcome::kCancelled);
}

TEST_F(DialogModelTest, SaveDispatchFollowsTheDeclaredTypeAndOpenTheListedType) {
  OpenDialog& d = Load();
  RecordRoutines(d);
  struct Case {
    std::string caption;
    DocTypeCode cur_doc_type, listed_type;
    std::string routine, cur_file_type;
  };
  // Save picks its routine by CurDocType (100 Word, 200 Excel, 300 PPT, 400 Acrobat, any other
  // Word); Open picks by the listed entry's type in the same way; CurFileType is always the listed
  // type in decimal.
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
    HoldListing(d, {"doc"}, {c.listed_type});
    d.ImageCombo.items = {"/", "/docs"};
    d.ImageCombo.selected_index = 1;
    Session().CurDocType = c.cur_doc_type;
    calls_.clear();
    // Every Save row overwrites the listed "doc", so it needs Yes; Open rows leave the answer
    // unused, which is why it is cleared rather than checked.
    ui_.answers = {MessageAnswer::kYes};  // the overwrite question in Save mode
    d.OpenButton.caption = c.caption;
    d.FilenameText.text = "doc";
    d.OpenButton_Click();
    EXPECT_EQ(calls_, std::vector<std::string>{c.routine}) << c.caption << c.cur_doc_type;
    EXPECT_EQ(Session().CurFileType, c.cur_file_type);
    // The server folder is the selected chain entry, here the second one.
    EXPECT_EQ(Session().CurServerDir, "/docs");
    EXPECT_TRUE(d.IsLoaded());  // the command itself never closes the dialog
    ui_.answers.clear();
  }
}

TEST_F(DialogModelTest, ANewNameInSaveModeGetsTypeZeroAndTheRootWhenNoFolderIsSelected) {
  OpenDialog& d = Load();
  RecordRoutines(d);
  HoldListing(d, {"other"}, {100});
  // With no chain entry selected the server folder falls back to the root.
  d.ImageCombo.selected_index = -1;
  Session().CurDocType = 200;
  d.OpenButton.caption = "Save";
  d.FilenameText.text = "new book";
  d.OpenButton_Click();
  EXPECT_EQ(calls_, std::vector<std::string>{"SaveExcelFile"});
  // An unlisted name has no listed type, so CurFileType is "0"; type 200 adds ".xml" to the name.
  EXPECT_EQ(Session().CurFileType, "0");
  EXPECT_EQ(Session().CurServerDir, "/");
  EXPECT_EQ(Session().CurDocName, "new book.xml");
}

TEST_F(DialogModelTest, AFailingRoutineBecomesAMessageNotAnException) {
  OpenDialog& d = Load();
  HoldListing(d, {"doc"}, {100});
  d.routines.OpenWordFile = [](const ExchangeContext&) -> bool {
    throw std::runtime_error("The word processor refused.");
  };
  d.OpenButton.caption = "Open";
  d.FilenameText.text = "doc";
  // The changes count must grow: the exception text is shown as a message with style 48 instead of
  // leaving OpenButton_Click.
  const int changes_before = ui_.changes;
  EXPECT_NO_THROW(d.OpenButton_Click());
  EXPECT_EQ(ui_.messages, (std::vector<Shown>{{"The word processor refused.", 48, ""}}));
  EXPECT_GT(ui_.changes, changes_before);
}

}  // namespace
}  // namespace norvane::testing
