// What the routines do when a document cannot go where it should: refused local names, saves
// the server did not take, nothing to send, open steps that fail, downloads that cannot be
// decoded.
#include <functional>

#include "dialog/context.h"
#include "documents/routines.h"
#include "exchange_test_env.h"
#include "hosts/memory_presentation.h"
#include "hosts/memory_spreadsheet.h"
#include "tests/protocol/test_servers.h"

namespace norvane::testing {
namespace {

// rfind with a start position of 0 only checks a match at index 0, so it returns 0 exactly when
// text begins with prefix: "abc" and "ab" give 0, "cab" and "ab" give npos, and an empty prefix
// always gives 0.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Only the tail of the refusal text; tests look for it with find, so whatever the message puts
// before it, such as the refused name, does not matter.
constexpr const char* kNameRule =
    "cannot be used for a file in the work folder: a name must not be empty, \".\" or \"..\", "
    "nor contain \"/\", \"\\\" or a NUL character.";

// Each instance runs the Word save with one typed name from the list below.
class RefusedName : public ExchangeTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(RefusedName, IsToldAndNothingIsWrittenOrSent) {
  const std::string name = GetParam();
  office_.word->Create("Document1", "{\\rtf1 secret}");
  // Snapshot of the store before the save, so the last check proves that no request changed
  // anything on the server.
  const auto stored_before = StoreContents();
  SaveAs(doctype::kWord, name);
  // A refused name must leave the dialog loaded; the scripted press sets closed_by_click_ from
  // IsLoaded after the click.
  EXPECT_FALSE(closed_by_click_) << "the user may type another name";
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_NE(ui_.messages[0].text.find(kNameRule), std::string::npos) << ui_.messages[0].text;
  ExpectPointerRestored();
  EXPECT_TRUE(fs::is_empty(WordWork()));
  // "../escape" typed from the quenta work folder would land at quenta/escape, so this checks that
  // nothing was written just outside the work folder.
  EXPECT_FALSE(fs::exists(install_ / "quenta" / "escape"));
  EXPECT_EQ(StoreContents(), stored_before);
}

// The length constructor keeps the embedded NUL: std::string("x\0y", 3) has three characters,
// while the plain literal "x\0y" would stop at the NUL and give "x".
INSTANTIATE_TEST_SUITE_P(TypedNames, RefusedName,
                         ::testing::Values("../escape", "a\\b", "..", ".", std::string("x\0y", 3)));

// The server lists the name as a single entry, but the open must refuse it with the same rule as a
// typed name, before anything is written locally or handed to the word processor.
TEST_F(ExchangeTest, AServerNameThatLeavesTheWorkFolderIsNotOpened) {
  WriteBytes(Stored("", "..\\escape.rtf"), "<Document/>");
  Open(doctype::kWord, "..\\escape.rtf");
  EXPECT_FALSE(closed_by_click_);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_NE(ui_.messages[0].text.find(kNameRule), std::string::npos);
  EXPECT_TRUE(fs::is_empty(WordWork()));
  EXPECT_TRUE(office_.word->Documents().empty());
}

TEST_F(ExchangeTest, ASaveTheServerRefusesIsToldOnceAndLeavesTheDialogOpen) {
  office_.spreadsheet->Create("Book1", "<Workbook/>");
  fs::create_directories(server_->store() / "gone");
  // The folder exists while the user walks into it and is removed just before the button press, so
  // the save targets a folder the server no longer has.
  before_click_ = [&] { fs::remove_all(server_->store() / "gone"); };
  SaveAs(doctype::kSpreadsheet, "budget.xml", {"gone"},
         MakeMemorySpreadsheetApplication(office_.spreadsheet));
  EXPECT_FALSE(closed_by_click_);
  // The transport already reported the fault, so the routine must not add its own "was not stored"
  // message on top of it.
  ASSERT_EQ(ui_.messages.size(), 1u) << "the transport's fault message only";
  EXPECT_EQ(ui_.messages[0].text.find("was not stored"), std::string::npos);
  ExpectPointerRestored();
}

// Routines run as the open/save command runs them, against a scripted endpoint.
class DirectCall : public ExchangeTest {
 protected:
  // The endpoint answers "OK" unless a test scripts another reply; messages and pointer states are
  // cleared after loading so that the checks only see what the routine itself shows.
  void SetUp() override {
    ExchangeTest::SetUp();
    endpoint_.Reply(AnswerReply("OK"));
    dialog_ = &LoadDialog();
    dialog_->UrlDomainCombo.text = endpoint_.domain();
    // The current server folder is the root, so the routine sends to the top of the endpoint's
    // store.
    Session().CurServerDir = "/";
    ui_.messages.clear();
    ui_.pointer.clear();
  }
  ScriptedServer endpoint_;
  OpenDialog* dialog_ = nullptr;
};

TEST_F(DirectCall, AnEmptyAnswerWithoutAMessageFromTheTransportIsToldOnce) {
  endpoint_.Reply(AnswerReply(""));
  office_.word->Create("Document1", "{\\rtf1 x}");
  Session().CurDocName = "notes.rtf";
  // RunRoutine wraps the save as the command does, which is what sets and resets the busy pointer
  // that ExpectPointerRestored checks.
  dialog_->RunRoutine(SaveWordFile, dialog_->WORDWORKDIR);
  EXPECT_EQ(
      ui_.messages,
      (std::vector<Shown>{{"The document \"notes.rtf\" was not stored on the Tavrel server: the "
                           "server gave no answer.",
                           kExclamation, ""}}));
  EXPECT_TRUE(dialog_->IsLoaded());
  // One request was sent and the empty answer was not retried.
  EXPECT_EQ(endpoint_.requests().size(), 1u);
  ExpectPointerRestored();
}

// A save the user cancels, as the office program starts saving or while the document is sent:
// the dialog stays open and its status line says that nothing was saved.
TEST_F(DirectCall, ACancelledSaveSaysSoInTheDialogsStatusLine) {
  // A user interface whose progress callback returns false at one chosen step, which the routine
  // treats as the user cancelling.
  struct Cancelling : ScriptedUI {
    ProgressStep cancel_at = ProgressStep::kPreparing;
    // Every other step returns true, so the transfer goes on until it reaches cancel_at.
    bool Progress(const TransferProgress& p) override { return p.step != cancel_at; }
  };
  for (const ProgressStep at : {ProgressStep::kPreparing, ProgressStep::kTransfer}) {
    // The step's number labels any failure, so it is clear which of the two runs went wrong.
    SCOPED_TRACE(static_cast<int>(at));
    Cancelling cancelling;
    cancelling.cancel_at = at;
    // The cancelling interface is swapped in only for the routine; ui_ is put back before the
    // checks so that later code shows through the usual interface again.
    SetUserInterface(&cancelling);
    office_.word->Create("Document1", "{\\rtf1 x}");
    Session().CurDocName = "notes.rtf";
    // The caption is cleared first, so the expected text can only come from this run.
    dialog_->status_label.caption = "";
    dialog_->RunRoutine(SaveWordFile, dialog_->WORDWORKDIR);
    SetUserInterface(&ui_);
    EXPECT_EQ(dialog_->status_label.caption, "Not saved: the transfer was cancelled.");
    EXPECT_TRUE(dialog_->IsLoaded());
    // Cancelling is reported on the status line only, never in a message box.
    EXPECT_TRUE(cancelling.messages.empty());
    // kPreparing runs first, so the shared endpoint's request list can only be checked as empty in
    // that run; cancelling at this step also means the office program never wrote the file.
    if (at == ProgressStep::kPreparing) {
      EXPECT_TRUE(endpoint_.requests().empty());
      EXPECT_FALSE(fs::exists(WordWork() / "notes.rtf")) << "the office program never saved";
    }
  }
}

// One way to arrive at a save with nothing to send; label becomes the test name, arrange prepares
// the office before the save, and message_start is matched as a prefix.
struct NothingToSend {
  const char* label;
  std::function<void(MemoryOffice&)> arrange;
  DocTypeCode type;  // the save routine of this type runs
  std::string message_start;
};

class NothingSent : public DirectCall, public ::testing::WithParamInterface<NothingToSend> {};

// Unlike a save the server refuses, having nothing to send closes the dialog after one exclamation
// message, and the endpoint receives no request at all.
TEST_P(NothingSent, IsToldAndClosesTheDialog) {
  Session().CurDocName = "doc";
  GetParam().arrange(office_);
  Session().CurDocType = GetParam().type;
  dialog_->SaveToXMLFile();
  ASSERT_EQ(ui_.messages.size(), 1u);
  // Only the beginning of the message is fixed; the rest may carry the reason.
  EXPECT_TRUE(StartsWith(ui_.messages[0].text, GetParam().message_start)) << ui_.messages[0].text;
  EXPECT_EQ(ui_.messages[0].style, kExclamation);
  EXPECT_TRUE(endpoint_.requests().empty());
  EXPECT_FALSE(dialog_->IsLoaded());
  ExpectPointerRestored();
}

// This only hands the spreadsheet program to the session; unless arrange also creates a workbook,
// the routine finds a program but no workbook.
void HandOverBook(MemoryOffice& o) {
  Session().office.CallerXLApp = MakeMemorySpreadsheetApplication(o.spreadsheet);
}
void HandOverDeck(MemoryOffice& o) {
  Session().office.CallerPPTApp = MakeMemoryPresentationApplication(o.presentation);
}

// The last lambda turns each case's label into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, NothingSent,
    ::testing::Values(
        NothingToSend{"NoDocument", [](MemoryOffice&) {}, doctype::kWord,
                      "There is no open document to save."},
        NothingToSend{"NoSpreadsheetProgram", [](MemoryOffice&) {}, doctype::kSpreadsheet,
                      "No spreadsheet program was handed over: nothing was saved."},
        NothingToSend{"NoWorkbook", HandOverBook, doctype::kSpreadsheet,
                      "There is no open workbook to save."},
        NothingToSend{"NoPresentationProgram", [](MemoryOffice&) {}, doctype::kPresentation,
                      "No presentation program was handed over: nothing was saved."},
        NothingToSend{"NoPresentation", HandOverDeck, doctype::kPresentation,
                      "There is no open presentation to save."},
        NothingToSend{"WordFileMissing",
                      [](MemoryOffice& o) {
                        o.word->Create("Document1", "{\\rtf1 x}");
                        // Here the document exists but save_writes_file is false, and the routine
                        // is expected to report that it was not saved.
                        o.word->save_writes_file = false;
                      },
                      doctype::kWord, "The document \"doc\" was not saved on the Tavrel server: "},
        NothingToSend{"WorkbookFileMissing",
                      [](MemoryOffice& o) {
                        o.spreadsheet->Create("Book1", "<Workbook/>");
                        o.spreadsheet->save_writes_file = false;
                        HandOverBook(o);
                      },
                      doctype::kSpreadsheet,
                      "The workbook \"doc\" was not saved on the Tavrel server: "},
        NothingToSend{"PresentationFileMissing",
                      [](MemoryOffice& o) {
                        o.presentation->Create("Presentation1", "PK\x03\x04");
                        o.presentation->save_writes_file = false;
                        HandOverDeck(o);
                      },
                      doctype::kPresentation,
                      "The presentation \"doc\" was not saved on the Tavrel server: "},
        NothingToSend{"EmptyWordFile", [](MemoryOffice& o) { o.word->Create("Document1", ""); },
                      doctype::kWord, "The saved file \""},
        NothingToSend{"EmptyWorkbookFile",
                      [](MemoryOffice& o) {
                        o.spreadsheet->Create("Book1", "");
                        HandOverBook(o);
                      },
                      doctype::kSpreadsheet, "The saved file \""},
        NothingToSend{"SaveAsRefused",
                      [](MemoryOffice& o) {
                        o.presentation->Create("Presentation1", "PK");
                        // A single failing save is enough for this case to end in the
                        // presentation's "was not saved" message.
                        o.presentation->failing_saves = 1;
                        HandOverDeck(o);
                      },
                      doctype::kPresentation,
                      "The presentation \"doc\" was not saved on the Tavrel server: "}),
    [](const auto& test) { return std::string(test.param.label); });

// Same missing-file case as above, but against the real server with a copy already stored there.
TEST_F(ExchangeTest, TheServersCopyStaysWhenTheSavedFileIsMissing) {
  // Through the real server this time: the old copy must survive.
  office_.spreadsheet->Create("Book1", "<Workbook>new</Workbook>");
  office_.spreadsheet->save_writes_file = false;
  WriteBytes(Stored("", "budget.xml"), "<Workbook>old</Workbook>");
  // The queued answer is consumed by the overwrite question, so the save goes as far as looking
  // for the saved file.
  ui_.answers.push_back(MessageAnswer::kYes);  // overwrite
  SaveAs(doctype::kSpreadsheet, "budget.xml", {},
         MakeMemorySpreadsheetApplication(office_.spreadsheet));
  // Two messages: the question first, then the reason nothing was sent; the stored bytes must
  // still be the old ones.
  ASSERT_EQ(ui_.messages.size(), 2u);  // the overwrite question, then why nothing was sent
  EXPECT_TRUE(StartsWith(ui_.messages[1].text, "The workbook \"budget.xml\" was not saved"));
  EXPECT_EQ(ReadBytes(Stored("", "budget.xml")), "<Workbook>old</Workbook>");
}

// One document type as the open step sees it.
struct OpenStepCase {
  const char* label;
  DocTypeCode type;
  std::string name;
  std::string stored;
  std::shared_ptr<MemoryProgram> MemoryOffice::*program;
};

class OpenStep : public ExchangeTest, public ::testing::WithParamInterface<OpenStepCase> {
 protected:
  // Applies the case's member pointer to office_ and dereferences the shared_ptr it holds.
  MemoryProgram& Program() { return *(office_.*GetParam().program); }
};

TEST_P(OpenStep, OneFailureIsRetriedWithANewApplicationObject) {
  WriteBytes(Stored("", GetParam().name), GetParam().stored);
  // With one failing open, the retry must succeed without showing the user anything.
  Program().failing_opens = 1;
  Open(GetParam().type, GetParam().name);
  EXPECT_TRUE(closed_by_click_);
  EXPECT_EQ(ui_.messages, std::vector<Shown>{});
  EXPECT_EQ(Program().Documents().size(), 1u);
  EXPECT_TRUE(Program().visible);
  // At least two application objects were created, meaning the retry used a new one; GE allows for
  // more being created.
  EXPECT_GE(Program().applications_created, 2);
}

TEST_P(OpenStep, ASecondFailureIsToldAndClosesTheDialog) {
  WriteBytes(Stored("", GetParam().name), GetParam().stored);
  // With two failing opens the retry fails too: one message starting with the document's name, the
  // dialog closed, and no document left open.
  Program().failing_opens = 2;
  Open(GetParam().type, GetParam().name);
  EXPECT_TRUE(closed_by_click_);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_TRUE(StartsWith(ui_.messages[0].text,
                         "The document \"" + GetParam().name + "\" could not be opened: "))
      << ui_.messages[0].text;
  EXPECT_TRUE(Program().Documents().empty());
  ExpectPointerRestored();
}

INSTANTIATE_TEST_SUITE_P(
    EachType, OpenStep,
    ::testing::Values(
        OpenStepCase{"word", doctype::kWord, "a.rtf",
                     "<?xml version=\"1.0\"?>\r\n<Document><G><D>x</D></G></Document>",
                     &MemoryOffice::word},
        OpenStepCase{"workbook", doctype::kSpreadsheet, "a.xml", "<Workbook/>",
                     &MemoryOffice::spreadsheet},
        OpenStepCase{"presentation", doctype::kPresentation, "a.ppt",
                     "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>AAEC</ppt>",
                     &MemoryOffice::presentation}),
    [](const auto& test) { return std::string(test.param.label); });

// Reuses OpenStepCase, because it needs the same mix of type, name, stored bytes and program.
class VanishedDocument : public ExchangeTest, public ::testing::WithParamInterface<OpenStepCase> {};

TEST_P(VanishedDocument, AFailedFetchClosesTheDialogWithTheTransportsMessageOnly) {
  const OpenStepCase& c = GetParam();
  WriteBytes(Stored("", c.name), c.stored);
  // The file is listed when the dialog shows it but removed just before the press, so the fetch
  // itself fails; c refers to the test parameter, which outlives the callback.
  before_click_ = [&] { fs::remove(Stored("", c.name)); };
  Open(c.type, c.name);
  EXPECT_TRUE(closed_by_click_);
  // The transport shows the server's fault once, and the routine must not add a second message.
  EXPECT_EQ(ui_.messages.size(), 1u) << "the server's fault, shown by the transport";
  // None of the three work folders may gain a file, whatever the type.
  for (const fs::path& work : {WordWork(), BookWork(), SlideWork()})
    EXPECT_TRUE(fs::is_empty(work)) << work;
  EXPECT_TRUE((office_.*c.program)->Documents().empty());
  ExpectPointerRestored();
}

INSTANTIATE_TEST_SUITE_P(EachType, VanishedDocument,
                         ::testing::Values(OpenStepCase{"word", doctype::kWord, "a.rtf",
                                                        "<Document/>", &MemoryOffice::word},
                                           OpenStepCase{"workbook", doctype::kSpreadsheet, "a.xml",
                                                        "<Workbook/>", &MemoryOffice::spreadsheet},
                                           OpenStepCase{"presentation", doctype::kPresentation,
                                                        "a.ppt", "<ppt/>",
                                                        &MemoryOffice::presentation}),
                         [](const auto& test) { return std::string(test.param.label); });

// A download that is not what its type needs.
struct BadDownload {
  const char* label;
  DocTypeCode type;
  std::string name;
  std::string stored;
  Shown told;  // text: its beginning
  bool closes;
};

class Undecodable : public ExchangeTest, public ::testing::WithParamInterface<BadDownload> {};

TEST_P(Undecodable, LeavesTheLocalCopyAsItWasAndSaysWhy) {
  const BadDownload& c = GetParam();
  // Word cases use the Word work folder and every other case uses the presentation work folder,
  // which holds because the cases below are Word or presentation only.
  const fs::path local = (c.type == doctype::kWord ? WordWork() : SlideWork()) / c.name;
  // A local copy is placed under the same name first, so the test can prove the failed decode did
  // not overwrite it.
  WriteBytes(local, "precious local copy");
  WriteBytes(Stored("", c.name), c.stored);
  Open(c.type, c.name);
  EXPECT_EQ(closed_by_click_, c.closes);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_TRUE(StartsWith(ui_.messages[0].text, c.told.text)) << ui_.messages[0].text;
  EXPECT_EQ(ui_.messages[0].style, c.told.style);
  EXPECT_EQ(ReadBytes(local), "precious local copy");
  // Exactly one entry in the work folder: no partial or temporary file is left next to the local
  // copy.
  EXPECT_EQ(std::distance(fs::directory_iterator(local.parent_path()), fs::directory_iterator()), 1)
      << "nothing left beside it";
  EXPECT_TRUE(office_.word->Documents().empty());
  EXPECT_TRUE(office_.presentation->Documents().empty());
  ExpectPointerRestored();
}

// The Word failures close the dialog while the presentation failures keep it open. The three long
// cases take the path that decodes while data arrives and must be refused as the whole text would
// be: 100000 'A's followed by "*AAA" holds a character outside Base64, "QQ==" puts padding before
// more data, and 100001 'A's leave 100001 mod 4 = 1 character that cannot form a group.
INSTANTIATE_TEST_SUITE_P(
    Cases, Undecodable,
    ::testing::Values(
        BadDownload{"WordNotWellFormed",
                    doctype::kWord,
                    "a.rtf",
                    "<Document><G>",
                    {"ERROR: Unable to load the XML document", kOkOnly, ""},
                    true},
        BadDownload{"WordWithoutDocument",
                    doctype::kWord,
                    "a.rtf",
                    "<?xml version=\"1.0\"?><Other><G/></Other>",
                    {"The server's answer for \"a.rtf\" is not a word-processor document",
                     kExclamation, ""},
                    true},
        BadDownload{
            "PresentationNotWellFormed",
            doctype::kPresentation,
            "a.ppt",
            "<ppt>AAEC",
            {"The server's answer for \"a.ppt\" is not a presentation (it is not well-formed "
             "XML): nothing was written.",
             kExclamation, ""},
            false},
        BadDownload{"PresentationWrongEnvelope",
                    doctype::kPresentation,
                    "a.ppt",
                    "<?xml version=\"1.0\" ?><pptx>AAEC</pptx>",
                    {"The server's answer for \"a.ppt\" is not a presentation", kExclamation, ""},
                    false},
        BadDownload{"PresentationNotBase64",
                    doctype::kPresentation,
                    "a.ppt",
                    "<?xml version=\"1.0\" ?><ppt>not*base64</ppt>",
                    {"The presentation \"a.ppt\" could not be decoded; nothing was written",
                     kExclamation, ""},
                    false},
        // Written as this program writes an envelope, so decoded without a parse.
        BadDownload{"PresentationPlainEnvelopeNotBase64",
                    doctype::kPresentation,
                    "a.ppt",
                    "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>not*base64</ppt>",
                    {"The presentation \"a.ppt\" could not be decoded; nothing was written",
                     kExclamation, ""},
                    false},
        // Long enough to be decoded while it arrives: what is refused there is refused as the
        // whole text is.
        BadDownload{"LongPlainEnvelopeNotBase64",
                    doctype::kPresentation,
                    "a.ppt",
                    "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>" +
                        std::string(100000, 'A') + "*AAA</ppt>",
                    {"The presentation \"a.ppt\" could not be decoded; nothing was written",
                     kExclamation, ""},
                    false},
        BadDownload{"LongPlainEnvelopePaddedInside",
                    doctype::kPresentation,
                    "a.ppt",
                    "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>QQ==" +
                        std::string(100000, 'A') + "</ppt>",
                    {"The presentation \"a.ppt\" could not be decoded; nothing was written",
                     kExclamation, ""},
                    false},
        BadDownload{"LongPlainEnvelopeCutShort",
                    doctype::kPresentation,
                    "a.ppt",
                    "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>" +
                        std::string(100001, 'A') + "</ppt>",
                    {"The presentation \"a.ppt\" could not be decoded; nothing was written",
                     kExclamation, ""},
                    false}),
    [](const auto& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace norvane::testing
