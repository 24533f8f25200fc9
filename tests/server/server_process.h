// A tavrel-server program run as its own process, for tests that kill an instance outright.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tavrel::testing {

class ServerProcess {
 public:
  // Runs TAVREL_SERVER_BINARY serve --port 0 with these further arguments and waits (at most
  // 30 s) for its "listening on" line; throws std::runtime_error when it does not come.
  explicit ServerProcess(const std::vector<std::string>& serve_arguments);
  // Kills it (SIGKILL) unless that happened already, and reaps it.
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // "http://127.0.0.1:PORT".
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // SIGKILL and reap: no handler runs, nothing is cleaned up.
  void Kill();

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace tavrel::testing
