// The Base64 codec's file ends: the platform's whole-file read and atomic replacement, with
// their failures reported as BinaryFileError.
#include <algorithm>
#include <functional>
#include <future>

#include "base64/base64.h"
#include "platform/whole_file.h"

namespace norvane {

std::string LoadBinaryFile(const std::filesystem::path& file_name) {
  try {
    return ReadEntireFile(file_name.string());
  } catch (const FileError& e) {
    throw BinaryFileError(e.what());
  }
}

void AppendFileAsBase64(std::string& out, const std::filesystem::path& file_name,
                        std::size_t room_after) {
  // A whole number of three-byte groups per piece, so that only the last one may need padding.
  constexpr std::size_t kPiece = std::size_t{3} << 20;
  try {
    FileReader file(file_name.string());
    out.reserve(out.size() + (file.ExpectedSize() + 2) / 3 * 4 + room_after);
    // A small file takes one piece of its own size; a pipe, whose size is unknown, full ones.
    const std::size_t expected = file.ExpectedSize();
    std::string piece(expected == 0 ? kPiece : std::min(kPiece, (expected + 2) / 3 * 3), '\0');
    for (;;) {
      const std::size_t got = file.Read(piece.data(), piece.size());
      AppendToBase64(out, std::string_view(piece.data(), got));
      if (got < piece.size()) break;
    }
  } catch (const FileError& e) {
    throw BinaryFileError(e.what());
  }
}

void SaveBinaryFile(const std::filesystem::path& file_name, std::string_view data,
                    const ReplaceOptions& options) {
  try {
    ReplaceFile(file_name.string(), data, options);
  } catch (const FileError& e) {
    throw BinaryFileError(e.what());
  }
}

void SaveBinaryFileFromBase64(const std::filesystem::path& file_name, std::string_view text,
                              const ReplaceOptions& options) {
  // Text with line breaks is rare (this program writes none): it takes the whole-buffer way.
  if (text.find('\n') != std::string_view::npos) {
    SaveBinaryFile(file_name, FromBase64(text), options);
    return;
  }
  // Whole quads per piece; a piece other than the last may not end in padding. The next piece
  // decodes on a helper thread while this one is written, each into one of two buffers.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  const auto decode = [text](std::size_t at, std::string& bytes) {
    const std::string_view piece = text.substr(at, kPiece);
    if (at + piece.size() < text.size() && piece.back() == '=') {
      throw Base64Error("the text is not Base64 (data after the padding)");
    }
    bytes.clear();
    AppendFromBase64(bytes, piece);
  };
  try {
    FileReplacement replacement(file_name.string(), options);
    replacement.Create();
    std::string buffers[2];
    decode(0, buffers[0]);
    for (std::size_t at = 0, i = 0; at < text.size(); at += kPiece, i ^= 1) {
      std::future<void> next;
      if (at + kPiece < text.size()) {
        next = std::async(std::launch::async, decode, at + kPiece, std::ref(buffers[i ^ 1]));
      }
      replacement.Write(buffers[i]);  // a throw waits for the helper in next's destructor
      if (next.valid()) next.get();
    }
    replacement.Commit();
  } catch (const FileError& e) {
    throw BinaryFileError(e.what());
  }
}

}  // namespace norvane
