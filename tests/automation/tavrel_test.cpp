// The automation entry: fixed results, the dialog's mode and captions, the word processor's
// part in XMLSaveAs and XMLClose, the About box, and the dialog's life from one call to the next.
#include "automation/tavrel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialog/about_box.h"
#include "dialog/context.h"
#include "dialog/dialog_test_env.h"
#include "dialog/open_dialog.h"
#include "documents/host_interfaces.h"
#include "hosts/memory_office.h"

namespace norvane::testing {
namespace {

struct Shown {
  std::string caption, button, filename;
  DocTypeCode curDocType;
};

class TavrelTest : public DialogTest {
 protected:
  void ResetState() override { ResetContext(); }
  void SetUp() override {
    DialogTest::SetUp();
    Session().Office.Hosts = office.Factories();
    ui.on_show_modal = [this](OpenDialog& d) {
      shown.push_back({d.Caption, d.OpenButton.Caption, d.FilenameText.Text, Session().CurDocType});
      if (user_action) user_action(d);
    };
  }

  MemoryOffice office;
  std::vector<Shown> shown;
  std::function<void(OpenDialog&)> user_action;  // what the user does in the dialog
};

TEST_F(TavrelTest, XMLNewOnlyRecordsTheDocumentType) {
  Tavrel t;
  t.DocType = 300;
  Session().CurDocName = "kept";
  EXPECT_TRUE(t.XMLNew());
  EXPECT_EQ(Session().CurDocType, 300);
  EXPECT_EQ(Session().CurDocName, "kept");
  EXPECT_EQ(Dialogs().Dialog, nullptr);
  EXPECT_TRUE(shown.empty());
}

TEST_F(TavrelTest, OpenShowsTheDialogInOpenModeAndReturnsFalseAfterItClosed) {
  Tavrel t;
  t.DocType = 200;
  user_action = [](OpenDialog& d) { d.Cancel_Click(); };
  EXPECT_FALSE(t.XMLOpen());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Tavrel Open");
  EXPECT_EQ(shown[0].button, "Open");
  EXPECT_EQ(shown[0].curDocType, 200);
  EXPECT_EQ(ui.closed, 1);
  EXPECT_EQ(Dialogs().Dialog, nullptr);  // the next use loads it again
}

TEST_F(TavrelTest, SaveAsTakesTheFileNameFromTheWordProcessorForEveryOtherType) {
  office.word->Create("Quarterly report.rtf", "{\\rtf1}");
  for (DocTypeCode type : {DocTypeCode{100}, DocTypeCode{0}, DocTypeCode{400}, DocTypeCode{7}}) {
    shown.clear();
    Tavrel t;
    t.DocType = type;
    Session().CurDocName = "earlier";
    EXPECT_FALSE(t.XMLSaveAs());
    ASSERT_EQ(shown.size(), 1u) << type;
    EXPECT_EQ(shown[0].caption, "Kestrelle SaveAs... (www.belvano.example)");
    EXPECT_EQ(shown[0].button, "Save");
    EXPECT_EQ(shown[0].filename, "Quarterly report.rtf");
    EXPECT_EQ(Session().CurDocName, "");
    EXPECT_EQ(Session().CurFileType, std::to_string(type));
  }
}

TEST_F(TavrelTest, SaveAsKeepsTheCallersSpreadsheetOrPresentationProgram) {
  auto xl = Session().Office.Hosts.spreadsheet();
  auto ppt = Session().Office.Hosts.presentation();
  Tavrel t;
  t.DocType = 200;
  EXPECT_FALSE(t.XMLSaveAs(xl, ppt));
  EXPECT_EQ(Session().Office.CallerXLApp, xl);
  EXPECT_EQ(Session().Office.CallerPPTApp, nullptr);
  t.DocType = 300;
  EXPECT_FALSE(t.XMLSaveAs(xl, ppt));
  EXPECT_EQ(Session().Office.CallerPPTApp, ppt);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].filename, "Text1");  // the word processor was not asked (it has nothing)
  EXPECT_EQ(Session().CurFileType, "300");

  t.XMLSave();  // 300: the kept presentation program is replaced by an empty reference
  EXPECT_EQ(Session().Office.CallerPPTApp, nullptr);
  EXPECT_EQ(Session().Office.CallerXLApp, xl);
  t.DocType = 200;
  EXPECT_FALSE(t.XMLSave());
  EXPECT_EQ(Session().Office.CallerXLApp, nullptr);
}

TEST_F(TavrelTest, SaveAsWithoutAnActiveDocumentFailsBeforeTheDialogShows) {
  Tavrel t;
  t.DocType = 100;
  EXPECT_THROW(t.XMLSaveAs(), HostError);
  EXPECT_THROW(t.XMLSave(), HostError);
  EXPECT_TRUE(shown.empty());
}

TEST_F(TavrelTest, CloseClosesTheActiveWordDocumentWhateverTheType) {
  office.word->Create("a.rtf", "");
  office.word->Create("b.rtf", "");
  Tavrel t;
  t.DocType = 300;
  EXPECT_FALSE(t.XMLClose());
  ASSERT_EQ(office.word->Documents().size(), 1u);
  EXPECT_EQ(office.word->Documents()[0]->name, "a.rtf");
  EXPECT_FALSE(t.XMLClose());
  EXPECT_TRUE(office.word->Documents().empty());
  EXPECT_FALSE(t.XMLClose());  // nothing open: nothing happens
  EXPECT_FALSE(t.WordClose());
  EXPECT_EQ(office.word->applications_created, 1);  // WordGlobal is created once and kept
}

TEST_F(TavrelTest, TheObjectCalledLastDecidesTheType) {
  Tavrel word, sheet;
  word.DocType = 100;
  sheet.DocType = 200;
  user_action = [](OpenDialog& d) { d.Cancel_Click(); };
  word.XMLNew();
  sheet.XMLOpen();
  word.XMLNew();
  EXPECT_EQ(shown.at(0).curDocType, 200);
  EXPECT_EQ(Session().CurDocType, 100);
}

TEST_F(TavrelTest, AboutShowsTheSameInstanceAgainAfterAboutok) {
  Tavrel t;
  EXPECT_FALSE(t.XMLAbout());
  AboutBox* first = CurrentContext().About.get();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->Visible);
  first->Aboutok();
  EXPECT_FALSE(first->Visible);
  EXPECT_FALSE(t.XMLAbout());
  EXPECT_EQ(CurrentContext().About.get(), first);
  EXPECT_TRUE(first->Visible);
  EXPECT_EQ(ui.abouts, 2);
}

TEST_F(TavrelTest, TavrelsOfOneCallerShareTheirContextAndAGivenContextIsApart) {
  Tavrel first, second;
  first.XMLAbout();
  second.XMLAbout();
  AboutBox* shared = CurrentContext().About.get();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(ui.abouts, 2);

  const auto own = std::make_shared<Context>();
  own->Ui = &ui;
  Tavrel apart(own);
  apart.DocType = 300;
  apart.XMLAbout();
  ASSERT_NE(own->About, nullptr);
  EXPECT_NE(own->About.get(), shared);
  EXPECT_EQ(own->Session.CurDocType, 300);
  EXPECT_EQ(CurrentContext().About.get(), shared);  // the caller's context is back in use
  EXPECT_NE(Session().CurDocType, 300);
  EXPECT_EQ(ui.abouts, 3);
}

TEST_F(TavrelTest, HelpLoadsTheDialogWithoutShowingIt) {
  Tavrel t;
  EXPECT_FALSE(t.XMLHelp());
  EXPECT_EQ(ui.opened, std::vector<std::string>{(install / "docs/running.html").string()});
  ASSERT_NE(Dialogs().Dialog, nullptr);
  EXPECT_TRUE(Dialogs().Dialog->IsLoaded());
  EXPECT_TRUE(shown.empty());
}

TEST_F(TavrelTest, EveryShowingStartsAFreshDialogAndEveryCloseWritesTheHistory) {
  Dialogs().History.HistDomains = {"alpha.example"};
  Dialogs().History.HistUsers = {"ann"};
  Dialogs().History.HistPasswords = {""};
  // A view that merely returns from the modal show: the dialog still closes properly.
  user_action = [](OpenDialog& d) { d.UrlDomainCombo.Text = "typed but not used"; };
  Tavrel t;
  t.XMLOpen();
  EXPECT_EQ(ui.closed, 1);
  EXPECT_TRUE(std::filesystem::exists(HistoryPath()));
  user_action = [](OpenDialog& d) {
    EXPECT_EQ(d.UrlDomainCombo.Text, "alpha.example");  // start-up restored the history
    d.Cancel_Click();
  };
  t.XMLOpen();
  EXPECT_EQ(ui.closed, 2);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(ui.messages.empty());  // no password is kept: no login was sent
}

}  // namespace
}  // namespace norvane::testing
