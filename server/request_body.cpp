/*
 * Holds an arriving request body in memory up to kInMemoryBytes, then moves it to an unnamed
 * temporary file for the rest; Take reads it back whole and resets the object. MemoryBudget::Lease
 * waits under the budget's mutex until its share is free and gives the share back on destruction.
 */
#include "server/request_body.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tavrel {

namespace {

std::system_error Failure(const char* what) {
  return std::system_error(errno, std::generic_category(), what);
}

}  // namespace

Fd UnnamedTemporaryFile() {
  const std::string folder = std::filesystem::temp_directory_path().string();
  Fd file(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  // EOPNOTSUPP or EISDIR means O_TMPFILE is not supported here, so the named-file fallback below
  // runs; any other error is thrown.
  if (file || (errno != EOPNOTSUPP && errno != EISDIR)) {
    if (!file) throw Failure("create a temporary file");
    return file;
  }
  // File systems without O_TMPFILE: create a named file and remove its name at once.
  std::string pattern = folder + "/tavrel-body-XXXXXX";
  file = Fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!file) throw Failure("create a temporary file");
  ::unlink(pattern.c_str());
  return file;
}

namespace {

void WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Failure("write a temporary file");
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void RequestBody::Append(std::string_view bytes) {
  size_ += bytes.size();
  // A body that exactly reaches the limit still stays in memory: with 60 KiB held, a 4 KiB append
  // fits. Once file_ exists, every later append goes to the file.
  if (!file_ && memory_.size() + bytes.size() <= kInMemoryBytes) {
    memory_.append(bytes);
    return;
  }
  if (!file_) {
    file_ = UnnamedTemporaryFile();
    WriteAll(file_.get(), memory_);
    // Swapping with an empty string also frees the buffer's capacity.
    std::string().swap(memory_);
  }
  WriteAll(file_.get(), bytes);
}

std::string RequestBody::Take() {
  if (!file_) {
    size_ = 0;
    return std::move(memory_);
  }
  std::string text(size_, '\0');
  std::size_t done = 0;
  // pread at explicit offsets ignores the file position that Append left behind; reading zero
  // bytes before size_ counts as a failure.
  while (done < text.size()) {
    const ssize_t n =
        ::pread(file_.get(), text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw Failure("read a temporary file");
    done += static_cast<std::size_t>(n);
  }
  file_ = Fd();
  size_ = 0;
  return text;
}

// bytes is clamped to capacity_, so a lease larger than the whole budget waits for all of it
// rather than forever.
MemoryBudget::Lease::Lease(MemoryBudget& budget, std::size_t bytes)
    : budget_(budget), bytes_(std::min(bytes, budget.capacity_)) {
  std::unique_lock lock(budget_.mutex_);
  budget_.released_.wait(lock, [&] { return budget_.available_ >= bytes_; });
  budget_.available_ -= bytes_;
}

MemoryBudget::Lease::~Lease() {
  {
    const std::lock_guard lock(budget_.mutex_);
    budget_.available_ += bytes_;
  }
  budget_.released_.notify_all();
}

}  // namespace tavrel
