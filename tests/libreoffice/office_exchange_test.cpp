// Documents held by a real headless LibreOffice go through the dialog to a Tavrel server on
// 127.0.0.1 and come back into the office.
#include <chrono>
#include <pugixml.hpp>
#include <thread>

#include "base64/base64.h"
#include "dialog/context.h"
#include "hosts/libreoffice/libreoffice.h"
#include "hosts/libreoffice/office_document.h"
#include "hosts/libreoffice/uno_strings.h"
#include "platform/windows1252.h"
#include "tests/documents/exchange_test_env.h"
#include "tests/libreoffice/shared_office.h"
#include "transform/transform.h"

namespace norvane::testing {
namespace {
using Model = css::uno::Reference<css::frame::XModel>;

class OfficeExchangeTest : public SharedOffice<ExchangeTest> {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    Office().CloseAll();
    Session().office.hosts = OfficeFactories(Office().link());
  }
  static bool CurrentBecomes(const Model& doc);
};

// "Café, naïve – 5 €": accents, and characters that are bytes above 127 in Windows-1252.
const std::string kAccented = "Caf\xC3\xA9, na\xC3\xAFve \xE2\x80\x93 5 \xE2\x82\xAC";

struct Case {
  DocTypeCode type;
  const char* factory;
  const char* name;  // as typed in the dialog, and the file the office keeps
  fs::path (ExchangeTest::*work)() const;
};

const Case kCases[] = {
    {doctype::kWord, "swriter", "letter.rtf", &ExchangeTest::WordWork},
    {doctype::kSpreadsheet, "scalc", "budget.xml", &ExchangeTest::BookWork},
    {doctype::kPresentation, "simpress", "talk.ppt", &ExchangeTest::SlideWork},
};

// What each case puts in its document and finds again after the round trip.
void Fill(const Case& c, const Model& doc) {
  if (c.type == doctype::kWord) TestOffice::SetWriterText(doc, kAccented);
  if (c.type == doctype::kSpreadsheet) TestOffice::SetCellA1(doc, kAccented);
  if (c.type == doctype::kPresentation) TestOffice::AddSlides(doc, 2);  // 3 slides in all
}
void ExpectContent(const Case& c, const Model& doc) {
  if (c.type == doctype::kWord) {
    EXPECT_EQ(TestOffice::WriterText(doc), kAccented);
  } else if (c.type == doctype::kSpreadsheet) {
    EXPECT_EQ(TestOffice::CellA1(doc), kAccented);
  } else {
    EXPECT_EQ(TestOffice::SlideCount(doc), 3);
  }
}

TEST_F(OfficeExchangeTest, EachTypeSavedFromTheOfficeComesBackIntoIt) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.factory);
    const Model doc = Office().NewDocument(c.factory);
    Fill(c, doc);
    const fs::path local = (this->*c.work)() / c.name;

    SaveAs(c.type, c.name, {}, Session().office.hosts.spreadsheet(),
           Session().office.hosts.presentation());
    EXPECT_TRUE(closed_by_click_);
    EXPECT_EQ(ui_.messages, std::vector<Shown>{});
    // The office now holds the work-folder file, as the routines read it back.
    EXPECT_EQ(doc->getURL(), lo::UrlFromPath(local.string()));

    // The server holds exactly what the office wrote, in its wire form.
    const std::string stored = ReadBytes(Stored("", c.name));
    const std::string written = ReadBytes(local);
    ASSERT_FALSE(written.empty());
    if (c.type == doctype::kWord) {
      EXPECT_EQ(Utf8ToWin1252(stored), ConvertRTFToXML(local.string()));
      EXPECT_NE(written.find("\\'e9"), std::string::npos) << "RTF keeps the accent as a byte";
      EXPECT_NE(written.find("\\'80"), std::string::npos) << "and the euro sign as 0x80";
    } else if (c.type == doctype::kSpreadsheet) {
      EXPECT_EQ(Utf8ToWin1252(stored), written);
    } else {
      pugi::xml_document envelope;
      ASSERT_TRUE(envelope.load_string(stored.c_str()));
      EXPECT_EQ(FromBase64(envelope.child("ppt").text().get()), written);
    }

    // Closed and gone from the work folder, it is fetched again and opened with its content.
    lo::OfficeDocument(Office().link(), doc, lo::Kind::kText).Close();
    fs::remove(local);
    Open(c.type, c.name);
    EXPECT_EQ(ui_.messages, std::vector<Shown>{});
    const Model reopened = Office().Find(local);
    ASSERT_TRUE(reopened.is());
    ExpectContent(c, reopened);
  }
}

// Whether doc is (or within a few seconds becomes) the desktop's current document: a headless
// office settles window focus on its own time.
bool OfficeExchangeTest::CurrentBecomes(const Model& doc) {
  for (int i = 0; i < 50; ++i) {
    if (Office().Current() == doc) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Opening a document the office already holds from the work folder fetches nothing: its
// window comes to the front instead.
TEST_F(OfficeExchangeTest, AlreadyOpenDocumentIsBroughtToTheFront) {
  for (const Case& c : {kCases[0], kCases[1]}) {
    SCOPED_TRACE(c.factory);
    const Model doc = Office().NewDocument(c.factory);
    Fill(c, doc);
    SaveAs(c.type, c.name, {}, Session().office.hosts.spreadsheet(),
           Session().office.hosts.presentation());
    const fs::path local = (this->*c.work)() / c.name;
    const std::string before = ReadBytes(local);
    WriteBytes(Stored("", c.name), "changed on the server meanwhile");
    const Model other = Office().NewDocument(c.factory);
    ASSERT_TRUE(CurrentBecomes(other));

    Open(c.type, c.name);
    EXPECT_EQ(ui_.messages,
              (std::vector<Shown>{{"The Document \"" + std::string(c.name) + "\" is already open.",
                                   kExclamation, ""}}));
    EXPECT_TRUE(CurrentBecomes(doc)) << "the open document was not brought to the front";
    EXPECT_EQ(ReadBytes(local), before);
  }
}

// What the routines read from the office's documents before and after a save-as.
TEST_F(OfficeExchangeTest, NamesFollowTheDocumentLocation) {
  const Model doc = Office().NewDocument("scalc");
  ASSERT_TRUE(CurrentBecomes(doc));
  auto calc = Session().office.hosts.spreadsheet();
  ASSERT_EQ(calc->WorkbooksCount(), 1);
  auto book = calc->ActiveWorkbook();
  EXPECT_EQ(book->Path(), "");
  EXPECT_FALSE(book->Name().empty()) << "a never-saved workbook goes by its window title";
  EXPECT_EQ(book->FullName(), book->Name());
  EXPECT_THROW(calc->WorkbookAt(2), HostError);
  EXPECT_THROW(Session().office.hosts.word()->ActiveDocument(), HostError) << "Calc is in front";
  EXPECT_THROW(book->SaveAs((BookWork() / "x.rtf").string(), kFileFormatRtf, 1), HostError);

  // A name without an extension gets the format's; accents in the folder survive.
  const fs::path folder = root_ / "d\xC3\xA9p\xC3\xB4t";
  fs::create_directories(folder);
  book->SaveAs((folder / "plan").string(), kFileFormatXmlSpreadsheet, 1);
  EXPECT_EQ(book->Path(), folder.string());
  EXPECT_EQ(book->Name(), "plan.xml");
  EXPECT_EQ(calc->WorkbookAt(1)->FullName(), (folder / "plan.xml").string());
  EXPECT_TRUE(fs::exists(folder / "plan.xml"));
}

}  // namespace
}  // namespace norvane::testing
