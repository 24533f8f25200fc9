// norvane open / save: the add-ins' calls from the command line, the dialog played by a file of
// answers, the in-memory office program telling what it was asked to do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "harness/scratch_server.h"
#include "tests/common/command_runner.h"
#include "tests/common/install_fixture.h"

namespace norvane::testing {
namespace {

using Result = test_support::CommandOutcome;  // out holds standard output and standard error

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  return test_support::ReadStreamFile(path);
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A scratch server with one folder, and the install fixture's settings file naming the install
// folders; the tool runs as a child process and inherits the environment.
class DocumentCommands : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    WriteSettings("", {"Quenta", "Ledra", "Vistan"});
    for (const char* addin : {"quenta", "ledra", "vistan"})
      fs::create_directories(install_ / addin / "work");
    server_ = std::make_unique<tavrel::ScratchServer>();
    fs::create_directories(server_->store() / "archive");  // login needs a listed entry
    book_work_ = install_ / "ledra" / "work";
  }
  void TearDown() override {
    server_.reset();
    InstallTest::TearDown();
  }
  void ResetState() override {}  // the tool runs in a process of its own
  fs::path Stored(const std::string& name) const { return server_->store() / name; }

  Result Norvane(const std::vector<std::string>& args) {
    return test_support::RunCommand(
        {.program = test_support::BuiltNorvane(), .args = args, .merge_stderr = true}, root_);
  }
  std::string Answers(const std::string& steps) {
    const fs::path file = root_ / ("answers" + std::to_string(++answer_files_) + ".txt");
    WriteBytes(file, "# the user\ndomain " + server_->domain() + "\nuser " + server_->user() +
                         "\npassword " + server_->password() + "\nlogin\n" + steps);
    return file.string();
  }
  int answer_files_ = 0;
  std::unique_ptr<tavrel::ScratchServer> server_;
  fs::path book_work_;
};

TEST_F(DocumentCommands, SaveThenOpenAWorkbookThroughTheDialog) {
  const std::string book = "<Workbook>\xE9\xFF</Workbook>";
  WriteBytes(root_ / "budget.xml", book);
  WriteBytes(Stored("budget.xml"), "old");

  const Result saved = Norvane({"save", "--type", "200", "--host", "memory", "--document",
                                (root_ / "budget.xml").string(), "--answers",
                                Answers("save budget.xml\nanswer yes\n")});
  EXPECT_EQ(saved.status, 0) << saved.out;
  EXPECT_NE(saved.out.find("Overwrite \"budget.xml\" on Tavrel server?"), std::string::npos);
  EXPECT_NE(saved.out.find("spreadsheet: save budget.xml as " +
                           (book_work_ / "budget.xml").string() + " (format 46)"),
            std::string::npos)
      << saved.out;
  EXPECT_EQ(ReadBytes(Stored("budget.xml")), "<Workbook>\xC3\xA9\xC3\xBF</Workbook>");

  fs::remove(book_work_ / "budget.xml");
  const Result opened =
      Norvane({"open", "--host", "memory", "--answers", Answers("open budget.xml\n")});
  EXPECT_EQ(opened.status, 0) << opened.out;
  EXPECT_NE(opened.out.find("spreadsheet: open " + (book_work_ / "budget.xml").string() +
                            " read-write\nspreadsheet: show\n"),
            std::string::npos)
      << opened.out;
  EXPECT_EQ(ReadBytes(book_work_ / "budget.xml"), book + "\r\n");
}

TEST_F(DocumentCommands, AMissingFileIsToldAndCancelClosesTheDialog) {
  const Result r = Norvane(
      {"open", "--host", "memory", "--answers", Answers("cd archive\nopen missing.rtf\ncancel\n")});
  EXPECT_EQ(r.status, 3) << r.out;  // cancelled by the user
  EXPECT_NE(r.out.find("File \"missing.rtf\" does not exist in the current FOLDER."),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("left open"), std::string::npos) << "cancel closed it";
}

// save --store-back with the password kept: 0 stored, 3 when the user does not replace
// someone else's save, 1 for a file that did not come from a server.
TEST_F(DocumentCommands, StoreBackEndsWithTheStatusOfWhatHappened) {
  WriteBytes(Stored("budget.xml"), "<Workbook>first</Workbook>");
  const Result opened = Norvane({"open", "--host", "memory", "--answers",
                                 Answers("save-password\nlogin\nopen budget.xml\n")});
  ASSERT_EQ(opened.status, 0) << opened.out;
  const fs::path copy = book_work_ / "budget.xml";
  ASSERT_TRUE(fs::exists(book_work_ / ".tavrel-origin" / "budget.xml")) << opened.out;
  const auto store_back = [&](const std::string& document, const std::string& choice) {
    const fs::path answers = root_ / "choice.txt";
    WriteBytes(answers, choice.empty() ? "" : "choose " + choice + "\n");
    return Norvane({"save", "--store-back", "--type", "200", "--host", "memory", "--document",
                    document, "--answers", answers.string()});
  };

  WriteBytes(copy, "<Workbook>mine</Workbook>");
  // As the office names it: a file URL, with an escaped character.
  const std::string url = "file://" + book_work_.string() + "/budget%2Exml";
  const Result stored = store_back(url, "");
  EXPECT_EQ(stored.status, 0) << stored.out;
  EXPECT_EQ(ReadBytes(Stored("budget.xml")), "<Workbook>mine</Workbook>");

  WriteBytes(Stored("budget.xml"), "<Workbook>theirs</Workbook>");
  for (const char* choice : {"", "Cancel"}) {
    const Result kept = store_back(copy.string(), choice);
    EXPECT_EQ(kept.status, 3) << kept.out;
    EXPECT_NE(kept.out.find("[Replace Theirs | Save As... | Cancel]"), std::string::npos)
        << kept.out;
  }
  EXPECT_EQ(ReadBytes(Stored("budget.xml")), "<Workbook>theirs</Workbook>");
  const Result replaced = store_back(copy.string(), "Replace Theirs");
  EXPECT_EQ(replaced.status, 0) << replaced.out;
  EXPECT_EQ(ReadBytes(Stored("budget.xml")), "<Workbook>mine</Workbook>");

  WriteBytes(root_ / "local.xml", "<Workbook/>");
  const Result foreign = store_back((root_ / "local.xml").string(), "");
  EXPECT_EQ(foreign.status, 1) << foreign.out;
  EXPECT_NE(foreign.out.find("Use Save to Tavrel Server."), std::string::npos) << foreign.out;
}

TEST_F(DocumentCommands, TheExitStatusTellsHowTheDialogEnded) {
  WriteBytes(Stored("notes.rtf"), "not document XML");
  WriteBytes(Stored("letter.rtf"), "<document><p>Dear Anna</p></document>");
  struct Case {
    std::string name, steps;
    int status;
  };
  for (const Case& c : std::vector<Case>{
           {"an open whose document cannot be opened fails", "open notes.rtf\n", 1},
           {"Cancel", "cancel\n", 3},
           {"the answers end with the dialog up: closed without a choice", "", 3},
       }) {
    SCOPED_TRACE(c.name);
    const Result r =
        Norvane({"open", "--type", "100", "--host", "memory", "--answers", Answers(c.steps)});
    EXPECT_EQ(r.status, c.status) << r.out;
  }
  const Result help = Norvane({"--help"});
  EXPECT_NE(help.out.find("3 cancelled by the user"), std::string::npos) << help.out;
  const Result bad = Norvane({"open", "--parent-window", "0x", "--answers", Answers("")});
  EXPECT_EQ(bad.status, 2) << bad.out;
}

TEST_F(DocumentCommands, RefusesAnUnknownStepWithItsLine) {
  const Result r = Norvane({"open", "--host", "memory", "--answers", Answers("jump /\n")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(":6: unknown step \"jump\""), std::string::npos) << r.out;
}

}  // namespace
}  // namespace norvane::testing
