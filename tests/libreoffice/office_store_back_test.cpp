// A document opened from a Tavrel server into a real headless LibreOffice names its server in
// its window title and goes back there when saved, unless someone else replaced it meanwhile.
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/util/XModifiable.hpp>

#include "automation/store_back.h"
#include "dialog/context.h"
#include "documents/server_origin.h"
#include "hosts/libreoffice/libreoffice.h"
#include "hosts/libreoffice/office_document.h"
#include "hosts/libreoffice/uno_strings.h"
#include "tests/documents/exchange_test_env.h"
#include "tests/libreoffice/shared_office.h"

namespace norvane::testing {
namespace {
using Model = css::uno::Reference<css::frame::XModel>;

// Fixture that adds the shared headless office to ExchangeTest's server, session and scripted UI;
// every case in the suite talks to the same office process.
class OfficeStoreBackTest : public SharedOffice<ExchangeTest> {
 protected:
  void SetUp() override {
    // ExchangeTest::SetUp runs first so the session exists before its office hosts are replaced;
    // CloseAll then drops any document an earlier case left open in the shared office.
    ExchangeTest::SetUp();
    Office().CloseAll();
    // From here on the session's SaveAs, Open and StoreBack reach the real office through
    // factories built on its link.
    Session().office.hosts = OfficeFactories(Office().link());
  }
};

// One document kind: its type code, the office factory that creates it, its file name on the
// server, and the ExchangeTest member that gives the local work folder for that kind.
struct Case {
  DocTypeCode type;
  const char* factory;
  const char* name;
  fs::path (ExchangeTest::*work)() const;
};

const Case kCases[] = {
    {doctype::kWord, "swriter", "letter.rtf", &ExchangeTest::WordWork},
    {doctype::kSpreadsheet, "scalc", "budget.xml", &ExchangeTest::BookWork},
    {doctype::kPresentation, "simpress", "talk.ppt", &ExchangeTest::SlideWork},
};

// Changes the document in the one way its kind supports; for a presentation the text is ignored
// and a slide is added instead.
void Edit(const Case& c, const Model& doc, const std::string& text) {
  if (c.type == doctype::kWord) TestOffice::SetWriterText(doc, text);
  if (c.type == doctype::kSpreadsheet) TestOffice::SetCellA1(doc, text);
  if (c.type == doctype::kPresentation) TestOffice::AddSlides(doc, 1);
  // The flag is set explicitly, so the later Modified checks start from true whether or not the
  // edit itself set it.
  css::uno::Reference<css::util::XModifiable>(doc, css::uno::UNO_QUERY_THROW)->setModified(true);
}

// Title of the frame that shows the document, as UTF-8; it needs a current controller, and the
// query throws if the frame has no XTitle.
std::string FrameTitle(const Model& doc) {
  const css::uno::Reference<css::frame::XTitle> title(doc->getCurrentController()->getFrame(),
                                                      css::uno::UNO_QUERY_THROW);
  return lo::ToUtf8(title->getTitle());
}

bool Modified(const Model& doc) {
  return css::uno::Reference<css::util::XModifiable>(doc, css::uno::UNO_QUERY_THROW)->isModified();
}

TEST_F(OfficeStoreBackTest, SaveStoresBackWithTheTitleAndAsksWhenTheServerCopyChanged) {
  fs::create_directories(server_->store() / "reports");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.factory);
    // On the server first, then opened from there as a user would.
    const Model made = Office().NewDocument(c.factory);
    Edit(c, made, "first");
    SaveAs(c.type, c.name, {"reports"}, Session().office.hosts.spreadsheet(),
           Session().office.hosts.presentation());
    ASSERT_EQ(ui_.messages, std::vector<Shown>{});
    Office().CloseAll();
    const fs::path local = (this->*c.work)() / c.name;
    // The work copy is deleted so that Open has to fetch the file from the server rather than find
    // a leftover copy.
    fs::remove(local);
    Open(c.type, c.name, {"reports"});
    ASSERT_EQ(ui_.messages, std::vector<Shown>{});
    const Model doc = Office().Find(local);
    ASSERT_TRUE(doc.is());
    // For letter.rtf the expected title is "letter.rtf (<server domain>/reports)".
    const std::string title = std::string(c.name) + " (" + server_->domain() + "/reports)";
    EXPECT_EQ(FrameTitle(doc), title);
    // Any dialog shown from here on fails the case, since saving back must not show one.
    ui_.on_show_modal = [](OpenDialog&) { ADD_FAILURE() << "the dialog was shown"; };

    Edit(c, doc, "second");
    const std::string before = ReadBytes(Stored("reports", c.name));
    EXPECT_EQ(StoreBack(c.type, local.string()), StoreBackOutcome::kStored);
    EXPECT_EQ(ui_.messages, std::vector<Shown>{});
    const std::string after = ReadBytes(Stored("reports", c.name));
    EXPECT_NE(after, before);
    // The origin's digest must match the bytes just stored; a mismatch is how a later save notices
    // another writer.
    EXPECT_EQ(ReadOrigin(local.string())->digest, Sha256Hex(after));
    EXPECT_FALSE(Modified(doc));
    EXPECT_EQ(FrameTitle(doc), title);
    EXPECT_EQ(doc->getURL(), lo::UrlFromPath(local.string())) << "still the work copy";

    // Someone else saves; the user's Cancel keeps theirs and the document modified.
    WriteBytes(Stored("reports", c.name), "their version");
    Edit(c, doc, "third");
    // The first StoreBack's question gets choice 2, which the expectations below show cancels; the
    // second gets 0, which stores over their version.
    ui_.choices = {2, 0};
    EXPECT_EQ(StoreBack(c.type, local.string()), StoreBackOutcome::kCancelled);
    EXPECT_EQ(ReadBytes(Stored("reports", c.name)), "their version");
    EXPECT_TRUE(Modified(doc));
    EXPECT_EQ(StoreBack(c.type, local.string()), StoreBackOutcome::kStored);
    EXPECT_NE(ReadBytes(Stored("reports", c.name)), "their version");
    EXPECT_FALSE(Modified(doc));
    // Two messages, one conflict question per StoreBack call; they are cleared so the next kind
    // starts from none.
    EXPECT_EQ(ui_.messages.size(), 2u) << "one question each time";
    ui_.messages.clear();
    ui_.on_show_modal = nullptr;
  }
}

}  // namespace
}  // namespace norvane::testing
