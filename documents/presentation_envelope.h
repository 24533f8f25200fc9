// The small XML envelope a presentation travels in: its file's bytes as Base64 text in one
// "ppt" element, written exactly as start, text, end.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base64/base64.h"
#include "documents/server_origin.h"
#include "protocol/call_result.h"
#include "protocol/reply_long_run.h"

namespace norvane {

inline constexpr std::string_view kPresentationEnvelopeStart =
    "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>";
inline constexpr std::string_view kPresentationEnvelopeEnd = "</ppt>";

// The text of an envelope written exactly as start, text, end, when an XML parser would find
// that text as it stands and alone: it holds no markup, reference, CR or NUL, and not only
// blanks (a parser drops those). nullopt otherwise: the envelope has to be parsed.
std::optional<std::string_view> PlainPresentationText(std::string_view envelope);

// Takes a presentation's envelope while the reply that carries it arrives (as
// CallOptions::run_sink): decodes its Base64 into a new file beside path, and with a digest asked
// for, hashes the envelope too. What it cannot take is left to the answer.
class ArrivingPresentation : public soap::ArrivingSink {
 public:
  enum class Want { kFile, kFileAndDigest };
  explicit ArrivingPresentation(const std::filesystem::path& path, Want want = Want::kFile,
                                const ReplaceOptions& options = {});
  void Restart() override;
  bool Take(std::string_view piece) override;
  // True when result's answer is an envelope written as start, text, end around the run this
  // took whole: the file at path now holds its bytes. False, with the file at path untouched,
  // for anything else: the answer is to be decoded as it stands, with its own messages.
  bool Commit(const CallResult& result);
  // After a Commit that was true, with a digest asked for: Sha256Hex of the answer.
  const std::string& Digest() const { return digest_; }

 private:
  void Forget();

  Base64FileWriter file_;
  std::optional<Sha256> sha_;
  std::string digest_;
  std::size_t taken_ = 0;
  bool refused_ = false;
};

}  // namespace norvane
