// A SOAP request body read as it arrives. Long runs of character data (text and CDATA sections)
// are decoded into a temporary file piece by piece and stand in the rest of the body, the
// skeleton, as one byte each; the skeleton, small whatever the document's size, is then parsed
// like a whole body would be, with the same results and the same faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/folder_fd.h"
#include "server/request_body.h"

namespace tavrel {

// A run of character data held in the temporary file; one byte at skeleton offset at stands
// for it.
struct DivertedRun {
  std::uint64_t at = 0;
  std::uint64_t offset = 0;  // in the file
  std::uint64_t size = 0;    // decoded
  bool has_nul = false;      // a reference decoded to U+0000
};

class EnvelopeStream {
 public:
  // Runs longer than this go to the file once the body is larger than what stays in memory.
  static constexpr std::size_t kDivertBytes = 4096;

  // Reads the next bytes of the body; throws std::system_error when the file cannot be written.
  void Feed(std::string_view bytes);
  // Ends the body; throws std::system_error.
  void Finish();

  std::uint64_t received() const { return received_; }
  // After Finish: true when the body declares or starts in an encoding other than UTF-8; then
  // it is kept as sent, in whole_body(), and nothing is diverted.
  bool whole() const { return whole_; }
  RequestBody& whole_body() { return whole_body_; }
  // After Finish: the skeleton, its runs (in skeleton order) and the file they are in.
  RequestBody& skeleton() { return skeleton_; }
  const std::vector<DivertedRun>& runs() const { return runs_; }
  int file() const { return file_.get(); }

 private:
  enum class State {
    kText,
    kMarkupStart,
    kStartTag,
    kEndTag,
    kBang,
    kComment,
    kCData,
    kInstruction,
  };
  enum class Reference { kNone, kAmpersand, kEntity, kHash, kDigits };

  bool Decidable() const;
  void Decide();
  void Process(std::string_view bytes);
  void Markup(char c);
  void HitNul(std::string_view rest);
  void RunBytes(std::string_view bytes);
  void Divert();
  void Emit(std::string_view bytes);
  void Decode(std::string_view bytes);
  bool StepReference(char c);
  void TrimRun(std::size_t n);
  void EndRun();
  void Skeleton(std::string_view bytes);
  std::uint64_t SkeletonSize() const { return skeleton_.size() + skeleton_buffer_.size(); }
  // The decoded file: buffered, written at explicit offsets so that a reference can be taken
  // back and written again decoded.
  void Out(std::string_view bytes);
  std::uint64_t OutPosition() const { return flushed_ + out_size_; }
  void RewindOut(std::uint64_t position);
  void FlushOut();
  void WriteOut(std::string_view data);

  std::uint64_t received_ = 0;
  bool decided_ = false;
  std::string head_;  // the first bytes, until the encoding is known
  bool whole_ = false;
  RequestBody whole_body_;

  State state_ = State::kText;
  char quote_ = 0;
  char previous_ = 0;
  char before_previous_ = 0;
  std::size_t bang_bytes_ = 0;
  char bang_kind_ = 0;

  bool in_run_ = false;
  bool run_cdata_ = false;
  bool diverted_ = false;
  std::string pending_;  // the run so far, as sent, until it is diverted
  std::uint64_t run_start_ = 0;
  bool run_has_nul_ = false;
  Reference reference_ = Reference::kNone;
  std::uint64_t reference_start_ = 0;
  std::string entity_;
  bool hex_ = false;
  std::uint32_t code_ = 0;
  std::size_t digits_ = 0;

  bool after_nul_ = false;  // the parser reads nothing after a U+0000 but the last byte
  bool bytes_after_nul_ = false;
  char last_byte_ = 0;

  RequestBody skeleton_;
  std::string skeleton_buffer_;
  std::vector<DivertedRun> runs_;
  Fd file_;
  std::unique_ptr<char[]> out_buffer_;
  std::size_t out_size_ = 0;
  std::uint64_t flushed_ = 0;
};

}  // namespace tavrel
