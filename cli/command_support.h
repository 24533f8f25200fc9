// What every command group shares: exit statuses, failure reporting and byte-exact standard
// streams.
#pragma once

#include <CLI/CLI.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::cli {

// Exit statuses of the tool.
enum ExitStatus : int {
  kDone = 0,       // the command did its work (also --help and --version)
  kFailed = 1,     // the command failed; the reason is on standard error
  kUsage = 2,      // the command line was wrong; the reason is on standard error
  kCancelled = 3,  // the user cancelled the command
};

// Thrown to end a command with a status other than kDone; a non-empty message is printed as
// RunCommandLine prints failures.
class CommandEnded : public std::runtime_error {
 public:
  explicit CommandEnded(ExitStatus status, const std::string& message = {})
      : std::runtime_error(message), status_(status) {}
  ExitStatus Status() const { return status_; }

 private:
  ExitStatus status_;
};

// Thrown by a command that cannot do its work; the message is the reason, without "ERROR: ".
// Any other std::exception out of a command counts as failure too.
class CommandFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses the command line, which runs the chosen subcommand's callback, and turns the outcome
// into an exit status: usage errors print CLI11's message, failures "ERROR: " + reason, with
// control characters escaped (EscapeForTerminal, kMessage).
int RunCommandLine(CLI::App& app, int argc, char** argv);
// The arguments RunCommandLine was given, the program first; empty before it is called.
const std::vector<char*>& CommandLine();

// Every byte of standard input, until its end; throws CommandFailed on a read error.
std::string ReadStandardInput();
// Writes bytes to standard output unchanged and flushes; throws CommandFailed when that fails.
void WriteStandardOutput(std::string_view bytes);

}  // namespace norvane::cli
