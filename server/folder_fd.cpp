/*
 * Wraps raw descriptors in the move-only Fd and builds the store's folder operations on the *at
 * system calls, so each name is resolved relative to an already open folder descriptor.
 * OpenFolderAt and OpenRegularFileAt refuse symbolic links through O_NOFOLLOW. RemoveTreeAt walks
 * down with FolderNames and OpenFolderAt and unlinks from the bottom up. CreateTemporaryAt and
 * LinkTemporaryAt both retry random six-character names on EEXIST, and IsTemporaryName recognizes
 * the pattern they produce. Failures either leave errno set with an empty Fd or throw
 * std::system_error built from errno.
 */
#include "server/folder_fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

namespace tavrel {

namespace {

std::system_error Failure(const char* what) {
  // Reads errno as it is now, so it must be called before anything else can change it.
  return std::system_error(errno, std::generic_category(), what);
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
  // Without this check a self-move would close the descriptor and then keep its stale number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

Fd OpenFolderAt(int parent, const std::string& name) {
  return Fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

Fd OpenRegularFileAt(int parent, const std::string& name) {
  // O_NONBLOCK keeps the open from waiting for a writer when name is a FIFO; the type check below
  // then rejects it.
  Fd file(::openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file) return file;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return Fd();
  if (!S_ISREG(info.st_mode)) {
    // Folders get EISDIR so callers can tell them apart; sockets, devices and FIFOs all get
    // EINVAL.
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return Fd();
  }
  return file;
}

std::vector<std::string> FolderNames(int folder) {
  // Reopens "." so that fdopendir owns and closes a descriptor of its own, leaving the caller's
  // folder descriptor open.
  const int copy = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) throw Failure("open folder");
  DIR* listing = ::fdopendir(copy);
  if (listing == nullptr) {
    ::close(copy);
    throw Failure("read folder");
  }
  std::vector<std::string> names;
  // readdir returns null both at the end and on error; clearing errno first is the only way to
  // tell the two apart after the loop.
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  // Saved before closedir, which may overwrite errno.
  const int error = errno;
  ::closedir(listing);
  if (error != 0) throw std::system_error(error, std::generic_category(), "read folder");
  return names;
}

void RemoveTreeAt(int parent, const std::string& name) {
  struct stat info {};
  // With AT_SYMLINK_NOFOLLOW a link counts as a non-folder, so it is unlinked rather than
  // descended into; a name already gone counts as removed.
  if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return;
    throw Failure("stat");
  }
  if (S_ISDIR(info.st_mode)) {
    const Fd folder = OpenFolderAt(parent, name);
    if (!folder) throw Failure("open folder");
    // The full listing is taken first, then the children are removed depth first, since
    // AT_REMOVEDIR fails on a folder that still has entries.
    for (const std::string& child : FolderNames(folder.get())) RemoveTreeAt(folder.get(), child);
  }
  // ENOENT is tolerated here too, for a name that disappeared between the stat and the unlink.
  if (::unlinkat(parent, name.c_str(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) != 0 &&
      errno != ENOENT) {
    throw Failure("remove");
  }
}

std::pair<Fd, std::string> CreateTemporaryAt(int folder, std::string_view prefix) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  // sizeof counts the terminating NUL, so the top index is 61, the last of the 62 letters.
  std::uniform_int_distribution<int> pick(0, sizeof(kLetters) - 2);
  // O_EXCL makes a taken name fail with EEXIST; after 100 clashes in a row the call gives up with
  // EEXIST.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix);
    for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
    Fd file(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file) return {std::move(file), std::move(name)};
    if (errno != EEXIST) throw Failure("create");
  }
  throw std::system_error(EEXIST, std::generic_category(), "create");
}

// The open file, then the folder it is linked into, as linkat(2) takes them.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::optional<std::string> LinkTemporaryAt(int fd, int folder, std::string_view prefix) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, sizeof(kLetters) - 2);
  // linkat with AT_SYMLINK_FOLLOW on this path links the file the descriptor refers to; for
  // example fd 7 gives /proc/self/fd/7.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix);
    for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
    if (::linkat(AT_FDCWD, path.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
    // Any error other than a taken name ends the attempt with nothing, leaving errno for the
    // caller.
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

bool IsTemporaryName(std::string_view name, std::string_view prefix) {
  // Checks only the length and the prefix, not the six characters; for example prefix ".tmp"
  // matches any 10-character name that starts with it.
  return name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix;
}

}  // namespace tavrel
