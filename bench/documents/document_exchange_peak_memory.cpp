// Peak resident memory of each document exchange, every one in a fresh process of its own
// against one Tavrel server on 127.0.0.1 that this program runs. Each line gives the document's
// size, the process's peak (VmHWM: the in-memory office program's copy of the document
// included) and their ratio; the target is below 5. With arguments it is that child:
// <case> <domain> <user> <password> <root>.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/documents/exchange_cases.h"
#include "harness/scratch_server.h"

extern char** environ;

namespace norvane::bench {
namespace {

double PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) * 1024.0;
  return 0;
}

// One measured case, as the report starts it in a child process: the words name each argument
// in the one place the command line is read.
struct CaseArguments {
  std::string name;
  std::string domain;
  std::string user;
  std::string password;
  std::string root;
};

int RunCase(const CaseArguments& run) {
  const std::string& name = run.name;
  const std::string& domain = run.domain;
  const std::string& user = run.user;
  const std::string& password = run.password;
  const std::string& root = run.root;
  for (const Case& c : Cases()) {
    if (name != c.name) continue;
    ExchangeBench bench(root, domain, user, password);
    // Made here and moved into the office program: one copy, as a program holds it.
    std::string document;
    if (c.save && c.type == doctype::kSpreadsheet) document = WorkbookDocument(kDocumentSize);
    if (c.save && c.type == doctype::kPresentation) document = PresentationDocument(kDocumentSize);
    if (c.save && c.type == doctype::kWord) document = WordDocument(kDocumentSize);
    Prepare(bench, c, std::move(document));
    const double before = PeakResidentBytes();
    const auto start = std::chrono::steady_clock::now();
    RunRoutine(bench, c);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double peak = PeakResidentBytes();
    const double mb = 1 << 20;
    std::printf(
        "%-18s document %5.1f MB  peak %6.1f MB (%4.2fx)  peak before the exchange %6.1f MB"
        "  wall %.3f s\n",
        c.name, kDocumentSize / mb, peak / mb, peak / kDocumentSize, before / mb, seconds);
    return 0;
  }
  std::fprintf(stderr, "unknown case %s\n", name.c_str());
  return 2;
}

}  // namespace
}  // namespace norvane::bench

int main(int argc, char** argv) {
  using namespace norvane::bench;
  ::setenv("no_proxy", "*", 1);
  if (argc == 6) {
    return RunCase({.name = argv[1],
                    .domain = argv[2],
                    .user = argv[3],
                    .password = argv[4],
                    .root = argv[5]});
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "norvane-peak-XXXXXX");
  if (!::mkdtemp(pattern.data())) return 1;
  int failures = 0;
  {
    tavrel::ScratchServer server;
    const std::string domain = server.domain();
    for (const Case& c : Cases()) {
      std::string self = "/proc/self/exe";
      std::string name = c.name, user = server.user(), password = server.password();
      char* child_argv[] = {argv[0],     name.data(),     const_cast<char*>(domain.c_str()),
                            user.data(), password.data(), pattern.data(),
                            nullptr};
      pid_t pid = 0;
      if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, child_argv, environ) != 0) return 1;
      int status = 0;
      waitpid(pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", c.name);
        ++failures;
      }
    }
  }
  std::filesystem::remove_all(pattern);
  return failures == 0 ? 0 : 1;
}
