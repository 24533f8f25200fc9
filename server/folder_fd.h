// File descriptors of folders beneath the store root, opened one name at a time without ever
// following a symbolic link, and the few operations the store needs relative to them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

// An owned file descriptor; -1 when empty.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();
  int get() const { return fd_; }
  // Gives up ownership.
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The folder name inside parent; empty (errno set) when it is missing, not a folder or a
// symbolic link.
Fd OpenFolderAt(int parent, const std::string& name);

// A regular file name inside parent opened read-only; empty (errno set) when it is missing, a
// symbolic link or anything but a regular file. Never blocks on a FIFO.
Fd OpenRegularFileAt(int parent, const std::string& name);

// The names in folder except "." and ".."; throws std::system_error when it cannot be read.
std::vector<std::string> FolderNames(int folder);

// Removes name inside parent, and everything below it when it is a folder; symbolic links are
// removed themselves, never followed. Throws std::system_error on failure.
void RemoveTreeAt(int parent, const std::string& name);

// Folders are created owner-only, like the files of CreateTemporaryAt; the umask may narrow both.
inline constexpr unsigned kFolderMode = 0700;

// Creates a new file PREFIX + six random characters inside folder, mode 0600 (owner only, less
// what the umask takes); returns its descriptor (open for writing) and name. Throws
// std::system_error.
std::pair<Fd, std::string> CreateTemporaryAt(int folder, std::string_view prefix);

// Gives the unnamed temporary file fd a name inside folder, PREFIX and six characters like those
// of CreateTemporaryAt; nothing when it cannot (another file system, no /proc, a file that
// was once named).
std::optional<std::string> LinkTemporaryAt(int fd, int folder, std::string_view prefix);

// True when name is PREFIX followed by six characters, as CreateTemporaryAt makes them.
bool IsTemporaryName(std::string_view name, std::string_view prefix);

}  // namespace tavrel
