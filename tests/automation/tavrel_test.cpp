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

// A copy of what the dialog showed at the moment it became modal, since the dialog is gone once
// the call returns.
struct Shown {
  std::string caption, button, filename;
  DocTypeCode cur_doc_type;
};

class TavrelTest : public DialogTest {
 protected:
  void ResetState() override { ResetContext(); }
  // Every test gets the memory office. The modal hook records the dialog first and then applies
  // the test's user action. Without an action, the show simply returns.
  void SetUp() override {
    DialogTest::SetUp();
    Session().office.hosts = office_.Factories();
    ui_.on_show_modal = [this](OpenDialog& d) {
      shown_.push_back(
          {d.caption, d.OpenButton.caption, d.FilenameText.text, Session().CurDocType});
      if (user_action_) user_action_(d);
    };
  }

  MemoryOffice office_;
  std::vector<Shown> shown_;
  std::function<void(OpenDialog&)> user_action_;  // what the user does in the dialog
};

// XMLNew returns true and changes only the type: the document name stays, no dialog is loaded and
// nothing is shown.
TEST_F(TavrelTest, XMLNewOnlyRecordsTheDocumentType) {
  Tavrel t;
  t.DocType = 300;
  Session().CurDocName = "kept";
  EXPECT_TRUE(t.XMLNew());
  EXPECT_EQ(Session().CurDocType, 300);
  EXPECT_EQ(Session().CurDocName, "kept");
  EXPECT_EQ(Dialogs().dialog, nullptr);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(TavrelTest, OpenShowsTheDialogInOpenModeAndReturnsFalseAfterItClosed) {
  Tavrel t;
  t.DocType = 200;
  user_action_ = [](OpenDialog& d) { d.Cancel_Click(); };
  EXPECT_FALSE(t.XMLOpen());
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Tavrel Open");
  EXPECT_EQ(shown_[0].button, "Open");
  EXPECT_EQ(shown_[0].cur_doc_type, 200);
  EXPECT_EQ(ui_.closed, 1);
  EXPECT_EQ(Dialogs().dialog, nullptr);  // the next use loads it again
}

// Types 100, 0, 400 and 7 all take the name of the word processor's active document. Each call
// clears CurDocName and sets CurFileType to the type's decimal text.
TEST_F(TavrelTest, SaveAsTakesTheFileNameFromTheWordProcessorForEveryOtherType) {
  office_.word->Create("Quarterly report.rtf", "{\\rtf1}");
  for (DocTypeCode type : {DocTypeCode{100}, DocTypeCode{0}, DocTypeCode{400}, DocTypeCode{7}}) {
    shown_.clear();
    Tavrel t;
    t.DocType = type;
    Session().CurDocName = "earlier";
    EXPECT_FALSE(t.XMLSaveAs());
    ASSERT_EQ(shown_.size(), 1u) << type;
    EXPECT_EQ(shown_[0].caption, "Kestrelle SaveAs... (www.belvano.example)");
    EXPECT_EQ(shown_[0].button, "Save");
    EXPECT_EQ(shown_[0].filename, "Quarterly report.rtf");
    EXPECT_EQ(Session().CurDocName, "");
    EXPECT_EQ(Session().CurFileType, std::to_string(type));
  }
}

// The caller's programs are kept per type: 200 keeps only the spreadsheet program, and the
// presentation slot stays null.
TEST_F(TavrelTest, SaveAsKeepsTheCallersSpreadsheetOrPresentationProgram) {
  auto xl = Session().office.hosts.spreadsheet();
  auto ppt = Session().office.hosts.presentation();
  Tavrel t;
  t.DocType = 200;
  EXPECT_FALSE(t.XMLSaveAs(xl, ppt));
  EXPECT_EQ(Session().office.CallerXLApp, xl);
  EXPECT_EQ(Session().office.CallerPPTApp, nullptr);
  t.DocType = 300;
  EXPECT_FALSE(t.XMLSaveAs(xl, ppt));
  EXPECT_EQ(Session().office.CallerPPTApp, ppt);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[1].filename, "Text1");  // the word processor was not asked (it has nothing)
  EXPECT_EQ(Session().CurFileType, "300");

  t.XMLSave();  // 300: the kept presentation program is replaced by an empty reference
  EXPECT_EQ(Session().office.CallerPPTApp, nullptr);
  EXPECT_EQ(Session().office.CallerXLApp, xl);
  t.DocType = 200;
  // XMLSave with type 200 likewise replaces the kept spreadsheet program with an empty reference.
  EXPECT_FALSE(t.XMLSave());
  EXPECT_EQ(Session().office.CallerXLApp, nullptr);
}

// With type 100 and no word document open, both calls throw HostError before any dialog is shown.
TEST_F(TavrelTest, SaveAsWithoutAnActiveDocumentFailsBeforeTheDialogShows) {
  Tavrel t;
  t.DocType = 100;
  EXPECT_THROW(t.XMLSaveAs(), HostError);
  EXPECT_THROW(t.XMLSave(), HostError);
  EXPECT_TRUE(shown_.empty());
}

// XMLClose ignores the type and closes the newest document first, so "b.rtf" goes and "a.rtf"
// stays.
TEST_F(TavrelTest, CloseClosesTheActiveWordDocumentWhateverTheType) {
  office_.word->Create("a.rtf", "");
  office_.word->Create("b.rtf", "");
  Tavrel t;
  t.DocType = 300;
  EXPECT_FALSE(t.XMLClose());
  ASSERT_EQ(office_.word->Documents().size(), 1u);
  EXPECT_EQ(office_.word->Documents()[0]->name, "a.rtf");
  EXPECT_FALSE(t.XMLClose());
  EXPECT_TRUE(office_.word->Documents().empty());
  EXPECT_FALSE(t.XMLClose());  // nothing open: nothing happens
  EXPECT_FALSE(t.WordClose());
  EXPECT_EQ(office_.word->applications_created, 1);  // WordGlobal is created once and kept
}

// All Tavrels of one caller share one session, so the dialog saw the sheet's 200, and the later
// XMLNew set 100 again.
TEST_F(TavrelTest, TheObjectCalledLastDecidesTheType) {
  Tavrel word, sheet;
  word.DocType = 100;
  sheet.DocType = 200;
  user_action_ = [](OpenDialog& d) { d.Cancel_Click(); };
  word.XMLNew();
  sheet.XMLOpen();
  word.XMLNew();
  EXPECT_EQ(shown_.at(0).cur_doc_type, 200);
  EXPECT_EQ(Session().CurDocType, 100);
}

// Aboutok only hides the box; the next XMLAbout shows the same instance, and each call counts as
// one showing.
TEST_F(TavrelTest, AboutShowsTheSameInstanceAgainAfterAboutok) {
  Tavrel t;
  EXPECT_FALSE(t.XMLAbout());
  AboutBox* first = CurrentContext().about.get();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->visible);
  first->Aboutok();
  EXPECT_FALSE(first->visible);
  EXPECT_FALSE(t.XMLAbout());
  EXPECT_EQ(CurrentContext().about.get(), first);
  EXPECT_TRUE(first->visible);
  EXPECT_EQ(ui_.abouts, 2);
}

// Tavrels built without a context share the caller's current one. A Tavrel given its own context
// writes its type and About box there, and after its call the caller's context is current again.
TEST_F(TavrelTest, TavrelsOfOneCallerShareTheirContextAndAGivenContextIsApart) {
  Tavrel first, second;
  first.XMLAbout();
  second.XMLAbout();
  AboutBox* shared = CurrentContext().about.get();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(ui_.abouts, 2);

  const auto own = std::make_shared<Context>();
  own->ui = &ui_;
  Tavrel apart(own);
  apart.DocType = 300;
  apart.XMLAbout();
  ASSERT_NE(own->about, nullptr);
  EXPECT_NE(own->about.get(), shared);
  EXPECT_EQ(own->session.CurDocType, 300);
  EXPECT_EQ(CurrentContext().about.get(), shared);  // the caller's context is back in use
  EXPECT_NE(Session().CurDocType, 300);
  EXPECT_EQ(ui_.abouts, 3);
}

// XMLHelp opens the running guide under the install folder and loads the dialog without making it
// modal.
TEST_F(TavrelTest, HelpLoadsTheDialogWithoutShowingIt) {
  Tavrel t;
  EXPECT_FALSE(t.XMLHelp());
  EXPECT_EQ(ui_.opened, std::vector<std::string>{(install_ / "docs/running.html").string()});
  ASSERT_NE(Dialogs().dialog, nullptr);
  EXPECT_TRUE(Dialogs().dialog->IsLoaded());
  EXPECT_TRUE(shown_.empty());
}

// The history file is written on every close, even when the user only returns. The next showing
// loads a fresh dialog whose start-up fills the domain from the history.
TEST_F(TavrelTest, EveryShowingStartsAFreshDialogAndEveryCloseWritesTheHistory) {
  Dialogs().history.HistDomains = {"alpha.example"};
  Dialogs().history.HistUsers = {"ann"};
  Dialogs().history.HistPasswords = {""};
  // A view that merely returns from the modal show: the dialog still closes properly.
  user_action_ = [](OpenDialog& d) { d.UrlDomainCombo.text = "typed but not used"; };
  Tavrel t;
  t.XMLOpen();
  EXPECT_EQ(ui_.closed, 1);
  EXPECT_TRUE(std::filesystem::exists(HistoryPath()));
  user_action_ = [](OpenDialog& d) {
    EXPECT_EQ(d.UrlDomainCombo.text, "alpha.example");  // start-up restored the history
    d.Cancel_Click();
  };
  t.XMLOpen();
  EXPECT_EQ(ui_.closed, 2);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_TRUE(ui_.messages.empty());  // no password is kept: no login was sent
}

}  // namespace
}  // namespace norvane::testing
