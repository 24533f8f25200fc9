// The Base64 codec's file ends: the platform's whole-file read and atomic replacement, with
// their failures reported as BinaryFileError.
#include <algorithm>
#include <memory>
#include <utility>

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
  // Decoded a piece at a time straight into the new file.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  Base64FileWriter writer(file_name, options);
  for (std::size_t at = 0; at < text.size(); at += kPiece) writer.Append(text.substr(at, kPiece));
  writer.Commit();
}

Base64FileWriter::Base64FileWriter(std::filesystem::path file_name, const ReplaceOptions& options)
    : file_name_(std::move(file_name)),
      options_(options),
      file_(std::make_unique<FileReplacement>(file_name_.string(), options_)) {}

void Base64FileWriter::Append(std::string_view text) {
  if (broken_) throw Base64Error("the text was refused before");
  broken_ = true;  // until this piece is through
  if (text.find('\n') != std::string_view::npos) {
    throw Base64Error("the text is not Base64 (a line break)");
  }
  // Whole quads decode now, but never the text's last one so far: it may be the padded end.
  if (!held_.empty()) {
    const std::size_t take = std::min(4 - held_.size(), text.size());
    held_.append(text.substr(0, take));
    text.remove_prefix(take);
    if (text.empty()) {
      broken_ = false;
      return;
    }
    Decode(held_, false);
    held_.clear();
  }
  if (!text.empty()) {
    const std::size_t keep = (text.size() - 1) % 4 + 1;
    Decode(text.substr(0, text.size() - keep), false);
    held_.assign(text.substr(text.size() - keep));
  }
  broken_ = false;
}

void Base64FileWriter::Restart() {
  file_ = std::make_unique<FileReplacement>(file_name_.string(), options_);  // the old one goes
  held_.clear();
  bytes_.clear();
  broken_ = false;
}

void Base64FileWriter::Commit() {
  if (broken_) throw Base64Error("the text was refused before");
  broken_ = true;
  Decode(held_, true);
  held_.clear();
  Flush();  // creates the file of an empty text too
  try {
    file_->Commit();
  } catch (const FileError& e) {
    throw BinaryFileError(e.what());
  }
}

void Base64FileWriter::Decode(std::string_view quads, bool last) {
  if (quads.empty()) return;
  if (!last && quads.back() == '=')
    throw Base64Error("the text is not Base64 (data after the padding)");
  AppendFromBase64(bytes_, quads);
  constexpr std::size_t kWriteFrom = std::size_t{1} << 20;
  if (bytes_.size() >= kWriteFrom) Flush();
}

void Base64FileWriter::Flush() {
  try {
    file_->Write(bytes_);
  } catch (const FileError& e) {
    throw BinaryFileError(e.what());
  }
  bytes_.clear();
}

}  // namespace norvane
