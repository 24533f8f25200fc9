// The C interface: properties, results 1/0, failures as -1 with a reason, null objects.
#include "automation/c_api.h"

#include <gtest/gtest.h>

#include <string>

#include "dialog/context.h"
#include "dialog/dialog_test_env.h"
#include "dialog/open_dialog.h"
#include "documents/session.h"
#include "hosts/memory_office.h"

namespace norvane::testing {
namespace {

class CApiTest : public DialogTest {
 protected:
  // Each test starts from a fresh shared context, so session values and dialogs do not carry over.
  void ResetState() override { ResetContext(); }
};

TEST_F(CApiTest, PropertiesAndMethodsBehaveAsTheClassDoes) {
  NorvaneTavrel* t = norvane_tavrel_create();
  ASSERT_NE(t, nullptr);
  // A new object starts with type 0 and an empty name.
  EXPECT_EQ(norvane_tavrel_get_doctype(t), 0);
  EXPECT_STREQ(norvane_tavrel_get_docname(t), "");
  norvane_tavrel_set_doctype(t, 200);
  norvane_tavrel_set_docname(t, "book.xml");
  EXPECT_EQ(norvane_tavrel_get_doctype(t), 200);
  EXPECT_STREQ(norvane_tavrel_get_docname(t), "book.xml");
  // A null name is stored as the empty name, not followed.
  norvane_tavrel_set_docname(t, nullptr);
  EXPECT_STREQ(norvane_tavrel_get_docname(t), "");

  // True maps to 1, and the type is copied into the session.
  EXPECT_EQ(norvane_tavrel_xmlnew(t), 1);
  EXPECT_EQ(Session().CurDocType, 200);
  // The modal show runs this hook, so cancelling closes the dialog once and xmlopen reports 0.
  ui_.on_show_modal = [](OpenDialog& d) { d.Cancel_Click(); };
  EXPECT_EQ(norvane_tavrel_xmlopen(t), 0);
  EXPECT_EQ(ui_.closed, 1);
  EXPECT_EQ(norvane_tavrel_xmlsaveas(t), 0);  // 200: no word processor needed
  EXPECT_EQ(norvane_tavrel_wordclose(t), 0);
  EXPECT_EQ(norvane_tavrel_xmlabout(t), 0);
  EXPECT_EQ(norvane_tavrel_xmlhelp(t), 0);
  norvane_tavrel_destroy(t);
}

TEST_F(CApiTest, AFailureOfTheOfficeProgramIsMinusOneWithAReason) {
  NorvaneTavrel* t = norvane_tavrel_create();
  norvane_tavrel_set_doctype(t, 100);
  EXPECT_EQ(norvane_tavrel_xmlsaveas(t), -1);  // no word processor is reachable
  // The reason for the -1 stays readable after the call.
  EXPECT_STRNE(norvane_last_error(), "");
  EXPECT_EQ(norvane_tavrel_xmlclose(t), -1);
  norvane_tavrel_destroy(t);
}

TEST_F(CApiTest, SaveAsOfAWorkbookOrPresentationHandsOverTheReachedOfficesProgram) {
  MemoryOffice office;
  // The memory office's factories make the spreadsheet and presentation programs reachable.
  Session().office.hosts = office.Factories();
  NorvaneTavrel* t = norvane_tavrel_create();
  for (const int16_t type : {int16_t{200}, int16_t{300}}) {
    SCOPED_TRACE(type);
    norvane_tavrel_set_doctype(t, type);
    EXPECT_EQ(norvane_tavrel_xmlsaveas(t), 0);
    // Type 200 hands over the spreadsheet program and type 300 the presentation program.
    const bool handed_over = type == 200 ? Session().office.CallerXLApp != nullptr
                                         : Session().office.CallerPPTApp != nullptr;
    EXPECT_TRUE(handed_over);
  }
  norvane_tavrel_destroy(t);
}

// Calls with a null object return -1, 0 or "", and the setter and destroy do nothing.
TEST_F(CApiTest, NullObjectsAreRefusedNotFollowed) {
  EXPECT_EQ(norvane_tavrel_xmlopen(nullptr), -1);
  EXPECT_EQ(norvane_tavrel_get_doctype(nullptr), 0);
  EXPECT_STREQ(norvane_tavrel_get_docname(nullptr), "");
  norvane_tavrel_set_doctype(nullptr, 1);
  norvane_tavrel_destroy(nullptr);
}

}  // namespace
}  // namespace norvane::testing
