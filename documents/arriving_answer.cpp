#include "documents/arriving_answer.h"

#include <exception>
#include <utility>

#include "base64/base64.h"
#include "platform/windows1252.h"

namespace norvane {
namespace {

// Converted bytes gathered before a write.
constexpr std::size_t kWriteFrom = std::size_t{1} << 20;

// Where text can be cut without changing how its characters convert: before a byte that
// begins a character of several bytes in its last three (the rest of it may come next); the
// end otherwise. A byte from 0x80 further back is a whole character or a stray one either way.
std::size_t SafeCut(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto b = static_cast<unsigned char>(text[text.size() - back]);
    if (b < 0x80) return text.size();
    if (b >= 0xC0) return text.size() - back;
  }
  return text.size();
}

}  // namespace

bool ArrivedWhole(const CallResult& result) {
  return result.Answered() && result.run_at == 0 && result.run_size == result.text.size();
}

void ArrivingDigest::Restart() {
  sha_.Reset();
  refused_ = false;
}

bool ArrivingDigest::Take(std::string_view decoded) {
  try {
    sha_.Update(decoded);
    return true;
  } catch (const std::exception&) {
    refused_ = true;
    return false;
  }
}

std::string ArrivingDigest::Of(const CallResult& result) {
  if (!refused_ && ArrivedWhole(result)) return sha_.Hex();
  return Sha256Hex(result.Answer());
}

ArrivingWorkbook::ArrivingWorkbook(std::filesystem::path path)
    : path_(std::move(path)), file_(NewFile()) {}

std::unique_ptr<FileReplacement> ArrivingWorkbook::NewFile() const {
  // Not flushed to the disk before the rename: the server keeps the document.
  return std::make_unique<FileReplacement>(path_.string(), ReplaceOptions{.sync = false});
}

void ArrivingWorkbook::Restart() {
  file_ = NewFile();  // the old one goes with what it held
  sha_.Reset();
  held_.clear();
  bytes_.clear();
  refused_ = false;
}

void ArrivingWorkbook::Write(std::string_view utf8) {
  AppendUtf8AsWin1252(bytes_, utf8);
  if (bytes_.size() < kWriteFrom) return;
  file_->Write(bytes_);
  bytes_.clear();
}

bool ArrivingWorkbook::Take(std::string_view decoded) {
  if (refused_) return false;
  try {
    sha_.Update(decoded);
    held_.append(decoded);
    const std::size_t cut = SafeCut(held_);
    Write(std::string_view(held_).substr(0, cut));
    held_.erase(0, cut);
    return true;
  } catch (const std::exception&) {
    // A file that cannot be written: the answer, read whole, says so in its own words.
    refused_ = true;
    file_ = NewFile();
    return false;
  }
}

bool ArrivingWorkbook::Commit(const CallResult& result) {
  if (refused_ || !ArrivedWhole(result)) {
    Restart();
    return false;
  }
  try {
    AppendUtf8AsWin1252(bytes_, held_);
    bytes_ += "\r\n";
    file_->Write(bytes_);
    file_->Commit();
  } catch (const FileError& e) {
    Restart();
    throw BinaryFileError(e.what());
  }
  digest_ = sha_.Hex();
  return true;
}

}  // namespace norvane
