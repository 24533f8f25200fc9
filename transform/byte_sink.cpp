#include "transform/byte_sink.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace norvane {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Writable slice added at a time; small enough to stay in cache between zero fill and write.
constexpr std::size_t kSlice = std::size_t{1} << 20;

}  // namespace

void AdviseHugePages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
  // Advice only: a kernel without transparent huge pages refuses it and nothing changes.
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

ByteSink::ByteSink(std::size_t estimate) {
  buffer_.reserve(estimate);
  AdviseHugePages(buffer_.data(), buffer_.capacity());
}

void ByteSink::Grow(std::size_t count) {
  const std::size_t needed = written_ + count;
  if (needed > buffer_.capacity()) {
    // The estimate was short: grow geometrically so repeated growth stays linear overall.
    buffer_.resize(written_);
    buffer_.reserve(std::max(needed, buffer_.capacity() + buffer_.capacity() / 2));
    AdviseHugePages(buffer_.data(), buffer_.capacity());
  }
  buffer_.resize(std::min(buffer_.capacity(), std::max(needed, buffer_.size() + kSlice)));
}

std::string ByteSink::Take() {
  buffer_.resize(written_);
  written_ = 0;
  return std::move(buffer_);
}

}  // namespace norvane
