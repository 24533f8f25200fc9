// Growable output buffer for the document conversions: reserved once from an estimate, filled
// at a running write position, and grown geometrically only when the estimate was too small.
// With a drain it is a window instead: when full, its bytes go to the drain and it starts over.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace norvane {

class ByteSink {
 public:
  // Reserves room for `estimate` bytes; nothing is touched yet.
  explicit ByteSink(std::size_t estimate);

  // Makes room for `count` more bytes at the write position.
  void Ensure(std::size_t count) {
    if (count > buffer_.size() - written_) Grow(count);
  }
  // The next free byte; valid until the next Ensure.
  char* Cursor() { return buffer_.data() + written_; }
  void Advance(std::size_t count) { written_ += count; }

  void Put(char c) {
    Ensure(1);
    buffer_[written_++] = c;
  }
  void Append(const char* data, std::size_t count) {
    Ensure(count);
    std::memcpy(buffer_.data() + written_, data, count);
    written_ += count;
  }
  void Append(std::string_view text) { Append(text.data(), text.size()); }
  // Append for count <= 16 where 16 bytes may be read at data: one fixed-size copy, no call.
  void AppendShort(const char* data, std::size_t count) {
    Ensure(16);
    std::memcpy(buffer_.data() + written_, data, 16);
    written_ += count;
  }

  // From now on, bytes that do not fit are preceded by a call of drain with those held so far,
  // which then leave the sink (one larger than the whole room grows it, as without a drain).
  void SetDrain(std::function<void(std::string_view)> drain) { drain_ = std::move(drain); }
  // Bytes written and not yet drained.
  std::string_view Held() const { return {buffer_.data(), written_}; }

  std::size_t size() const { return written_; }
  // The bytes written; the sink is empty afterwards.
  std::string Take();

 private:
  void Grow(std::size_t count);

  // buffer_.size() is the part of the reservation made writable so far: it is extended in
  // slices just ahead of the writes, so the zero fill std::string does stays in cache.
  std::string buffer_;
  std::size_t written_ = 0;
  std::function<void(std::string_view)> drain_;
};

}  // namespace norvane
