// Runs the built norvane tool against a scratch Tavrel server on 127.0.0.1: listing, folders,
// and documents of every type stored with put and fetched back with get.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "harness/scratch_server.h"
#include "tests/common/command_runner.h"
#include "tests/common/refused_port.h"

namespace norvane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using Outcome = test_support::CommandOutcome;
using test_support::ShellQuoted;

class ServerCommands : public test_support::ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directories(dir_ / "data");
  }

  // Runs the tool in the test folder with the password in the environment (unless password is
  // null) and input on standard input; the history lives in the test folder.
  Outcome Run(const std::vector<std::string>& args, const char* password = "secret",
              const std::string& input = "") {
    std::string prefix =
        "cd " + ShellQuoted(dir_) +
        " && env -u NORVANE_SETTINGS -u NORVANE_PASSWORD no_proxy='*' XDG_DATA_HOME=" +
        ShellQuoted(dir_ / "data");
    if (password) prefix += " NORVANE_PASSWORD=" + ShellQuoted(password);
    return test_support::RunCommand(
        {.program = tool_, .args = args, .input = input, .prefix = prefix}, dir_);
  }
  // Runs a server command against the scratch server.
  Outcome Server(std::vector<std::string> args, const char* password = "secret",
                 const std::string& input = "") {
    args.insert(args.end(), {"--server", server_.domain(), "--user", "tester"});
    return Run(args, password, input);
  }

  tavrel::ScratchServer server_;
};

TEST_F(ServerCommands, LsPrintsTypeTabNameInTheServersOrder) {
  ASSERT_EQ(Server({"mkdir", "/", "Zeta"}).status, 0);
  ASSERT_EQ(Server({"mkdir", "/", "  Alpha   Folder "}).status, 0);  // blanks collapsed
  Write(Path("a.xml"), "<Workbook/>");
  ASSERT_EQ(Server({"put", "/", "book.xml", "a.xml", "--type", "200"}).status, 0);
  const Outcome o = Server({"ls"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "1\tAlpha Folder\n1\tZeta\n200\tbook.xml\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(Server({"ls", "/Zeta", "--type", "100"}).out, "");
}

TEST_F(ServerCommands, MkdirRefusesAListedNameAndRmDeletesWithTheListedType) {
  ASSERT_EQ(Server({"mkdir", "/", "Reports"}).status, 0);
  const Outcome again = Server({"mkdir", "/", "Reports"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "ERROR: Folders already exists!\n");
  Write(Path("d.rtf"), "{\\rtf1 x}");
  ASSERT_EQ(Server({"put", "/Reports", "d.rtf", "d.rtf", "--type", "100"}).status, 0);

  EXPECT_EQ(Server({"rm", "/Reports", "d.rtf"}).status, 0);
  EXPECT_EQ(Server({"rm", "/", "Reports"}).status, 0);
  EXPECT_EQ(Server({"ls"}).out, "");
  const Outcome missing = Server({"rm", "/", "Reports"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "ERROR: Reports is not in /\n");
}

TEST_F(ServerCommands, EveryDocumentTypeComesBackAsItWasStored) {
  // Windows-1252 text with every byte from 0x80 up (the five undefined ones included).
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Caf\xE9 \\'e9 {\\b bold}\\par "s + high + "}";
  const std::string workbook = "<?xml version=\"1.0\"?>\r\n<Workbook>\r\n" + high + "\t</Workbook>";
  std::string presentation(300000, '\0');
  std::mt19937 random(7);
  for (char& c : presentation) c = static_cast<char>(random());

  const struct {
    std::string name, type, bytes, expected;
  } cases[] = {{"doc.rtf", "100", rtf, rtf},
               {"book.xml", "200", workbook, workbook + "\r\n"},  // a line end is added
               {"deck.ppt", "300", presentation, presentation}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(Path("in"), c.bytes);
    const Outcome put = Server({"put", "/", c.name, "in", "--type", c.type});
    ASSERT_EQ(put.status, 0) << put.err;
    EXPECT_EQ(put.out, "");
    const Outcome get = Server({"get", "/", c.name});  // written as NAME in the current folder
    ASSERT_EQ(get.status, 0) << get.err;
    EXPECT_TRUE(Read(Path(c.name)) == c.expected);
  }
  // The presentation travels in its envelope, without a line end anywhere.
  const std::string stored = Read(server_.store() / "deck.ppt");
  const std::string head = "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>";
  EXPECT_EQ(stored.substr(0, head.size()), head);
  EXPECT_EQ(stored.substr(stored.size() - 6), "</ppt>");
  EXPECT_EQ(stored.find('\n'), std::string::npos);
}

// A presentation envelope written as this program writes it is decoded without a parse; any
// other form the same as the XML parser reads it.
TEST_F(ServerCommands, PresentationEnvelopesOfEveryFormGiveTheirBytes) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>";
  const struct {
    const char* name;
    std::string stored, expected;
  } cases[] = {
      {"plain.ppt", head + "QUJD</ppt>", "ABC"},
      {"lines.ppt", head + "QU\r\nJD\n</ppt>", "ABC"},
      {"reference.ppt", head + "QU&#74;D</ppt>", "ABC"},
      {"blank.ppt", head + " \n </ppt>", ""},
      {"spaced.ppt", "<?xml version=\"1.0\"?>\n<ppt>\nQUJD\n</ppt>\n", "ABC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(server_.store() / c.name, c.stored);
    const Outcome get = Server({"get", "/", c.name});
    ASSERT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(Read(Path(c.name)), c.expected);
  }
}

TEST_F(ServerCommands, FailedFetchLeavesAnExistingFileAlone) {
  Write(Path("keep.ppt"), "precious");
  Write(server_.store() / "broken.ppt", "<ppt>not*base64</ppt>");  // listed as type 300
  Write(server_.store() / "broken.rtf", "<Document><G>");          // not well-formed
  for (const char* name : {"broken.ppt", "broken.rtf", "absent.ppt"}) {
    const Outcome o = Server({"get", "/", name, "-o", "keep.ppt"});
    EXPECT_EQ(o.status, 1) << name;
    EXPECT_NE(o.err.find("ERROR: "), std::string::npos) << o.err;
  }
  EXPECT_EQ(Read(Path("keep.ppt")), "precious");
  EXPECT_EQ(Server({"get", "/", "absent.ppt", "-o", "keep.ppt"}).err,
            "ERROR: File absent.ppt does not exist in the current FOLDER.\n");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"data", "keep.ppt", "stderr", "stdin", "stdout"}));
}

TEST_F(ServerCommands, NameThatIsNotAFileNameNeedsAnOutputFile) {
  for (const char* name : {"..", ".", "a/b"}) {
    const Outcome o = Server({"get", "/", name});
    EXPECT_EQ(o.status, 1) << name;
    EXPECT_EQ(o.err, "ERROR: The name "s + name + " cannot be a file name here; give -o FILE\n");
  }
}

TEST_F(ServerCommands, PasswordFromStandardInputOrEnvironmentOnly) {
  Outcome o = Server({"ls", "--password-stdin"}, nullptr, "secret\n");
  EXPECT_EQ(o.status, 0) << o.err;
  o = Server({"ls"}, "wrong");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err.substr(o.err.find('\n') + 1),
            "ERROR: No listing of / from " + server_.domain() + "\n");
  EXPECT_NE(o.err.find("password"), std::string::npos) << "the server's fault text: " << o.err;
  EXPECT_EQ(Server({"ls", "--password", "secret"}).status, 2);
}

TEST_F(ServerCommands, WithoutServerTheMostRecentHistoryEntryIsUsed) {
  ASSERT_EQ(Server({"mkdir", "/", "Before"}).status, 0);  // a login needs a listing with entries
  const Outcome login = Run({"login", "--server", server_.domain(), "--user", "tester",
                             "--password-stdin", "--save-password"},
                            nullptr, "secret\n");
  ASSERT_EQ(login.status, 0) << login.err;
  ASSERT_EQ(Run({"mkdir", "/", "FromHistory"}, nullptr).status, 0);
  EXPECT_EQ(Run({"ls"}, nullptr).out, "1\tBefore\n1\tFromHistory\n");
  // Another user name does not get the saved password.
  EXPECT_EQ(Run({"ls", "--user", "someone"}, nullptr).status, 1);
}

TEST_F(ServerCommands, UsageErrors) {
  Write(Path("f"), "x");
  EXPECT_EQ(Server({"put", "/", "n", "f"}).status, 2);                   // no --type
  EXPECT_EQ(Server({"put", "/", "n", "f", "--type", "400"}).status, 2);  // not a stored type
  EXPECT_EQ(Server({"ls", "--type", "40000"}).status, 2);
  EXPECT_EQ(Run({"ls", "--user", "tester"}).status, 2);            // no server and no history
  EXPECT_EQ(Run({"ls", "--server", server_.domain()}).status, 2);  // no user
}

TEST_F(ServerCommands, ServerDownIsAFailureWithTheConnectionMessage) {
  const test_support::RefusedPort refusing;
  const std::string domain = refusing.domain();
  const Outcome o = Run({"ls", "--server", domain, "--user", "tester"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "ERROR: Connection to specified Tavrel Server failed. The Server could be down.\n"
            "Try connecting to another server or try Later...\n"
            "Server " +
                domain + ": Couldn't connect to server\n" + "ERROR: No listing of / from " +
                domain + "\n");
}

}  // namespace
}  // namespace norvane
