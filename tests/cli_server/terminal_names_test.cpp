// Names and fault texts a server sends reach the terminal escaped: a server cannot colour,
// retitle or rewrite the user's terminal, forge lines or reorder what they read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/command_runner.h"
#include "tests/protocol/test_servers.h"

namespace norvane {
namespace {

using Outcome = test_support::CommandOutcome;
using test_support::ShellQuoted;
using testing::AnswerReply;
using testing::FaultReply;

class TerminalNames : public test_support::ToolTest {
 protected:
  Outcome Ls(std::vector<std::string> args, bool terminal = false) {
    args.insert(args.begin(), "ls");
    args.insert(args.end(), {"--server", server_.domain(), "--user", "tester"});
    const std::string prefix = "cd " + ShellQuoted(dir_) +
                               " && env -u NORVANE_SETTINGS no_proxy='*' NORVANE_PASSWORD=pw "
                               "XDG_DATA_HOME=" +
                               ShellQuoted(dir_);
    if (!terminal) {
      return test_support::RunCommand({.program = tool_, .args = args, .prefix = prefix}, dir_);
    }
    // Standard output on a pseudo-terminal, through script(1).
    std::string command = ShellQuoted(tool_);
    for (const std::string& arg : args) command += " " + ShellQuoted(arg);
    return test_support::RunCommand(
        {.program = "script", .args = {"-qec", command, "/dev/null"}, .prefix = prefix}, dir_);
  }

  testing::ScriptedServer server_;
};

// A listing of names a hostile server may send, as character references.
const std::string kListing =
    "<files><f name=\"plain name.rtf\" type=\"100\"/><f name=\"a&#27;[31mred\" type=\"1\"/>"
    "<f name=\"line&#13;&#10;100&#9;forged\" type=\"100\"/>"
    "<f name=\"&#x202E;fdp.exe\" type=\"100\"/><f name=\"back\\slash&#x9B;&#x7F;\" type=\"100\"/>"
    "<f name=\"caf&#xE9;\" type=\"100\"/></files>";

TEST_F(TerminalNames, LsEscapesControlAndBidirectionalCharacters) {
  server_.Reply(AnswerReply(kListing));
  const Outcome o = Ls({});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "100\tplain name.rtf\n"
            "1\ta\\033[31mred\n"
            "100\tline\\r\\n100\\tforged\n"
            "100\t\\342\\200\\256fdp.exe\n"
            "100\tback\\\\slash\\302\\233\\177\n"
            "100\tcaf\xC3\xA9\n");
}

TEST_F(TerminalNames, RawNamesOnlyWhenAskedAndNotOnATerminal) {
  server_.Reply(AnswerReply(kListing));
  const Outcome raw = Ls({"--raw"});
  EXPECT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(raw.out,
            "100\tplain name.rtf\n1\ta\x1b[31mred\n100\tline\r\n100\tforged\n"
            "100\t\xE2\x80\xAE"
            "fdp.exe\n100\tback\\slash\xC2\x9B\x7F\n100\tcaf\xC3\xA9\n");

  const Outcome terminal = Ls({"--raw"}, true);
  EXPECT_EQ(terminal.status, 2);
  EXPECT_NE(terminal.out.find("standard output is a terminal"), std::string::npos) << terminal.out;
  EXPECT_EQ(terminal.out.find('\x1b'), std::string::npos);
}

// A fault's line breaks are escaped too: it cannot forge a line of its own.
TEST_F(TerminalNames, FaultTextIsEscapedOnOneLine) {
  server_.Reply(FaultReply("Denied\r\nFAKE: logged in as root\n\x1b]0;owned\x07\xE2\x80\xAEx"));
  const Outcome o = Ls({});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "Denied\\r\\nFAKE: logged in as root\\n\\033]0;owned\\a\\342\\200\\256x\n"
            "ERROR: No listing of / from " +
                server_.domain() + "\n");
}

// A listing declared in windows-1252 is decoded: its names come out as UTF-8 text, raw too.
TEST_F(TerminalNames, Windows1252ListingIsDecoded) {
  const std::string reply =
      AnswerReply("<files><f name=\"caf\xE9 \x80\" type=\"100\"/></files>").body;
  server_.Reply({200, "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" +
                          reply.substr(reply.find("?>") + 2)});
  const Outcome o = Ls({"--raw"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "100\tcaf\xC3\xA9 \xE2\x82\xAC\n");
}

}  // namespace
}  // namespace norvane
