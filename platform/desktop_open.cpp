#include "platform/desktop_open.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace norvane {

bool OpenWithDefaultApplication(const std::string& path) {
  // The path goes to xdg-open as one argument, never through a shell; "--" is not understood by
  // xdg-open, so a leading "-" is defused by making the path explicit.
  std::string target = path;
  if (!target.empty() && target[0] == '-') target = "./" + target;
  char* const argv[] = {const_cast<char*>("xdg-open"), target.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // xdg-open hands the file to the desktop and exits; reap it so no zombie is left.
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace norvane
