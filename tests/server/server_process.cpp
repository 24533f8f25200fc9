/*
 * Starts the server binary as a child process with a pipe on its stdout. It reads the first line
 * to learn the port the server was given, and kills the child with SIGKILL on Kill or destruction.
 */
#include "server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace tavrel::testing {

ServerProcess::ServerProcess(const std::vector<std::string>& serve_arguments) {
  std::vector<std::string> arguments = {TAVREL_SERVER_BINARY, "serve", "--port", "0"};
  arguments.insert(arguments.end(), serve_arguments.begin(), serve_arguments.end());
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  // argv points into arguments, which stays alive until execv replaces the process.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int out[2];
  // O_CLOEXEC keeps both pipe ends from leaking into the server. Only the dup2 copy on stdout,
  // which lacks that flag, survives execv.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // The first line is "listening on http://127.0.0.1:PORT".
  std::string line;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd ready{out[0], POLLIN, 0};
    char buffer[256];
    ssize_t n = 0;
    // Stops on the 30 s deadline, a poll timeout, or end of file. End of file comes once the child
    // exits, because the parent has already closed its own write end.
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1 ||
        (n = ::read(out[0], buffer, sizeof buffer)) <= 0) {
      break;
    }
    line.append(buffer, static_cast<std::size_t>(n));
  }
  // Later output (none is expected) would fill the pipe; nobody reads it, so close it now.
  ::close(out[0]);
  const std::string prefix = "listening on http://127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) {
    Kill();
    throw std::runtime_error("tavrel-server did not start: " + line);
  }
  // atoi reads the digits after the prefix and stops at the line feed.
  port_ = std::atoi(line.c_str() + prefix.size());
}

ServerProcess::~ServerProcess() {
  Kill();
}

void ServerProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Resetting pid_ makes a second Kill, such as the destructor's, do nothing.
  pid_ = -1;
}

}  // namespace tavrel::testing
