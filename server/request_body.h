// A request body as it arrives: small ones stay in memory, larger ones go to an unnamed
// temporary file, so a connection holds little memory however much it sends.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "server/folder_fd.h"

namespace tavrel {

// A file with no name in the temporary folder, removed by the system once closed; throws
// std::system_error.
Fd UnnamedTemporaryFile();

class RequestBody {
 public:
  // Bytes kept in memory before the body moves to a file.
  static constexpr std::size_t kInMemoryBytes = 64 * 1024;

  // Appends bytes; throws std::system_error when the temporary file cannot be written.
  void Append(std::string_view bytes);
  std::size_t size() const { return size_; }
  // The whole body in one string (read back from the file when there is one); empties this.
  std::string Take();

 private:
  std::string memory_;
  Fd file_;  // unlinked at once: it vanishes with the descriptor, even on a crash
  std::size_t size_ = 0;
};

// Bytes that the bodies being parsed may take together: a request waits for its share, so a
// crowd of large requests costs memory one budget's worth at a time.
class MemoryBudget {
 public:
  explicit MemoryBudget(std::size_t bytes) : available_(bytes), capacity_(bytes) {}

  class Lease {
   public:
    Lease(MemoryBudget& budget, std::size_t bytes);
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

   private:
    MemoryBudget& budget_;
    std::size_t bytes_;
  };

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  std::size_t available_;
  std::size_t capacity_;
};

}  // namespace tavrel
