#include "cli/command_support.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>

namespace norvane::cli {

int RunCommandLine(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
    return kDone;
  } catch (const CLI::ParseError& e) {
    // Help and version are "errors" with exit code 0 to CLI11; every real one is a usage error,
    // whatever code CLI11 gives its kind.
    return app.exit(e) == 0 ? kDone : kUsage;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "ERROR: " << e.what() << '\n';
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
