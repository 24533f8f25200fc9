/*
 * Recognizes a presentation envelope written exactly as start tag, text, end tag, and decodes the
 * Base64 of a reply into a file while the reply arrives. Take hands each piece to the file writer
 * and, when a digest is wanted, to the hash. Commit then checks that the whole answer is the start
 * tag, exactly the run taken and the end tag, and only then commits the file. Any mismatch or
 * thrown error calls Forget, which restarts the file and the hash, so the answer is decoded by
 * other means. refused_ stays set until Restart.
 */
#include "documents/presentation_envelope.h"

#include <exception>

#include "transform/xml_escaping.h"

namespace norvane {

std::optional<std::string_view> PlainPresentationText(std::string_view envelope) {
  // frame is the length of both tags together; size <= frame also rejects an envelope whose text
  // is empty.
  const std::size_t frame = kPresentationEnvelopeStart.size() + kPresentationEnvelopeEnd.size();
  if (envelope.size() <= frame || !envelope.starts_with(kPresentationEnvelopeStart) ||
      !envelope.ends_with(kPresentationEnvelopeEnd)) {
    return std::nullopt;
  }
  const std::string_view text =
      envelope.substr(kPresentationEnvelopeStart.size(), envelope.size() - frame);
  if (text.find_first_not_of(" \t\n") == std::string_view::npos ||
      !xml::IsLiteralCharacterData(text)) {
    return std::nullopt;
  }
  return text;
}

ArrivingPresentation::ArrivingPresentation(const std::filesystem::path& path, Want want,
                                           const ReplaceOptions& options)
    : file_(path, options) {
  if (want == Want::kFileAndDigest) {
    // The pieces taken are only the run inside the envelope, so the hash is seeded with the start
    // tag here and gets the end tag in Commit; the digest then equals Sha256Hex of the whole
    // answer.
    sha_.emplace();
    sha_->Update(kPresentationEnvelopeStart);
  }
}

void ArrivingPresentation::Forget() {
  file_.Restart();
  if (sha_) {
    sha_->Reset();
    sha_->Update(kPresentationEnvelopeStart);
  }
  // A fresh count, so a later Commit compares run_size against the bytes taken since this point.
  taken_ = 0;
}

void ArrivingPresentation::Restart() {
  Forget();
  // Unlike Forget, this clears refused_: a refusal inside Take lasts until the sink is restarted.
  refused_ = false;
}

bool ArrivingPresentation::Take(std::string_view piece) {
  try {
    file_.Append(piece);
    if (sha_) sha_->Update(piece);
    taken_ += piece.size();
    return true;
  } catch (const std::exception&) {
    // Text that is not plain Base64, or a file that cannot be written: the answer, read whole,
    // says what is wrong in its own words.
    refused_ = true;
    Forget();
    return false;
  }
}

bool ArrivingPresentation::Commit(const CallResult& result) {
  const std::string_view text = result.Answer();
  // Example: a run of 8 bytes taken whole gives run_size 8 and taken_ 8, and the answer must then
  // be the start tag's length plus 8 plus 6, since "</ppt>" is 6 characters.
  if (refused_ || result.run_at != kPresentationEnvelopeStart.size() || result.run_size != taken_ ||
      taken_ == 0 ||
      text.size() != result.run_at + result.run_size + kPresentationEnvelopeEnd.size() ||
      !text.starts_with(kPresentationEnvelopeStart) || !text.ends_with(kPresentationEnvelopeEnd)) {
    Forget();
    return false;
  }
  try {
    // The file is committed before the digest is finished, so a throw here leaves digest_ as it
    // was.
    file_.Commit();
    if (sha_) {
      sha_->Update(kPresentationEnvelopeEnd);
      digest_ = sha_->Hex();
    }
    return true;
  } catch (const std::exception&) {
    Forget();
    return false;
  }
}

}  // namespace norvane
