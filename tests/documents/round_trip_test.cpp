// Documents go from the in-memory office programs through the dialog to a Tavrel server on
// 127.0.0.1 and back, byte for byte.
#include <random>

#include "base64/base64.h"
#include "documents/server_origin.h"
#include "exchange_test_env.h"
#include "hosts/memory_presentation.h"
#include "hosts/memory_spreadsheet.h"
#include "platform/windows1252.h"

namespace norvane::testing {
namespace {

// An RTF document without carriage returns: nested groups, control words and symbols,
// escaped braces and backslashes, XML specials, bytes above 127, a control byte, and a hex
// picture.
std::string SampleRtf() {
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n"
      "\\pard\\li-360\\fs24 Caf\xE9 \\'e9 <tag> & \"quoted\" it's \\{braced\\} \\\\path\n"
      "{\\*\\fldinst HYPERLINK}\\~\x80\x81\x8D\x9D\xFF\x01\\par\n"
      "{\\pict\\pngblip ";
  static const char kHex[] = "0123456789abcdef";
  std::mt19937 gen(7);
  for (int i = 0; i < 4000; ++i) rtf += kHex[gen() % 16];
  rtf += "}}";
  return rtf;
}

// An XML Spreadsheet file with every byte from 128 to 255 and UTF-8 sequences, in CR LF lines.
std::string SampleWorkbook() {
  std::string book =
      "<?xml version=\"1.0\"?>\r\n<Workbook><Data>na\xC3\xAFve \xE2\x82\xAC</Data>\r\n<Data>";
  for (int b = 128; b < 256; ++b) book += static_cast<char>(b);
  book += "</Data></Workbook>";
  return book;
}

std::string SamplePresentation() {
  std::string deck;
  std::mt19937 gen(11);
  for (int i = 0; i < 70000; ++i) deck += static_cast<char>(gen() & 0xFF);
  return deck;
}

TEST_F(ExchangeTest, WordDocumentSavedAndOpenedAgainIsTheSameRtf) {
  const std::string rtf = SampleRtf();
  office_.word->Create("Document1", rtf);
  fs::create_directories(server_->store() / "reports");

  // Saved as "notes": a name without extension gets the word processor's ".rtf".
  SaveAs(doctype::kWord, "notes", {"reports"});
  EXPECT_TRUE(closed_by_click_);
  EXPECT_EQ(ui_.messages, std::vector<Shown>{});
  ExpectPointerRestored();
  EXPECT_EQ(ReadBytes(WordWork() / "notes.rtf"), rtf);
  const std::string stored = ReadBytes(Stored("reports", "notes.rtf"));
  EXPECT_EQ(stored.rfind("<?xml version=\"1.0\"?>\r\n", 0), 0u);
  EXPECT_NE(stored.find("Caf\xC3\xA9"), std::string::npos) << "document XML goes as UTF-8";

  office_.word->Close(*office_.word->Active());  // the saved copy is no longer open
  Open(doctype::kWord, "notes.rtf", {"reports"});
  EXPECT_TRUE(closed_by_click_);
  EXPECT_EQ(ui_.messages, std::vector<Shown>{});
  ExpectPointerRestored();
  EXPECT_EQ(ReadBytes(WordWork() / "notes.rtf"), rtf);
  auto opened = office_.word->Active();
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->FullName(), (WordWork() / "notes.rtf").string());
  EXPECT_EQ(opened->content, rtf);
  EXPECT_TRUE(office_.word->visible);
}

TEST_F(ExchangeTest, WorkbookSavedAndOpenedAgainKeepsEveryByteAndGainsAFinalLineEnd) {
  const std::string book = SampleWorkbook();
  office_.spreadsheet->Create("Book1", book);

  SaveAs(doctype::kSpreadsheet, "budget.xml", {},
         MakeMemorySpreadsheetApplication(office_.spreadsheet));
  EXPECT_TRUE(closed_by_click_);
  EXPECT_EQ(ui_.messages, std::vector<Shown>{});
  // One character per file byte, sent as UTF-8.
  EXPECT_EQ(ReadBytes(Stored("", "budget.xml")), Win1252ToUtf8(book));

  office_.spreadsheet->Close(*office_.spreadsheet->Active());
  Open(doctype::kSpreadsheet, "budget.xml");
  EXPECT_TRUE(closed_by_click_);
  EXPECT_EQ(ui_.messages, std::vector<Shown>{});
  ExpectPointerRestored();
  EXPECT_EQ(ReadBytes(BookWork() / "budget.xml"), book + "\r\n");
  ASSERT_TRUE(office_.spreadsheet->Active());
  EXPECT_EQ(office_.spreadsheet->Active()->name, "budget.xml");
  EXPECT_TRUE(office_.spreadsheet->visible);
}

TEST_F(ExchangeTest, PresentationSavedInItsEnvelopeAndOpenedAgainIsTheSameFile) {
  const std::string deck = SamplePresentation();
  office_.presentation->Create("Presentation1", deck);

  SaveAs(doctype::kPresentation, "deck.ppt", {}, nullptr,
         MakeMemoryPresentationApplication(office_.presentation));
  EXPECT_TRUE(closed_by_click_);
  EXPECT_EQ(ui_.messages, std::vector<Shown>{});
  EXPECT_EQ(ReadBytes(Stored("", "deck.ppt")),
            "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>" + ToBase64(deck) + "</ppt>");

  office_.presentation->Close(*office_.presentation->Active());
  fs::remove(SlideWork() / "deck.ppt");
  Open(doctype::kPresentation, "deck.ppt");
  EXPECT_TRUE(closed_by_click_);
  EXPECT_EQ(ui_.messages, std::vector<Shown>{});
  ExpectPointerRestored();
  EXPECT_EQ(ReadBytes(SlideWork() / "deck.ppt"), deck);
  ASSERT_TRUE(office_.presentation->Active());
  EXPECT_EQ(office_.presentation->Active()->content, deck);
  EXPECT_TRUE(office_.presentation->visible);
}

// A long workbook is converted into its work copy while it arrives; characters of every length
// cross the pieces it arrives in, and what Windows-1252 cannot hold becomes '?' as it does when
// the answer is converted whole.
TEST_F(ExchangeTest, ALongWorkbookArrivesAsItsWholeAnswerConverts) {
  std::string book = "<?xml version=\"1.0\"?>\r\n<Workbook>";
  for (int row = 0; book.size() < 300000; ++row)
    book += "<Row>" + std::to_string(row) +
            " caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 &amp; "
            "\xE4\xB8\xAD</Row>\r\n";
  book += "</Workbook>";
  WriteBytes(Stored("", "long.xml"), book);
  Open(doctype::kSpreadsheet, "long.xml");
  EXPECT_EQ(ui_.messages, std::vector<Shown>{});
  std::string expected = book;
  Utf8ToWin1252InPlace(expected);
  EXPECT_TRUE(ReadBytes(BookWork() / "long.xml") == expected + "\r\n");
  EXPECT_EQ(ReadOrigin((BookWork() / "long.xml").string())->digest, Sha256Hex(book));
  EXPECT_EQ(std::distance(fs::directory_iterator(BookWork()), fs::directory_iterator()), 2)
      << "the copy and its record folder, nothing beside them";
}

// A long presentation decodes while it arrives when its envelope is written as this program
// writes it; in any other form it is read whole, with the same bytes in the end.
TEST_F(ExchangeTest, ALongPresentationOpensTheSameInEveryFormOfItsEnvelope) {
  const std::string deck = SamplePresentation();
  const std::string text = ToBase64(deck);
  std::string lines;
  for (std::size_t at = 0; at < text.size(); at += 76) lines += text.substr(at, 76) + "\n";
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?>";
  for (const std::string& envelope :
       {declaration + "<ppt>" + text + "</ppt>", declaration + "<ppt>" + lines + "</ppt>",
        declaration + "<ppt version=\"2\">" + text + "</ppt>",
        declaration + "<ppt>" + text + "<!-- signed --></ppt>",
        "<?xml version=\"1.0\"?>\n<ppt>" + text + "</ppt>"}) {
    SCOPED_TRACE(envelope.substr(0, 60));
    while (!office_.presentation->Documents().empty()) {
      office_.presentation->Close(*office_.presentation->Documents().front());
    }
    fs::remove(SlideWork() / "deck.ppt");
    WriteBytes(Stored("", "deck.ppt"), envelope);
    Open(doctype::kPresentation, "deck.ppt");
    EXPECT_EQ(ui_.messages, std::vector<Shown>{});
    EXPECT_TRUE(ReadBytes(SlideWork() / "deck.ppt") == deck);
  }
}

// The envelope's text is read however deep the server nested it, without recursion.
TEST_F(ExchangeTest, PresentationTextNestedDeepIsJoinedInDocumentOrder) {
  constexpr int kDepth = 200000;
  std::string envelope = "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>QU";
  for (int i = 0; i < kDepth; ++i) envelope += "<a>";
  envelope += "JD";
  for (int i = 0; i < kDepth; ++i) envelope += "</a>";
  envelope += "<b>RA==</b></ppt>";
  WriteBytes(Stored("", "deep.ppt"), envelope);
  Open(doctype::kPresentation, "deep.ppt");
  EXPECT_TRUE(closed_by_click_);
  EXPECT_EQ(ui_.messages, std::vector<Shown>{});
  EXPECT_EQ(ReadBytes(SlideWork() / "deep.ppt"), "ABCD");
}

TEST_F(ExchangeTest, OpenFollowsTheListedTypeNotTheDeclaredOne) {
  WriteBytes(Stored("", "budget.xml"), "<Workbook/>");  // listed as a workbook by its extension
  Open(doctype::kWord, "budget.xml");
  EXPECT_TRUE(closed_by_click_);
  EXPECT_EQ(ReadBytes(BookWork() / "budget.xml"), "<Workbook/>\r\n");
  EXPECT_FALSE(fs::exists(WordWork() / "budget.xml"));
  ASSERT_TRUE(office_.spreadsheet->Active());
  EXPECT_EQ(office_.spreadsheet->Active()->name, "budget.xml");
  EXPECT_TRUE(office_.word->Documents().empty());
}

TEST_F(ExchangeTest, PdfIsNeitherOpenedNorSavedAndTheDialogStaysOpen) {
  WriteBytes(Stored("", "manual.pdf"), "%PDF-1.4 stored");
  Open(doctype::kPdf, "manual.pdf");
  EXPECT_FALSE(closed_by_click_);
  EXPECT_EQ(ui_.messages, std::vector<Shown>{});
  for (const fs::path& work : {WordWork(), BookWork(), SlideWork()})
    EXPECT_TRUE(fs::is_empty(work)) << work;

  office_.word->Create("Document1", "{\\rtf1 x}");
  ui_.answers.push_back(MessageAnswer::kYes);  // overwrite
  SaveAs(doctype::kPdf, "manual.pdf");
  EXPECT_FALSE(closed_by_click_);
  EXPECT_EQ(ReadBytes(Stored("", "manual.pdf")), "%PDF-1.4 stored");
  EXPECT_TRUE(fs::is_empty(WordWork()));
}

// One document type as the already-open check sees it.
struct OpenCheckCase {
  const char* label;
  DocTypeCode type;
  std::string name;  // its extension gives the listed type
  std::shared_ptr<MemoryProgram> MemoryOffice::*program;
  fs::path (ExchangeTest::*work)() const;
  std::string stored;  // the server's copy
  std::string message;
  bool activates;
};

class AlreadyOpen : public ExchangeTest, public ::testing::WithParamInterface<OpenCheckCase> {
 protected:
  MemoryProgram& Program() { return *(office_.*GetParam().program); }
  fs::path Work() const { return (this->*GetParam().work)(); }
};

TEST_P(AlreadyOpen, TheCopyInTheWorkFolderIsNotFetchedAgain) {
  const OpenCheckCase& c = GetParam();
  WriteBytes(Stored("", c.name), c.stored);
  // Open from the work folder, with another document in front of it.
  WriteBytes(Work() / c.name, "local copy");
  Program().Open((Work() / c.name).string(), false);
  WriteBytes(root_ / "other", "other");
  Program().Open((root_ / "other").string(), false);

  Open(c.type, c.name);
  EXPECT_FALSE(closed_by_click_);
  EXPECT_EQ(ui_.messages, (std::vector<Shown>{{c.message, kExclamation, ""}}));
  ExpectPointerRestored();
  EXPECT_EQ(ReadBytes(Work() / c.name), "local copy") << "nothing was fetched";
  EXPECT_EQ(Program().Documents().size(), 2u);
  EXPECT_EQ(Program().Active()->name, c.activates ? c.name : "other");
}

TEST_P(AlreadyOpen, OnlyTheSameFolderAndNameCount) {
  const OpenCheckCase& c = GetParam();
  WriteBytes(Stored("", c.name), c.stored);
  // The same name from another folder, and another letter case from the work folder.
  WriteBytes(root_ / "elsewhere" / c.name, "elsewhere");
  Program().Open((root_ / "elsewhere" / c.name).string(), false);
  const std::string upper = "A" + c.name.substr(1);
  WriteBytes(Work() / upper, "upper");
  Program().Open((Work() / upper).string(), false);

  Open(c.type, c.name);
  EXPECT_TRUE(closed_by_click_);
  EXPECT_EQ(ui_.messages, std::vector<Shown>{});
  EXPECT_EQ(Program().Documents().size(), 3u);
  EXPECT_EQ(Program().Active()->FullName(), (Work() / c.name).string());
}

INSTANTIATE_TEST_SUITE_P(
    EachType, AlreadyOpen,
    ::testing::Values(
        OpenCheckCase{"word", doctype::kWord, "a.doc", &MemoryOffice::word, &ExchangeTest::WordWork,
                      "<?xml version=\"1.0\"?>\r\n<Document><G><D>x</D></G></Document>",
                      "The Document \"a.doc\" is already open.", true},
        OpenCheckCase{"workbook", doctype::kSpreadsheet, "a.xml", &MemoryOffice::spreadsheet,
                      &ExchangeTest::BookWork, "<Workbook/>",
                      "The Document \"a.xml\" is already open.", true},
        OpenCheckCase{"presentation", doctype::kPresentation, "a.ppt", &MemoryOffice::presentation,
                      &ExchangeTest::SlideWork,
                      "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>AAEC</ppt>",
                      "The PowerPoint Presentation \"a.ppt\"is already opened.", false}),
    [](const auto& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace norvane::testing
