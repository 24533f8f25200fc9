// A listening Unix socket made by another account, as someone else on a shared machine could
// make one where an office pipe is expected. Needs root (to become that account); the tests
// skip without it.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace norvane::test_support {

inline constexpr uid_t kOtherAccount = 65534;  // nobody

class ForeignSocket {
 public:
  // A process of kOtherAccount binds path and listens until the object goes. owned_by_self: the
  // socket file is then handed to the current user, so that only its listener is foreign.
  explicit ForeignSocket(std::string path, bool owned_by_self = false) : path_(std::move(path)) {
    ::unlink(path_.c_str());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls in the child of a threaded test.
      ::close(ready[0]);
      if (::setgid(kOtherAccount) != 0 || ::setuid(kOtherAccount) != 0) ::_exit(1);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
          ::listen(fd, 16) != 0)
        ::_exit(1);
      const char byte = 1;
      if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    made_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (made_ && owned_by_self) made_ = ::chown(path_.c_str(), ::getuid(), ::getgid()) == 0;
  }
  ~ForeignSocket() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::unlink(path_.c_str());
  }
  ForeignSocket(const ForeignSocket&) = delete;
  ForeignSocket& operator=(const ForeignSocket&) = delete;

  bool made() const { return made_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  pid_t pid_ = -1;
  bool made_ = false;
};

}  // namespace norvane::test_support
