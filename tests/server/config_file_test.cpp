// The settings file of tavrel-server: its lines become options, the command line wins, and every
// malformed line is refused with its number.
#include "server/config_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <stdexcept>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Putting the process id in the name keeps test processes that run at the same time from
    // sharing one file.
    file_ = fs::temp_directory_path() / ("tavrel-config-" + std::to_string(::getpid()));
  }
  void TearDown() override { fs::remove(file_); }
  // Binary mode writes "\r\n" exactly as given, so the parser sees the carriage returns that the
  // first test depends on.
  void Write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  // The first predicate says which names exist at all and is always kKnown. The second, from
  // wanted, picks the settings this command takes, so a narrower wanted drops the other lines of
  // the file.
  std::vector<std::string> Expanded(std::vector<std::string> args,
                                    const std::set<std::string, std::less<>>& wanted = kKnown) {
    return WithConfigFile(
        std::move(args), [](std::string_view name) { return kKnown.count(name) > 0; },
        [&](std::string_view name) { return wanted.count(name) > 0; });
  }
  // The transparent comparator std::less<> lets count() take the string_view that the predicates
  // receive without building a std::string.
  static inline const std::set<std::string, std::less<>> kKnown = {"port", "bind", "store", "users",
                                                                   "max-request-mb"};
  fs::path file_;
};

TEST_F(ConfigFileTest, LinesBecomeOptionsBeforeConfigAndTheCommandLineWins) {
  // The first "#" line is a whole-line comment and the " # loopback only" tail is dropped, but
  // "#1" in the store path is kept. The expected results show a "#" begins a comment only at the
  // start of a line or after whitespace. The trailing "\r" is stripped too.
  Write(
      "# the service\n"
      "port = 8080\r\n"
      "  bind=127.0.0.1   # loopback only\n"
      "\n"
      "store = /srv/tavrel#1\n"
      "users = /var/lib/tavrel/users\n"
      "port = 8081\n");
  // The file's options go right after the command name, ahead of --config. --users is on the
  // command line, so the file's users line is skipped. Port is set twice and appears once, as
  // 8081, after store: each name takes its last line's value and that line's place.
  EXPECT_EQ(
      Expanded({"serve", "--config", file_.string(), "--users", "/tmp/u"}),
      (std::vector<std::string>{"serve", "--bind=127.0.0.1", "--store=/srv/tavrel#1", "--port=8081",
                                "--config", file_.string(), "--users", "/tmp/u"}));
  // Both "--port=9" and the "--config=path" form count, so the file's port is skipped and its
  // users line is now used.
  EXPECT_EQ(
      Expanded({"serve", "--port=9", "--config=" + file_.string()}),
      (std::vector<std::string>{"serve", "--port=9", "--bind=127.0.0.1", "--store=/srv/tavrel#1",
                                "--users=/var/lib/tavrel/users", "--config=" + file_.string()}));
  // A command that needs only some of the settings takes only those.
  EXPECT_EQ(Expanded({"users", "--config", file_.string()}, {"users"}),
            (std::vector<std::string>{"users", "--users=/var/lib/tavrel/users", "--config",
                                      file_.string()}));
  // Without --config, or after "--", nothing is read.
  EXPECT_EQ(Expanded({"serve", "--port", "1"}), (std::vector<std::string>{"serve", "--port", "1"}));
  // After "--", "--config" is a plain argument with no path, and nothing is read.
  EXPECT_EQ(Expanded({"adduser", "--", "--config"}),
            (std::vector<std::string>{"adduser", "--", "--config"}));
}

TEST_F(ConfigFileTest, MalformedLinesAreRefusedWithTheirNumber) {
  // Each message is matched as a substring of the error text, so it needs only the part that
  // identifies the fault.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"port 8080\n", "line 1: expected name = value"},
      {"\n# ok\nport =\n", "line 3: no value for port"},
      {"Port = 1\n", "line 1: a name is lower-case letters"},
      {"--port = 1\n", "line 1: a name is lower-case letters"},
      {"por t = 1\n", "line 1: a name is lower-case letters"},
      {"password = x\n", "line 1: unknown setting password"},
      {"config = /etc/other\n", "line 1: unknown setting config"},
      {"port = 1\n" + std::string(70000, '#') + "\n", "larger than 64 KiB"},
  };
  for (const auto& c : cases) {
    Write(c.text);
    try {
      Expanded({"serve", "--config", file_.string()});
      // ADD_FAILURE, not FAIL, so one accepted case does not stop the remaining cases from being
      // checked.
      ADD_FAILURE() << "accepted: " << c.text.substr(0, 40);
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  // A --config path that does not exist is refused as well.
  fs::remove(file_);
  EXPECT_THROW(Expanded({"serve", "--config", file_.string()}), std::runtime_error);
}

}  // namespace
}  // namespace tavrel
