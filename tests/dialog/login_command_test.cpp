// `norvane login` and `norvane history`, run as a user runs them, against tavrel-server on
// 127.0.0.1 with a private settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialog_test_env.h"
#include "harness/scratch_server.h"
#include "server/document_store.h"
#include "support/encryption.h"
#include "support/history.h"
#include "tests/common/command_runner.h"

namespace norvane::testing {
namespace {

using Outcome = test_support::CommandOutcome;
using test_support::ShellQuoted;

class LoginCommandTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    tool_ = test_support::BuiltNorvane();
    ASSERT_FALSE(tool_.empty());
    ASSERT_TRUE(std::filesystem::exists(tool_));
    server_ = std::make_unique<tavrel::ScratchServer>();
    tavrel::DocumentStore(server_->store()).Store("/", "a.doc", 100, "x");
  }
  void TearDown() override {
    server_.reset();
    DialogTest::TearDown();
  }

  // Runs the tool with the test's settings file in force.
  // password, when given, is passed in $NORVANE_PASSWORD.
  // Standard input before the password, as the tool reads them.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
  Outcome Run(const std::vector<std::string>& args, const std::string& input = "",
              const std::string& password = "") {
    std::string prefix = "no_proxy='*' NORVANE_SETTINGS=" + ShellQuoted(settings_);
    if (!password.empty()) prefix += " NORVANE_PASSWORD=" + ShellQuoted(password);
    return test_support::RunCommand(
        {.program = tool_, .args = args, .input = input, .prefix = prefix}, root_);
  }

  std::filesystem::path tool_;
  std::unique_ptr<tavrel::ScratchServer> server_;
};

TEST_F(LoginCommandTest, LoginRecordsTheConnectionAndHistoryListsItWithoutThePassword) {
  Outcome o = Run({"history"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");

  o = Run({"login", "--server", server_->domain(), "--user", "tester", "--password-stdin",
           "--save-password"},
          "secret\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Logged in to " + server_->domain() + " as tester\n");
  const std::string bytes = test_support::ReadStreamFile(HistoryPath());
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(Encryption().DecryptText(bytes.substr(0, bytes.size() - 2), "Lantern42"),
            ConnectionUtils::HistoryHeader() + "\r\n" + server_->domain() + "\ttester\tsecret\r\n");

  // Without options the most recent entry is used, as the dialog's start-up does.
  o = Run({"login"});
  EXPECT_EQ(o.status, 0) << o.err;

  o = Run({"history"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, server_->domain() + "\ttester\tpassword saved\n");
  EXPECT_EQ(o.out.find("secret"), std::string::npos);

  // Another spelling of the server is another entry: the saved password does not go with it.
  o = Run({"login", "--server", "http://" + server_->domain(), "--user", "tester"});
  EXPECT_EQ(o.status, 1);
  o = Run({"login", "--server", "http://" + server_->domain(), "--user", "tester"}, "", "secret");
  EXPECT_EQ(o.status, 0) << o.err;
  o = Run({"history"});
  EXPECT_EQ(o.out, "http://" + server_->domain() + "\ttester\tno password saved\n" +
                       server_->domain() + "\ttester\tpassword saved\n");
}

TEST_F(LoginCommandTest, AFailedLoginRecordsNothing) {
  const Outcome o = Run({"login", "--server", server_->domain(), "--user", "tester"}, "", "nope");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("ERROR: Login to " + server_->domain() + " failed"), std::string::npos)
      << o.err;
  EXPECT_FALSE(std::filesystem::exists(HistoryPath()));
}

TEST_F(LoginCommandTest, EmptyValuesAreRefusedBeforeAnyRequest) {
  const Outcome o = Run({"login", "--server", "  ", "--user", "tester"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("Values are empty!!!"), std::string::npos) << o.err;
}

}  // namespace
}  // namespace norvane::testing
