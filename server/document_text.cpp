/*
 * Holds a document's text as an ordered list of pieces, each either a view of memory or a byte
 * range of an open file, and hands it out as fixed-size chunks to a callback, as a write to a
 * descriptor, or as one bounded string. AddMemory and AddFile append pieces and keep size_ as
 * their sum. The readers walk pieces_ in order, so the text is the pieces joined. File ranges are
 * read with pread at explicit offsets, so reading never moves a descriptor's own position.
 */
#include "server/document_text.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

namespace tavrel {

namespace {

// Buffer size for the fallback copy in WriteTo; it is allocated only when a file piece cannot be
// copied in the kernel.
constexpr std::size_t kCopyBytes = 1 << 20;

std::system_error Failure(const char* what) {
  return std::system_error(errno, std::generic_category(), what);
}

void WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // Each call asks for at most 1 GiB; a short write is no error, and the loop goes on from where
    // it stopped.
    const std::size_t chunk = std::min<std::size_t>(data.size(), std::size_t{1} << 30);
    const ssize_t n = ::write(fd, data.data(), chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Failure("write");
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Reads exactly n bytes at offset.
void ReadExactly(int fd, std::uint64_t offset, char* buffer, std::size_t n) {
  while (n > 0) {
    const ssize_t got = ::pread(fd, buffer, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Failure("read a temporary file");
    // A zero return means the file ended before n bytes arrived, so the piece claims more than the
    // file holds; it is reported as EIO instead of looping forever.
    if (got == 0) throw std::system_error(EIO, std::generic_category(), "read a temporary file");
    buffer += got;
    n -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
}

}  // namespace

void DocumentText::AddMemory(std::string_view text) {
  // Empty pieces are dropped, so every stored piece has size > 0 and ForEachChunk never calls sink
  // for empty text.
  if (text.empty()) return;
  pieces_.push_back(Piece{text, -1, 0, text.size(), false});
  size_ += text.size();
}

void DocumentText::AddFile(int fd, std::uint64_t offset, std::uint64_t size, bool has_nul) {
  if (size == 0) return;
  pieces_.push_back(Piece{{}, fd, offset, size, has_nul});
  size_ += size;
}

bool DocumentText::HasNul() const {
  return std::any_of(pieces_.begin(), pieces_.end(), [](const Piece& piece) {
    // Memory pieces are searched for the byte; file pieces rely on the has_nul flag given to
    // AddFile.
    return piece.fd < 0 ? piece.memory.find('\0') != std::string_view::npos : piece.has_nul;
  });
}

void DocumentText::ForEachChunk(std::size_t chunk,
                                const std::function<void(std::string_view)>& sink) const {
  // A single piece in memory goes out as slices of itself, without a copy.
  if (pieces_.size() == 1 && pieces_[0].fd < 0) {
    const std::string_view text = pieces_[0].memory;
    for (std::size_t at = 0; at < text.size(); at += chunk) sink(text.substr(at, chunk));
    return;
  }
  // Otherwise bytes are gathered into one chunk-sized buffer that fills across piece boundaries;
  // e.g. chunk 4 with two 3-byte pieces gives sink 4 bytes, then the last 2.
  std::unique_ptr<char[]> buffer;
  std::size_t held = 0;
  for (const Piece& piece : pieces_) {
    std::uint64_t done = 0;
    while (done < piece.size) {
      if (!buffer) buffer = std::make_unique<char[]>(chunk);
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(piece.size - done, chunk - held));
      if (piece.fd < 0) {
        std::copy_n(piece.memory.data() + done, n, buffer.get() + held);
      } else {
        ReadExactly(piece.fd, piece.offset + done, buffer.get() + held, n);
      }
      done += n;
      held += n;
      if (held == chunk) {
        sink(std::string_view(buffer.get(), held));
        held = 0;
      }
    }
  }
  if (held > 0) sink(std::string_view(buffer.get(), held));
}

void DocumentText::WriteTo(int fd) const {
  std::unique_ptr<char[]> buffer;
  for (const Piece& piece : pieces_) {
    if (piece.fd < 0) {
      WriteAll(fd, piece.memory);
      continue;
    }
    auto offset = static_cast<off_t>(piece.offset);
    std::uint64_t left = piece.size;
    bool in_kernel = true;
    // offset advances with each kernel copy, so the buffered loop below picks up exactly where
    // copy_file_range stopped.
    while (left > 0 && in_kernel) {
      const ssize_t n = ::copy_file_range(
          piece.fd, &offset, fd, nullptr,
          static_cast<std::size_t>(std::min<std::uint64_t>(left, std::size_t{1} << 30)), 0);
      if (n > 0) {
        left -= static_cast<std::uint64_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // Not supported between these files (or cut short): copy through a buffer instead.
      if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
        throw Failure("copy a temporary file");
      }
      // A zero return ends up here too; the buffered loop then reads the rest and throws EIO if
      // the file really ends early.
      in_kernel = false;
    }
    while (left > 0) {
      if (!buffer) buffer = std::make_unique<char[]>(kCopyBytes);
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyBytes));
      ReadExactly(piece.fd, static_cast<std::uint64_t>(offset), buffer.get(), n);
      WriteAll(fd, std::string_view(buffer.get(), n));
      offset += static_cast<off_t>(n);
      left -= n;
    }
  }
}

std::string DocumentText::Read(std::size_t limit) const {
  // Sized to min(size_, limit) up front; e.g. limit 10 over pieces of 6 and 8 bytes copies 6, then
  // 4 of the second, then stops.
  std::string text(static_cast<std::size_t>(std::min<std::uint64_t>(size_, limit)), '\0');
  std::size_t at = 0;
  for (const Piece& piece : pieces_) {
    if (at == text.size()) break;
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(piece.size, text.size() - at));
    if (piece.fd < 0) {
      std::copy_n(piece.memory.data(), n, text.data() + at);
    } else {
      ReadExactly(piece.fd, piece.offset, text.data() + at, n);
    }
    at += n;
  }
  return text;
}

}  // namespace tavrel
