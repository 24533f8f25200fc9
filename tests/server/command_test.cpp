// The tavrel-server command: adduser from standard input, demo, serve with a clean stop.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "raw_connection.h"
#include "server/user_store.h"
#include "soap_test_client.h"

// posix_spawn gets this process's environment, so the child sees the same variables as the test.
extern char** environ;

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// The command running with pipes on its standard input and output.
class Command {
 public:
  // Runs the server binary with args, with its standard input and output connected to pipes held
  // by the test.
  explicit Command(std::vector<std::string> args) {
    args.insert(args.begin(), TAVREL_SERVER_BINARY);
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child closes its copy of the parent's write end; otherwise it would hold its own input
    // open and never see end of input after Send.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The argv pointers point into args, which lives until the constructor returns, after
    // posix_spawn has copied them.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends; keeping out[1] open would stop ReadLine from ever seeing
    // end of file after the child exits.
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  // A child that was never reaped is killed and waited for, so no process or zombie outlives the
  // test.
  ~Command() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
    if (input_ >= 0) close(input_);
    close(output_);
  }

  // Writes the whole text and then closes the pipe, so a command gets at most one Send and sees
  // end of input right after the text.
  void Send(const std::string& text) {
    EXPECT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(input_);
    input_ = -1;
  }
  // One line of standard output, "" after 20 s or at the end.
  std::string ReadLine() {
    std::string line;
    char c = 0;
    pollfd ready{output_, POLLIN, 0};
    while (poll(&ready, 1, 20000) == 1 && read(output_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  void Signal(int signal) const { kill(pid_, signal); }
  // The exit status, or -1 when it did not exit normally, or -2 when it still runs after limit
  // (then it is killed).
  int WaitFor(std::chrono::milliseconds limit) {
    // Polls with WNOHANG every 10 ms until the deadline.
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      // pid_ is left as it is here, so the destructor still kills and reaps the process.
      if (std::chrono::steady_clock::now() > end) return -2;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Clearing pid_ stops the destructor from killing or waiting for a process that has already
    // been reaped.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The exit status, or -1 when it did not exit normally.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

// Each test gets a scratch folder named after the test process's pid, and the folder is deleted
// afterwards.
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tavrel-command-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(CommandTest, AddUserReadsThePasswordFromStandardInput) {
  Command adduser({"adduser", "--users", (folder_ / "users").string(), "alice"});
  // The password is sent with a trailing CR LF; the checks below show both characters are stripped
  // before storing.
  adduser.Send("s3cret pass\r\n");
  EXPECT_EQ(adduser.Wait(), 0);

  UserStore users(folder_ / "users");
  EXPECT_TRUE(users.Verify("alice", "s3cret pass"));
  EXPECT_FALSE(users.Verify("alice", "s3cret pass\r"));
}

// demo fills the store and the users file, prints two lines and exits 0; serve is then started on
// that data.
TEST_F(CommandTest, DemoStoreIsServedUntilSigterm) {
  const std::string store = (folder_ / "store").string(), users = (folder_ / "users").string();
  Command demo({"demo", "--store", store, "--users", users});
  EXPECT_EQ(demo.ReadLine(), "demo store ready in " + store);
  EXPECT_EQ(demo.ReadLine(), "user: demo  password: demo");
  ASSERT_EQ(demo.Wait(), 0);

  // An upload cut short by a crash of an earlier run is cleaned up at start.
  const fs::path leftover = folder_ / "store" / "Shared" / ".tavrel" / "upload-x1Y2z3";
  // Creates a stray upload temporary so the next check can show that serve removes it at startup.
  std::ofstream(leftover) << "half";
  ASSERT_TRUE(fs::exists(leftover));

  // Port 0 lets the system choose a free port; the real number is taken from the first line serve
  // prints.
  Command serve({"serve", "--port", "0", "--store", store, "--users", users});
  const std::string line = serve.ReadLine();
  // This is checked after the "listening" line has been read, so the cleanup must happen before
  // the server announces itself.
  EXPECT_FALSE(fs::exists(leftover));
  std::smatch match;
  ASSERT_TRUE(
      std::regex_match(line, match, std::regex(R"(listening on http://127\.0\.0\.1:(\d+))")))
      << line;
  httplib::Client client("http://127.0.0.1:" + match[1].str());
  // Sends one SOAP call with the given operation, folder and name, with the other fields fixed and
  // the demo account's credentials.
  auto call = [&](const std::string& operation, const std::string& dir, const std::string& name) {
    return testing::PostEnvelope(
        client, testing::Envelope(testing::RequestElement(operation, {{"dir", dir},
                                                                      {"name", name},
                                                                      {"type", "2"},
                                                                      {"username", "demo"},
                                                                      {"password", "demo"},
                                                                      {"dtype", "0"}})));
  };
  // Entries come out in name order, with folders as type 1.
  EXPECT_EQ(call("getFiles", "/", "").answer,
            "<files><file name=\"Reports\" type=\"1\" access=\"7\"/>"
            "<file name=\"Shared\" type=\"1\" access=\"7\"/>"
            "<file name=\"Welcome.rtf\" type=\"100\" access=\"7\"/></files>");
  EXPECT_EQ(call("getFiles", "/Reports", "").answer,
            "<files><file name=\"2026\" type=\"1\" access=\"7\"/>"
            "<file name=\"Annual report.pdf\" type=\"400\" access=\"7\"/></files>");
  EXPECT_NE(call("getFiles", "/Reports/2026", "").answer.find("type=\"200\""), std::string::npos);
  // rfind(prefix, 0) == 0 checks that the text starts with the prefix.
  EXPECT_EQ(call("getContent", "/", "Welcome.rtf").answer.rfind("<?xml version=\"1.0\"?>\r\n", 0),
            0u);
  const std::string slides = call("getContent", "/Shared", "Binary sample.ppt").answer;
  EXPECT_EQ(slides.rfind("<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>AAECAwQF", 0), 0u);
  EXPECT_EQ(slides.substr(slides.size() - 14), "/P3+/w==</ppt>");

  // Stalled clients do not hold up the stop.
  std::vector<std::unique_ptr<testing::RawConnection>> stalled;
  // Each connection sends a request line and one header but never the blank line, so the server is
  // left waiting for the rest of the headers.
  for (int i = 0; i < 20; ++i) {
    stalled.push_back(std::make_unique<testing::RawConnection>(std::stoi(match[1].str())));
    stalled.back()->Send("POST /servlet/XMLSOAPRouter HTTP/1.1\r\nHost: x\r\n");
  }
  serve.Signal(SIGTERM);
  // The server must exit with status 0 within 5 s even though those connections are still open.
  EXPECT_EQ(serve.WaitFor(std::chrono::seconds(5)), 0);
}

TEST_F(CommandTest, ServeReadsItsSettingsFileAndTheCommandLineWins) {
  fs::create_directories(folder_ / "store" / "Inbox");
  // Adds the user directly through the library instead of the command.
  AddUser(folder_ / "users", "anna", "secret", HashStrength::kMinimal);
  std::ofstream(folder_ / "tavrel.conf")
      << "# a service's settings\n"
         "port = 1\n"
         "bind = 127.0.0.1\n"
         "store = "
      << (folder_ / "store").string() << "\nusers = " << (folder_ / "users").string() << "\n";
  // The command-line --port 0 overrides "port = 1" from the file; the address printed still comes
  // from the file's bind setting.
  Command serve({"serve", "--config", (folder_ / "tavrel.conf").string(), "--port", "0"});
  std::smatch match;
  const std::string line = serve.ReadLine();
  ASSERT_TRUE(
      std::regex_match(line, match, std::regex(R"(listening on http://127\.0\.0\.1:(\d+))")))
      << line;
  httplib::Client client("http://127.0.0.1:" + match[1].str());
  EXPECT_EQ(testing::PostEnvelope(client, testing::Envelope(testing::RequestElement(
                                              "getFiles", {{"dir", "/"},
                                                           {"name", ""},
                                                           {"type", "2"},
                                                           {"username", "anna"},
                                                           {"password", "secret"},
                                                           {"dtype", "0"}})))
                .answer,
            "<files><file name=\"Inbox\" type=\"1\" access=\"7\"/></files>");
  serve.Signal(SIGTERM);
  EXPECT_EQ(serve.WaitFor(std::chrono::seconds(5)), 0);

  // The key "listen" is unknown here, and the command exits with status 2.
  std::ofstream(folder_ / "bad.conf") << "port = 8080\nlisten = 127.0.0.1\n";
  Command bad({"serve", "--config", (folder_ / "bad.conf").string()});
  EXPECT_EQ(bad.Wait(), 2);
}

TEST_F(CommandTest, OperatorCommandsTakeTheUsersFromTheSettingsFile) {
  const std::string config = (folder_ / "tavrel.conf").string();
  std::ofstream(config) << "port = 8080\nstore = " << folder_.string()
                        << "\nusers = " << (folder_ / "users").string() << "\n";
  // Runs a command, sends input if any is given, collects standard output line by line until an
  // empty line or the end, and returns the exit status with that output.
  const auto run = [&](std::vector<std::string> args, const std::string& input = "") {
    Command command(std::move(args));
    if (!input.empty()) command.Send(input);
    std::string output, line;
    while (!(line = command.ReadLine()).empty()) output += line + "\n";
    return std::make_pair(command.Wait(), output);
  };
  EXPECT_EQ(run({"adduser", "--config", config, "anna"}, "first\n").first, 0);
  EXPECT_EQ(run({"adduser", "--config", config, "bob"}, "bob's\n").first, 0);
  EXPECT_EQ(run({"passwd", "--config", config, "anna"}, "second\n").first, 0);
  // passwd for a user that does not exist exits with status 1.
  EXPECT_EQ(run({"passwd", "--config", config, "carol"}, "x\n").first, 1);
  EXPECT_EQ(run({"users", "--config", config}), std::make_pair(0, std::string("anna\nbob\n")));
  EXPECT_EQ(run({"deluser", "--config", config, "bob"}).first, 0);
  // Deleting the same user again exits with status 1.
  EXPECT_EQ(run({"deluser", "--config", config, "bob"}).first, 1);
  // --users alone works without a settings file and shows that bob is gone.
  EXPECT_EQ(run({"users", "--users", (folder_ / "users").string()}),
            std::make_pair(0, std::string("anna\n")));
  // The passwd run above replaced anna's first password.
  EXPECT_TRUE(UserStore(folder_ / "users").Verify("anna", "second"));
  // Without the file, the command says where the users are.
  EXPECT_EQ(run({"users"}).first, 1);
}

TEST_F(CommandTest, ServeRefusesAMissingStore) {
  Command serve({"serve", "--port", "0", "--store", (folder_ / "none").string(), "--users",
                 (folder_ / "none").string()});
  // Only a non-zero status is required when the store folder does not exist.
  EXPECT_NE(serve.Wait(), 0);
}

}  // namespace
}  // namespace tavrel
