// POSIX calls throughout, so that every failure can name its reason.
#include "platform/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace norvane {
namespace {

[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
  throw FileError(std::string(what) + " " + path + ": " + std::strerror(error));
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

 private:
  int fd_;
};

// Reads into [data, data + room) until it is full or the file ends; the count read, or -1 with
// errno set.
ssize_t ReadInto(int fd, char* data, std::size_t room) {
  std::size_t have = 0;
  while (have < room) {
    const ssize_t got = ::read(fd, data + have, room - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(have);
}

constexpr std::string_view kTemporaryMark = ".tmp-";

// A name beside target that no other writer, in this process or another, picks at the same time.
std::string NameBeside(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  return target + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" +
         std::to_string(counter++);
}

// The process id in "PID-N", or 0 when rest is not of that form.
pid_t WriterOf(std::string_view rest) {
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return 0;
  const auto digits = [](std::string_view t) {
    return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1)) || dash > 9) return 0;
  return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
}

}  // namespace

std::string ReadEntireFile(const std::string& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) Fail("Unable to open", path, errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) Fail("Unable to read", path, errno);
  if (S_ISDIR(info.st_mode)) Fail("Unable to read", path, EISDIR);

  // The size is a hint: a buffer of that size is read into, then reading goes on to the end,
  // so a file that grows meanwhile or a pipe is still read whole.
  std::string bytes;
  const std::size_t expected = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
  if (expected > 0) {
    bytes.reserve(expected);
    bytes.resize(expected);
    const ssize_t got = ReadInto(file.get(), bytes.data(), expected);
    if (got < 0) Fail("Unable to read", path, errno);
    bytes.resize(static_cast<std::size_t>(got));
  }
  char tail[64 * 1024];
  for (;;) {
    const ssize_t got = ReadInto(file.get(), tail, sizeof tail);
    if (got < 0) Fail("Unable to read", path, errno);
    bytes.append(tail, static_cast<std::size_t>(got));
    if (static_cast<std::size_t>(got) < sizeof tail) break;
  }
  return bytes;
}

FileReader::FileReader(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) Fail("Unable to open", path, errno);
  struct stat info {};
  const int error = ::fstat(fd_, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  if (error != 0) {
    ::close(fd_);
    Fail("Unable to read", path, error);
  }
  if (S_ISREG(info.st_mode)) expected_ = static_cast<std::size_t>(info.st_size);
}

FileReader::~FileReader() {
  ::close(fd_);
}

std::size_t FileReader::Read(char* out, std::size_t room) {
  const ssize_t got = ReadInto(fd_, out, room);
  if (got < 0) Fail("Unable to read", path_, errno);
  return static_cast<std::size_t>(got);
}

void RemoveStaleReplacements(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string prefix =
      (slash == std::string::npos ? path : path.substr(slash + 1)) + std::string(kTemporaryMark);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    const pid_t writer = WriterOf(name.substr(prefix.size()));
    // A process that still runs may be writing it; only one that is gone left it behind.
    if (writer <= 0 || ::kill(writer, 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

FileReplacement::FileReplacement(std::string target, const ReplaceOptions& options)
    : target_(std::move(target)),
      temporary_(NameBeside(target_)),
      mode_(options.mode),
      sync_(options.sync) {
  struct stat old {};
  if (!mode_ && ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    mode_ = old.st_mode & 07777;
  }
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temporary_.c_str());
}

int FileReplacement::Create() {
  // With known final bits the file starts owner-only, so nobody else can open it meanwhile.
  const mode_t initial = mode_ ? S_IRUSR | S_IWUSR : 0666;
  for (int attempt = 0;; ++attempt) {
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, initial);
    if (fd_ >= 0) return fd_;
    // A name left by an earlier process with the same id: move on to the next one.
    if (errno != EEXIST || attempt >= 100) Fail("Unable to write", target_, errno);
    temporary_ = NameBeside(target_);
  }
}

void FileReplacement::Write(std::string_view bytes) {
  // Writing out to the disk is started in steps of this size while the caller goes on.
  constexpr off_t kFlushStep = off_t{8} << 20;
  if (fd_ < 0) Create();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) Fail("Unable to write", target_, errno);  // the destructor removes the file
    done += static_cast<std::size_t>(put);
  }
  written_ += static_cast<off_t>(bytes.size());
  if (sync_ && written_ - flushing_ >= kFlushStep) {
    // Advice only: the fsync in Commit is what makes the bytes safe.
    ::sync_file_range(fd_, flushing_, written_ - flushing_, SYNC_FILE_RANGE_WRITE);
    flushing_ = written_;
  }
}

void FileReplacement::Commit() {
  auto abandon = [&](const char* what, int error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
    Fail(what, target_, error);
  };
  if (fd_ < 0) fd_ = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) abandon("Unable to write", errno);
  if (mode_ && ::fchmod(fd_, *mode_) != 0) abandon("Unable to write", errno);
  if (sync_ && ::fsync(fd_) != 0) abandon("Unable to write", errno);
  // close may be the first to report a failed write.
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) abandon("Unable to write", errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) abandon("Unable to replace", errno);
  committed_ = true;
}

void ReplaceFile(const std::string& path, std::string_view data, const ReplaceOptions& options) {
  constexpr std::size_t kPiece = std::size_t{8} << 20;  // lets writing out start early
  FileReplacement replacement(path, options);
  replacement.Create();
  for (std::size_t at = 0; at < data.size(); at += kPiece) {
    replacement.Write(data.substr(at, kPiece));
  }
  replacement.Commit();
}

}  // namespace norvane
