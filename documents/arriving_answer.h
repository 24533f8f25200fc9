// What the open routines and the store-back check do with an answer's text while it arrives
// (handed to them as CallOptions::text_sink), so that it overlaps the transfer. Each one says
// afterwards whether what it took is the whole answer; when not, the caller works on the answer
// as it stands, as if nothing had arrived early.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "documents/server_origin.h"
#include "platform/whole_file.h"
#include "protocol/call_result.h"
#include "protocol/reply_arriving_text.h"

namespace norvane {

// True when result's answer is exactly the text that arrived decoded.
bool ArrivedWhole(const CallResult& result);

// Hashes the answer's text as it arrives.
class ArrivingDigest : public soap::ArrivingSink {
 public:
  void Restart() override;
  bool Take(std::string_view decoded) override;
  // Sha256Hex of result's answer: what was hashed when that is the whole answer, else the answer
  // hashed now.
  std::string Of(const CallResult& result);

 private:
  Sha256 sha_;
  bool refused_ = false;
};

// Writes a workbook's answer as its file (Windows-1252, with a final CR LF) into a new file
// beside path as it arrives, and hashes it.
class ArrivingWorkbook : public soap::ArrivingSink {
 public:
  explicit ArrivingWorkbook(std::filesystem::path path);
  void Restart() override;
  bool Take(std::string_view decoded) override;
  // True when result's answer is the whole text taken: the file at path now holds it. False,
  // with the file untouched, for anything else. Throws BinaryFileError when the file cannot be
  // put in place.
  bool Commit(const CallResult& result);
  // After a Commit that was true: Sha256Hex of the answer.
  const std::string& Digest() const { return digest_; }

 private:
  std::unique_ptr<FileReplacement> NewFile() const;
  void Write(std::string_view utf8);

  std::filesystem::path path_;
  std::unique_ptr<FileReplacement> file_;  // made anew by Restart
  Sha256 sha_;
  std::string held_;   // the last bytes, which may begin a character the next piece ends
  std::string bytes_;  // converted bytes not yet written
  std::string digest_;
  bool refused_ = false;
};

}  // namespace norvane
