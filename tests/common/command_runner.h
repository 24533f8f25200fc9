// Runs a built program through the shell, as a user would, and collects its exit status and the
// exact bytes on its standard streams.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace norvane::test_support {

struct CommandOutcome {
  int status = -1;  // exit status; -1 when the program did not exit (a signal)
  std::string out, err;
};

struct Command {
  std::filesystem::path program{};
  std::vector<std::string> args{};
  std::string input{};        // standard input
  std::string prefix{};       // shell text before the program: a cd, environment assignments
  std::string stdout_to{};    // a file that takes standard output instead of out
  bool merge_stderr = false;  // standard error goes into out, in order, and err stays empty
};

// word in single quotes: the shell passes every byte of it as is.
inline std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The norvane tool built with the tests; empty when NORVANE_TEST_BINARY_DIR is not set.
inline std::filesystem::path BuiltNorvane() {
  const char* build = std::getenv("NORVANE_TEST_BINARY_DIR");
  return build ? std::filesystem::path(build) / "cli" / "norvane" : std::filesystem::path();
}

// All bytes of the file; empty when it cannot be opened, the bytes read so far when a read fails
// (as reading /proc/PID/cmdline of a process that just ended does: ESRCH).
inline std::string ReadStreamFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // The stream insertion turns a read error into failbit; the iterator form lets libstdc++'s
  // underflow exception escape.
  if (in) bytes << in.rdbuf();
  return bytes.str();
}

// Runs the command; its stdin, stdout and stderr files are kept in folder (overwritten).
inline CommandOutcome RunCommand(const Command& command, const std::filesystem::path& folder) {
  const std::filesystem::path in = folder / "stdin", out = folder / "stdout",
                              err = folder / "stderr";
  std::ofstream(in, std::ios::binary) << command.input;
  std::string line = command.prefix;
  if (!line.empty()) line += " ";
  line += ShellQuoted(command.program);
  for (const std::string& arg : command.args) line.append(" ").append(ShellQuoted(arg));
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a chain of string sums here.
  line.append(" <").append(ShellQuoted(in));
  line.append(" >").append(
      ShellQuoted(command.stdout_to.empty() ? out.string() : command.stdout_to));
  line.append(command.merge_stderr ? " 2>&1" : " 2>" + ShellQuoted(err));
  const int raw = std::system(line.c_str());
  CommandOutcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (command.stdout_to.empty()) outcome.out = ReadStreamFile(out);
  if (!command.merge_stderr) outcome.err = ReadStreamFile(err);
  return outcome;
}

// Fixture of the tests that run the built tool: the tool, checked to exist, and a fresh work
// folder of their own, removed afterwards.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_ = BuiltNorvane();
    ASSERT_FALSE(tool_.empty()) << "NORVANE_TEST_BINARY_DIR is not set";
    ASSERT_TRUE(std::filesystem::exists(tool_)) << tool_;
    std::string pattern = std::filesystem::temp_directory_path() / "norvane-tool-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
  static void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::filesystem::path& path) { return ReadStreamFile(path); }

  std::filesystem::path tool_, dir_;
};

}  // namespace norvane::test_support
