#include "platform/office_pipe.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace norvane {
namespace {

std::string Account(uid_t uid) {
  // getpwuid_r with a buffer of our own: the static one of getpwuid is shared by all threads.
  passwd entry{};
  passwd* found = nullptr;
  char buffer[1024];
  std::string text = "uid " + std::to_string(uid);
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
    text = std::string(found->pw_name) + " (" + text + ")";
  return text;
}

// The account of the process listening at path; nullopt when none answers within 3 seconds.
std::optional<uid_t> ListenerOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  // A local connect waits only while the listener's queue is full; the timeout bounds that wait.
  // A non-blocking connect would fail at once instead and leave no peer to ask about.
  const timeval limit{3, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  std::optional<uid_t> uid;
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
      peer.uid != static_cast<uid_t>(-1))  // -1: the kernel knows no peer
    uid = peer.uid;
  ::close(fd);
  return uid;
}

}  // namespace

std::optional<std::string> PipeNameOf(const std::string& connection) {
  const auto comma = connection.find(',');
  if (connection.substr(0, comma) != "pipe" || comma == std::string::npos) return std::nullopt;
  std::size_t at = comma + 1;
  while (at <= connection.size()) {
    const auto end = std::min(connection.find(',', at), connection.size());
    const std::string parameter = connection.substr(at, end - at);
    if (parameter.rfind("name=", 0) == 0) return parameter.substr(5);
    at = end + 1;
  }
  return std::nullopt;
}

std::string OfficePipePath(const std::string& name) {
  const char* folder = ::access("/tmp", W_OK) == 0 ? "/tmp" : "/var/tmp";
  return std::string(folder) + "/OSL_PIPE_" + std::to_string(::getuid()) + "_" + name;
}

std::optional<std::string> ForeignOfficePipe(const std::string& name) {
  const std::string path = OfficePipePath(name);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  const uid_t self = ::getuid();
  if (!S_ISSOCK(info.st_mode))
    return "The office connection " + path + " is not a socket (it belongs to " +
           Account(info.st_uid) + "); remove it and try again.";
  if (info.st_uid != self)
    return "The office connection " + path + " belongs to " + Account(info.st_uid) +
           ", not to you; Norvane does not use it. Ask your administrator to remove it.";
  if (const std::optional<uid_t> listener = ListenerOf(path); listener && *listener != self)
    return "The office connection " + path + " is served by a program of " + Account(*listener) +
           ", not by yours; Norvane does not use it. Ask your administrator to look into it.";
  return std::nullopt;
}

}  // namespace norvane
