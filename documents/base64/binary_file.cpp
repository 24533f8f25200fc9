// Whole-file reads and atomic whole-file replacement, with POSIX calls so that every failure
// can name its reason.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "documents/base64/base64.h"

namespace norvane {
namespace {

[[noreturn]] void Fail(const char* what, const std::filesystem::path& file, int error) {
  throw BinaryFileError(std::string(what) + " " + file.string() + ": " + std::strerror(error));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, reporting the error that close may be the first to see.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// A name beside target that no other writer in this process or another one picks.
std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path name = target;
  name += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  return name;
}

}  // namespace

std::string LoadBinaryFile(const std::filesystem::path& FileName) {
  FileDescriptor file(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) Fail("Unable to open", FileName, errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) Fail("Unable to read", FileName, errno);
  if (S_ISDIR(info.st_mode)) Fail("Unable to read", FileName, EISDIR);

  // The size is a hint: read on to the end, so a file that changes meanwhile is still read
  // whole. One byte of room beyond it lets the read that meets the end do so without growing.
  std::string bytes(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 1, '\0');
  std::size_t have = 0;
  for (;;) {
    if (have == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(file.get(), bytes.data() + have, bytes.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail("Unable to read", FileName, errno);
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  return bytes;
}

void SaveBinaryFile(const std::filesystem::path& FileName, std::string_view Data) {
  // An existing file keeps its permissions; a new one gets the usual 0666 less the umask.
  struct stat old {};
  const bool replacing = ::stat(FileName.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  const std::filesystem::path temporary = TemporaryBeside(FileName);
  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (file.get() < 0) Fail("Unable to write", FileName, errno);
  auto abandon = [&](int error) {
    ::unlink(temporary.c_str());
    Fail("Unable to write", FileName, error);
  };
  if (replacing && ::fchmod(file.get(), old.st_mode & 07777) != 0) abandon(errno);

  std::size_t done = 0;
  while (done < Data.size()) {
    const ssize_t put = ::write(file.get(), Data.data() + done, Data.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) abandon(errno);
    done += static_cast<std::size_t>(put);
  }
  // The bytes reach the disk before the name points at them, so a crash leaves one whole file.
  if (::fsync(file.get()) != 0) abandon(errno);
  if (file.Close() != 0) abandon(errno);
  if (::rename(temporary.c_str(), FileName.c_str()) != 0) abandon(errno);
}

}  // namespace norvane
