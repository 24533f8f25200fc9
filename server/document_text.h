// The text of a saved document as the envelope reader leaves it: pieces held in memory and
// ranges of a file holding text already decoded, so a large document never sits in memory whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

class DocumentText {
 public:
  DocumentText() = default;
  // One piece in memory; text must outlive this object.
  explicit DocumentText(std::string_view text) { AddMemory(text); }

  // Appends a piece in memory (it must outlive this object).
  void AddMemory(std::string_view text);
  // Appends size bytes of file fd from offset (fd must stay open while this object is used);
  // has_nul tells whether they hold a U+0000.
  void AddFile(int fd, std::uint64_t offset, std::uint64_t size, bool has_nul);

  std::uint64_t size() const { return size_; }
  // The text when it is empty or one piece in memory.
  std::optional<std::string_view> Single() const {
    if (pieces_.empty()) return std::string_view();
    if (pieces_.size() == 1 && pieces_[0].fd < 0) return pieces_[0].memory;
    return std::nullopt;
  }
  bool HasNul() const;
  // The file when the text is the start of one file, the reader's own unnamed temporary file,
  // which a store may then cut to the text's length and give a name instead of copying it.
  std::optional<int> WholeFile() const {
    if (pieces_.size() == 1 && pieces_[0].fd >= 0 && pieces_[0].offset == 0) return pieces_[0].fd;
    return std::nullopt;
  }
  // Calls sink with the text in order, in pieces of exactly chunk bytes but the last (none for
  // empty text); throws std::system_error when the file cannot be read.
  void ForEachChunk(std::size_t chunk, const std::function<void(std::string_view)>& sink) const;
  // Writes the text to fd at its current position, file ranges copied inside the kernel where
  // it can; throws std::system_error.
  void WriteTo(int fd) const;
  // The first limit bytes at most, in one string; throws std::system_error.
  std::string Read(std::size_t limit) const;

 private:
  struct Piece {
    std::string_view memory;  // when fd < 0
    int fd = -1;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    bool has_nul = false;
  };
  std::vector<Piece> pieces_;
  std::uint64_t size_ = 0;
};

}  // namespace tavrel
