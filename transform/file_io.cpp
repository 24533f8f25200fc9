#include "transform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "transform/byte_sink.h"
#include "transform/transform.h"

namespace norvane {
namespace {

[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
  throw TransformError(std::string(what) + " '" + path + "': " + std::strerror(error));
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, reporting the error close may give for a written file.
  int Close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

std::unique_ptr<char[]> AllocateUninitialised(std::size_t size) {
  auto data = std::make_unique_for_overwrite<char[]>(size == 0 ? 1 : size);
  AdviseHugePages(data.get(), size);
  return data;
}

}  // namespace

FileBytes ReadWholeFile(const std::string& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) Fail("cannot open", path, errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) Fail("cannot read", path, errno);
  if (S_ISDIR(info.st_mode)) Fail("cannot read", path, EISDIR);

  FileBytes bytes;
  std::size_t capacity = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
  bytes.data = AllocateUninitialised(capacity);
  for (;;) {
    if (bytes.size == capacity) {
      // The file grew since fstat, or has no size (a pipe): read on into a larger buffer.
      char probe[4096];
      const ssize_t got = ::read(file.get(), probe, sizeof probe);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) Fail("cannot read", path, errno);
      if (got == 0) break;
      capacity = capacity * 2 + static_cast<std::size_t>(got);
      auto larger = AllocateUninitialised(capacity);
      std::memcpy(larger.get(), bytes.data.get(), bytes.size);
      std::memcpy(larger.get() + bytes.size, probe, static_cast<std::size_t>(got));
      bytes.data = std::move(larger);
      bytes.size += static_cast<std::size_t>(got);
      continue;
    }
    const ssize_t got = ::read(file.get(), bytes.data.get() + bytes.size, capacity - bytes.size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail("cannot read", path, errno);
    if (got == 0) break;
    bytes.size += static_cast<std::size_t>(got);
  }
  return bytes;
}

void WriteFileReplacing(const std::string& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  std::string temporary;
  int fd = -1;
  // A fresh name beside the target; O_EXCL never opens a file someone else made.
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter++);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt > 100))
      Fail("cannot create a file beside", path, errno);
  }
  Descriptor file(fd);
  auto discard = [&](const char* what, int error) {
    ::unlink(temporary.c_str());
    Fail(what, path, error);
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(file.get(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) discard("cannot write", errno);
    done += static_cast<std::size_t>(put);
  }
  if (file.Close() != 0) discard("cannot write", errno);
  if (::rename(temporary.c_str(), path.c_str()) != 0) discard("cannot replace", errno);
}

}  // namespace norvane
