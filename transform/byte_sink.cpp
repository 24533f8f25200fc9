#include "transform/byte_sink.h"

#include <algorithm>
#include <cstdint>

namespace norvane {
namespace {

// Writable slice added at a time; small enough to stay in cache between zero fill and write.
constexpr std::size_t kSlice = std::size_t{1} << 20;

}  // namespace

ByteSink::ByteSink(std::size_t estimate) {
  buffer_.reserve(estimate);
}

void ByteSink::Grow(std::size_t count) {
  if (drain_ && written_ > 0) {
    drain_(Held());
    written_ = 0;
    if (count <= buffer_.size()) return;
  }
  const std::size_t needed = written_ + count;
  if (needed > buffer_.capacity()) {
    // The estimate was short: grow geometrically so repeated growth stays linear overall.
    buffer_.resize(written_);
    buffer_.reserve(std::max(needed, buffer_.capacity() + buffer_.capacity() / 2));
  }
  buffer_.resize(std::min(buffer_.capacity(), std::max(needed, buffer_.size() + kSlice)));
}

std::string ByteSink::Take() {
  buffer_.resize(written_);
  written_ = 0;
  return std::move(buffer_);
}

}  // namespace norvane
