// norvane open and save with the office as host: the tool reaches the test office through
// NORVANE_OFFICE and is played by NORVANE_ANSWERS, as the extension runs it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "harness/scratch_server.h"
#include "hosts/libreoffice/uno_strings.h"
#include "platform/office_pipe.h"
#include "tests/common/command_runner.h"
#include "tests/common/foreign_socket.h"
#include "tests/libreoffice/shared_office.h"

namespace norvane::testing {
namespace {
namespace fs = std::filesystem;
using test_support::CommandOutcome;

class OfficeCommands : public SharedOffice<> {
 protected:
  void SetUp() override {
    ::setenv("no_proxy", "*", 1);
    std::string pattern = fs::temp_directory_path() / "norvane-office-commands-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::ofstream settings(root_ / "settings.ini");
    settings << "[Software\\Belvano\\Norvane]\nInstallPath=" << root_.string() << "\n";
    for (const char* addin : {"Quenta", "Ledra", "Vistan"}) {
      fs::create_directories(root_ / addin / "work");
      settings << "[Software\\Belvano\\Norvane\\" << addin
               << "]\nInstallPath=" << (root_ / addin).string() << "\n";
    }
    settings.close();
    server_ = std::make_unique<tavrel::ScratchServer>();
    fs::create_directories(server_->store() / "archive");  // login needs a listed entry
    Office().CloseAll();
  }
  void TearDown() override {
    server_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Runs norvane with the settings, the test office and the answers (steps after the login).
  // The answers' steps, then the office to reach (the test office when empty).
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
  CommandOutcome Norvane(const std::vector<std::string>& args, const std::string& steps,
                         const std::string& office = "") {
    std::ofstream(root_ / "answers.txt")
        << "domain " << server_->domain() << "\nuser " << server_->user() << "\npassword "
        << server_->password() << "\nlogin\n"
        << steps;
    const std::string prefix =
        "NORVANE_SETTINGS=" + test_support::ShellQuoted((root_ / "settings.ini").string()) +
        " NORVANE_OFFICE=" +
        test_support::ShellQuoted(office.empty() ? Office().connection() : office) +
        " NORVANE_ANSWERS=" + test_support::ShellQuoted((root_ / "answers.txt").string());
    return test_support::RunCommand({.program = test_support::BuiltNorvane(),
                                     .args = args,
                                     .prefix = prefix,
                                     .merge_stderr = true},
                                    root_);
  }

  fs::path root_;
  std::unique_ptr<tavrel::ScratchServer> server_;
};

TEST_F(OfficeCommands, SaveADocumentFileThroughWriterThenOpenItThere) {
  // A plain RTF file with a byte above 127 (0xE9, e acute).
  const fs::path file = root_ / "draft.rtf";
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi Salut \xE9t\xE9 Norvane\\par}";

  const CommandOutcome saved =
      Norvane({"save", "--host", "libreoffice", "--type", "100", "--document", file.string()},
              "save draft.rtf\n");
  ASSERT_EQ(saved.status, 0) << saved.out;
  const std::string stored = test_support::ReadStreamFile(server_->store() / "draft.rtf");
  EXPECT_NE(stored.find("Salut"), std::string::npos) << stored;
  // Writer holds the work-folder copy it saved, and the file given stays as it was.
  ASSERT_TRUE(Office().Find(root_ / "Quenta" / "work" / "draft.rtf").is());

  Office().CloseAll();
  fs::remove(root_ / "Quenta" / "work" / "draft.rtf");
  // open's default host is the installed office.
  const CommandOutcome opened = Norvane({"open", "--type", "100"}, "open draft.rtf\n");
  ASSERT_EQ(opened.status, 0) << opened.out;
  const auto doc = Office().Find(root_ / "Quenta" / "work" / "draft.rtf");
  ASSERT_TRUE(doc.is()) << opened.out;
  EXPECT_EQ(TestOffice::WriterText(doc), "Salut \xC3\xA9t\xC3\xA9 Norvane");
}

TEST_F(OfficeCommands, AnOfficeThatCannotBeReachedIsTold) {
  const CommandOutcome r = Norvane({"open", "--host", "libreoffice"}, "", "nonsense,name=x");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("LibreOffice could not be started: "), std::string::npos) << r.out;
}

TEST_F(OfficeCommands, AnOfficePipeOfAnotherAccountIsRefusedWithinSeconds) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  const std::string name = "norvane-foreign-" + std::to_string(::getpid());
  for (const bool owned_by_self : {false, true}) {
    const test_support::ForeignSocket socket(OfficePipePath(name), owned_by_self);
    ASSERT_TRUE(socket.made());
    const auto started = std::chrono::steady_clock::now();
    const CommandOutcome r =
        Norvane({"open", "--host", "libreoffice", "--type", "100"}, "", "pipe,name=" + name);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(r.status, 1) << r.out;
    // Named with its owner, and no office started in its place.
    EXPECT_NE(r.out.find("The office connection " + socket.path()), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("nobody (uid 65534)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("could not be started"), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace norvane::testing
