// A document opened from a Tavrel server stays a server document: its origin is recorded beside
// the work copy, its window names the server and folder, a plain save stores it back after a
// digest check, and work copies nobody holds do not pile up.
#include <sys/stat.h>

#include "automation/store_back.h"
#include "documents/server_origin.h"
#include "exchange_test_env.h"
#include "hosts/memory_presentation.h"
#include "hosts/memory_spreadsheet.h"
#include "support/utilities.h"

namespace norvane::testing {
namespace {

// The record escapes control characters and '%' in values, so a value cannot start a line of its
// own and forge another key.
TEST(ServerOrigin, RecordsReadBackAndHostileValuesStayOnTheirLine) {
  // Built with an explicit length of 13 so the trailing NUL stays in the string; the C-string
  // constructor would stop before it.
  const ServerOrigin origin{"https://docs.example.com:8443", std::string("anna\nadmin=1\0", 13),
                            "/Reports/50%\r\nsha256=0",      "Budget.xml",
                            doctype::kSpreadsheet,           Sha256Hex("abc")};
  const std::string text = EncodeOrigin(origin);
  // rfind at position 0 is a prefix test: the version line comes first and the server line
  // directly after it.
  EXPECT_EQ(text.rfind("norvane-origin 1\nserver=https://docs.example.com:8443\n", 0), 0u);
  // A newline becomes %0A and the NUL becomes %00, so "admin=1" stays part of the user value
  // instead of becoming a key.
  EXPECT_NE(text.find("\nuser=anna%0Aadmin=1%00\n"), std::string::npos);
  // A literal '%' becomes %25 and CR becomes %0D, so "%25" can only decode back to '%'.
  EXPECT_NE(text.find("\nfolder=/Reports/50%25%0D%0Asha256=0\n"), std::string::npos);
  EXPECT_NE(
      text.find("\nsha256=ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"),
      std::string::npos);
  const std::optional<ServerOrigin> back = DecodeOrigin(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->server, origin.server);
  EXPECT_EQ(back->user, origin.user);
  EXPECT_EQ(back->folder, origin.folder);
  EXPECT_EQ(back->name, origin.name);
  EXPECT_EQ(back->type, origin.type);
  EXPECT_EQ(back->digest, origin.digest);
  // The title drops the scheme from the server but keeps the port, and shows the folder decoded,
  // with the name first.
  EXPECT_EQ(ServerTitle(origin), "Budget.xml (docs.example.com:8443/Reports/50%\r\nsha256=0)");
  // With the root folder "/", only the server appears inside the parentheses.
  EXPECT_EQ(ServerTitle({"docs.example.com", "a", "/", "x.rtf", doctype::kWord, ""}),
            "x.rtf (docs.example.com)");

  const std::string digest = Sha256Hex("");
  const std::string good = "server=s\nuser=u\nfolder=/f\nname=n\ntype=100\nsha256=" + digest;
  // An unknown key after a complete record is accepted and does not spoil it.
  EXPECT_TRUE(DecodeOrigin("norvane-origin 1\n" + good + "\nlater=kept apart\n"));
  // Each of these must decode to nothing; the last three append a bad line after an otherwise
  // valid record, so a later line is checked too.
  for (const std::string& bad : std::vector<std::string>{
           "norvane-origin 2\n" + good,                                        // another version
           good,                                                               // no version line
           "norvane-origin 1\nserver=s\nuser=u\nfolder=/f\nname=n\ntype=100",  // no digest
           "norvane-origin 1\n" + good.substr(0, good.size() - 1) + "G",       // not hex
           "norvane-origin 1\n" + good + "\ntype=-4",         // a type that is no code
           "norvane-origin 1\n" + good + "\nname=a%2",        // a cut escape
           "norvane-origin 1\n" + good + "\nfolder=Reports",  // not a server folder
       }) {
    EXPECT_FALSE(DecodeOrigin(bad)) << bad;
  }
}

// One document type as the store back sees it.
struct Kind {
  const char* label;
  DocTypeCode type;
  std::string name;
  // Pointer to the member of MemoryOffice that holds this type's program, e.g.
  // &MemoryOffice::word.
  std::shared_ptr<MemoryProgram> MemoryOffice::*program;
  // Pointer to the ExchangeTest function that returns the work folder where this type's copies
  // live.
  fs::path (ExchangeTest::*work)() const;
  std::string theirs;  // the server's copy someone else saved
  std::string edited;  // what the user's document holds after an edit
};

// Each TEST_P below runs once per Kind in the instantiation, so six times.
class ServerDocument : public ExchangeTest, public ::testing::WithParamInterface<Kind> {
 protected:
  MemoryProgram& Program() { return *(office_.*GetParam().program); }
  fs::path Work() const { return (this->*GetParam().work)(); }
  fs::path Copy() const { return Work() / GetParam().name; }
  std::string Place() const { return server_->domain() + "/reports"; }

  // The server holds a first version in /reports, which the user opens (keeping the password).
  void OpenFromReports() {
    const Kind& k = GetParam();
    fs::create_directories(server_->store() / "reports");
    WriteBytes(Stored("reports", k.name), k.theirs);
    // Goes through the open dialog as a user would, so the record and the kept password come from
    // the real open path.
    Open(k.type, k.name, {"reports"});
    ASSERT_TRUE(closed_by_click_);
    ASSERT_EQ(ui_.messages, std::vector<Shown>{});
    // From here on, any dialog that opens is a failure unless a test installs its own hook.
    ui_.on_show_modal = [](OpenDialog&) { ADD_FAILURE() << "the dialog was shown"; };
  }
  void Edit(const std::string& content) {
    Program().Active()->content = content;
    // Marking the document modified is what a store back saves; content alone would not count as
    // an edit.
    Program().Active()->modified = true;
  }
  std::string Digest(const std::string& name) const {
    // Hashes the server's current bytes, to compare with the digest kept in the record.
    return Sha256Hex(ReadBytes(Stored("reports", name)));
  }
};

TEST_P(ServerDocument, OpenRecordsTheOriginAndSaveStoresBackWithoutADialog) {
  const Kind& k = GetParam();
  OpenFromReports();
  const std::optional<ServerOrigin> origin = ReadOrigin(Copy().string());
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->server, server_->domain());
  EXPECT_EQ(origin->user, server_->user());
  EXPECT_EQ(origin->folder, "/reports");
  EXPECT_EQ(origin->name, k.name);
  EXPECT_EQ(origin->type, k.type);
  // The recorded digest is of the bytes fetched at open, not of the work copy.
  EXPECT_EQ(origin->digest, Digest(k.name)) << "the server content as received";
  struct stat record {
  }, folder{};
  ASSERT_EQ(::stat(OriginRecordPath(Copy().string()).c_str(), &record), 0);
  ASSERT_EQ(::stat((Work() / kOriginFolder).c_str(), &folder), 0);
  // Masking with 0777 keeps only the permission bits: the record is owner read and write only, and
  // its folder owner-only.
  EXPECT_EQ(record.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(Program().Active()->title, k.name + " (" + Place() + ")");

  // Two saves in a row: the digest recorded at the first is the one the second finds.
  for (const std::string& edit : {k.edited, k.edited + k.edited}) {
    Edit(edit);
    ui_.pointer.clear();
    EXPECT_EQ(StoreBack(k.type, Copy().string()), StoreBackOutcome::kStored);
    EXPECT_EQ(ui_.messages, std::vector<Shown>{});
    ExpectPointerRestored();
    EXPECT_NE(ReadBytes(Stored("reports", k.name)), k.theirs);
    // After each store the record holds the digest of the new server bytes.
    EXPECT_EQ(ReadOrigin(Copy().string())->digest, Digest(k.name));
    EXPECT_FALSE(Program().Active()->modified);
    EXPECT_EQ(Program().Active()->title, k.name + " (" + Place() + ")");
  }
}

TEST_P(ServerDocument, SomeoneElsesSaveIsNeverReplacedWithoutAsking) {
  const Kind& k = GetParam();
  OpenFromReports();
  // Changing the server copy after the open makes its digest differ from the recorded one.
  WriteBytes(Stored("reports", k.name), "their newer version");
  Edit(k.edited);

  // Choice index 2 is Cancel and nullopt is a box closed without a choice; both must give
  // kCancelled and store nothing.
  ui_.choices = {2, std::nullopt};  // Cancel, then the box closed
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(StoreBack(k.type, Copy().string()), StoreBackOutcome::kCancelled);
    EXPECT_EQ(ReadBytes(Stored("reports", k.name)), "their newer version");
    EXPECT_TRUE(Program().Active()->modified);
  }
  // The question is asked once per attempt, hence two messages.
  ASSERT_EQ(ui_.messages.size(), 2u);
  EXPECT_EQ(ui_.messages[0].text, "Someone else has saved " + QuotedName(k.name) + " on " +
                                      Place() +
                                      " since you opened it.\r\nReplace their version with yours, "
                                      "save yours under another name, or cancel?");
  // The '&' marks each button's access key.
  EXPECT_EQ(ui_.choice_answers[0],
            (std::vector<std::string>{"&Replace Theirs", "Save &As...", "Cancel"}));

  ui_.messages.clear();
  ui_.choices = {0};  // Replace Theirs
  EXPECT_EQ(StoreBack(k.type, Copy().string()), StoreBackOutcome::kStored);
  // The only message is the conflict question itself; replacing adds none.
  EXPECT_EQ(ui_.messages.size(), 1u);
  EXPECT_NE(ReadBytes(Stored("reports", k.name)), "their newer version");
  EXPECT_FALSE(Program().Active()->modified);
  ui_.ExpectScriptUsed();
}

TEST_P(ServerDocument, SaveAsFromTheConflictStartsInTheDocumentsFolder) {
  const Kind& k = GetParam();
  OpenFromReports();
  WriteBytes(Stored("reports", k.name), "their newer version");
  Edit(k.edited);
  // Choice index 1 is "Save As...", which opens the dialog instead of storing over the changed
  // copy.
  ui_.choices = {1};  // Save As...
  std::string folder, offered, user;
  ui_.on_show_modal = [&](OpenDialog& d) {
    folder = d.ImageCombo.SelectedText();
    offered = d.FilenameText.text;
    user = d.UsernameText.text;
    // Typing a new name and confirming stores under it in the same folder.
    d.FilenameText.text = "mine " + k.name;
    d.OpenButton_Click();
  };
  EXPECT_EQ(StoreBack(k.type, Copy().string()), StoreBackOutcome::kStored);
  EXPECT_EQ(folder, "/reports");
  EXPECT_EQ(offered, k.name);
  EXPECT_EQ(user, server_->user());
  // Saving under another name must leave the other user's version untouched.
  EXPECT_EQ(ReadBytes(Stored("reports", k.name)), "their newer version");
  ASSERT_TRUE(fs::exists(Stored("reports", "mine " + k.name)));
  // The document now belongs to its new name on the server.
  const std::optional<ServerOrigin> moved = ReadOrigin(Program().Active()->FullName());
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->name, "mine " + k.name);
  EXPECT_EQ(Program().Active()->title, "mine " + k.name + " (" + Place() + ")");
}

TEST_P(ServerDocument, AFailedStoreLeavesTheDocumentModifiedAndSaysWhy) {
  const Kind& k = GetParam();
  OpenFromReports();
  Edit(k.edited);
  Program().failing_saves = 1;  // the office refuses to save into the work folder
  EXPECT_EQ(StoreBack(k.type, Copy().string()), StoreBackOutcome::kFailed);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_NE(ui_.messages[0].text.find("was not saved on the Tavrel server"), std::string::npos)
      << ui_.messages[0].text;
  EXPECT_TRUE(Program().Active()->modified);
  // The digest matched, but the failed save left the server with the version first opened.
  EXPECT_EQ(ReadBytes(Stored("reports", k.name)), k.theirs);

  ui_.messages.clear();
  // With the server gone, the same store back fails with a single message and the edit is still
  // kept.
  server_->Stop();  // the server has gone: nothing can be compared or stored
  EXPECT_EQ(StoreBack(k.type, Copy().string()), StoreBackOutcome::kFailed);
  EXPECT_EQ(ui_.messages.size(), 1u);
  EXPECT_TRUE(Program().Active()->modified);
}

TEST_P(ServerDocument, WithoutAKeptPasswordTheDialogAsksAtItsConnectionPage) {
  const Kind& k = GetParam();
  fs::create_directories(server_->store() / "reports");
  WriteBytes(Stored("reports", k.name), k.theirs);
  // The copy and its record are written directly rather than opened through the dialog, so no
  // password is kept.
  WriteBytes(Copy(), k.edited);
  Program().Open(Copy().string(), false);
  WriteOrigin(Copy().string(),
              {server_->domain(), server_->user(), "/reports", k.name, k.type, Digest(k.name)});

  // The first round cancels at the dialog (kCancelled); the second logs in and stores (kStored).
  for (const bool log_in : {false, true}) {
    bool asked_for_password = false;
    ui_.on_show_modal = [&](OpenDialog& d) {
      // The dialog must open on its connection page, with server and user taken from the record
      // and the focus on an empty password.
      asked_for_password = d.ConnectionFrame.visible && d.active_control == &d.PasswordText &&
                           d.UrlDomainCombo.text == server_->domain() &&
                           d.UsernameText.text == server_->user() && d.PasswordText.text.empty();
      EXPECT_EQ(ui_.messages, std::vector<Shown>{}) << "no login that must fail";
      if (!log_in) return d.Cancel_Click();
      d.PasswordText.text = server_->password();
      d.LogInButton_Click();
      // Logging in alone completes the store; no file choice follows.
      EXPECT_FALSE(d.IsLoaded()) << "the login alone closes it";
    };
    EXPECT_EQ(StoreBack(k.type, Copy().string()),
              log_in ? StoreBackOutcome::kStored : StoreBackOutcome::kCancelled);
    EXPECT_TRUE(asked_for_password);
  }
  EXPECT_NE(ReadBytes(Stored("reports", k.name)), k.theirs);
}

TEST_P(ServerDocument, AFailedOpenLeavesNoCopyAndUnheldCopiesGoAtTheNextOpen) {
  const Kind& k = GetParam();
  fs::create_directories(server_->store() / "reports");
  WriteBytes(Stored("reports", k.name), k.theirs);
  // With the open made to fail, neither a work copy nor its record may remain.
  Program().failing_opens = 2;
  Open(k.type, k.name, {"reports"});
  EXPECT_FALSE(fs::exists(Copy()));
  EXPECT_FALSE(fs::exists(OriginRecordPath(Copy().string())));

  // Copies from earlier days: one nobody holds (with its record), one the program holds, one
  // another office has locked, and one just written.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
  for (const char* name : {"gone", "held", "locked", "young"}) {
    WriteBytes(Work() / name, name);
    WriteOrigin((Work() / name).string(),
                {server_->domain(), server_->user(), "/", name, k.type, Sha256Hex(name)});
    if (std::string(name) != "young") fs::last_write_time(Work() / name, old);
  }
  // A file named ".~lock.<name>#" marks "locked" as open in another office.
  WriteBytes(Work() / ".~lock.locked#", "");
  Program().Open((Work() / "held").string(), false);
  ui_.messages.clear();
  // This second open is what removes the copy nobody holds.
  Open(k.type, k.name, {"reports"});
  EXPECT_EQ(ui_.messages, std::vector<Shown>{});
  // Only "gone" and its record go; a held, locked or recent copy stays together with its record.
  EXPECT_FALSE(fs::exists(Work() / "gone"));
  EXPECT_FALSE(fs::exists(OriginRecordPath((Work() / "gone").string())));
  for (const char* kept : {"held", "locked", "young"}) {
    EXPECT_TRUE(fs::exists(Work() / kept)) << kept;
    EXPECT_TRUE(fs::exists(OriginRecordPath((Work() / kept).string()))) << kept;
  }
  EXPECT_TRUE(fs::exists(Copy()));
}

TEST_P(ServerDocument, ACopyWithoutARecordIsNotStoredAnywhere) {
  const Kind& k = GetParam();
  WriteBytes(Copy(), k.edited);
  Program().Open(Copy().string(), false);
  Program().Active()->modified = true;
  // Without a record there is no server or folder to store to, so the store back fails with a
  // message and leaves the edit modified.
  EXPECT_EQ(StoreBack(k.type, Copy().string()), StoreBackOutcome::kFailed);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, "Norvane does not know which Tavrel server " +
                                      QuotedName(k.name) +
                                      " came from, so it was not stored there. Use Save to "
                                      "Tavrel Server.");
  EXPECT_TRUE(Program().Active()->modified);
}

// Six kinds: a short and a long variant of each document type, where the long contents have 100000
// and 90000 repeated characters.
INSTANTIATE_TEST_SUITE_P(
    EachType, ServerDocument,
    ::testing::Values(
        Kind{"word", doctype::kWord, "Budget.rtf", &MemoryOffice::word, &ExchangeTest::WordWork,
             "<?xml version=\"1.0\"?>\r\n<Document><G><D>first</D></G></Document>",
             "{\\rtf1 edited}"},
        Kind{"workbook", doctype::kSpreadsheet, "Budget.xml", &MemoryOffice::spreadsheet,
             &ExchangeTest::BookWork, "<Workbook>first</Workbook>", "<Workbook>edited</Workbook>"},
        Kind{"presentation", doctype::kPresentation, "Budget.ppt", &MemoryOffice::presentation,
             &ExchangeTest::SlideWork,
             "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>Zmlyc3Q=</ppt>", "edited"},
        // Long enough to be hashed while they arrive.
        Kind{"long_workbook", doctype::kSpreadsheet, "Budget.xml", &MemoryOffice::spreadsheet,
             &ExchangeTest::BookWork, "<Workbook>" + std::string(100000, 'w') + "</Workbook>",
             "<Workbook>" + std::string(90000, 'e') + "</Workbook>"},
        Kind{"long_word", doctype::kWord, "Budget.rtf", &MemoryOffice::word,
             &ExchangeTest::WordWork,
             "<?xml version=\"1.0\"?>\r\n<Document><G><D>" + std::string(100000, 'w') +
                 "</D></G></Document>",
             "{\\rtf1 " + std::string(90000, 'e') + "}"},
        Kind{"long_presentation", doctype::kPresentation, "Budget.ppt", &MemoryOffice::presentation,
             &ExchangeTest::SlideWork,
             "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>" + std::string(100000, 'Q') +
                 "</ppt>",
             std::string(90000, 'e')}),
    [](const auto& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace norvane::testing
