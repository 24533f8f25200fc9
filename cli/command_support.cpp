#include "cli/command_support.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>

#include "platform/terminal_text.h"

namespace norvane::cli {
namespace {

std::vector<char*>& Arguments() {
  static std::vector<char*> arguments;
  return arguments;
}

}  // namespace

const std::vector<char*>& CommandLine() {
  return Arguments();
}

int RunCommandLine(CLI::App& app, int argc, char** argv) {
  Arguments().assign(argv, argv + argc);
  try {
    app.parse(argc, argv);
    return kDone;
  } catch (const CLI::ParseError& e) {
    // Help and version are "errors" with exit code 0 to CLI11; every real one is a usage error,
    // whatever code CLI11 gives its kind.
    return app.exit(e) == 0 ? kDone : kUsage;
  } catch (const CommandEnded& e) {
    std::cout.flush();
    if (*e.what() != '\0')
      std::cerr << "ERROR: " << EscapeForTerminal(e.what(), TerminalText::kMessage) << '\n';
    return e.Status();
  } catch (const std::exception& e) {
    std::cout.flush();
    // A reason may quote the server's text or names: nothing in it steers the terminal.
    std::cerr << "ERROR: " << EscapeForTerminal(e.what(), TerminalText::kMessage) << '\n';
    return kFailed;
  }
}

std::string ReadStandardInput() {
  std::string bytes;
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) bytes.append(chunk, got);
  if (std::ferror(stdin)) {
    throw CommandFailed(std::string("Unable to read standard input: ") + std::strerror(errno));
  }
  return bytes;
}

void WriteStandardOutput(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
      std::fflush(stdout) != 0) {
    throw CommandFailed(std::string("Unable to write standard output: ") + std::strerror(errno));
  }
}

}  // namespace norvane::cli
