#include "documents/presentation_envelope.h"

#include <exception>

#include "transform/xml_escaping.h"

namespace norvane {

std::optional<std::string_view> PlainPresentationText(std::string_view envelope) {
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

ArrivingPresentation::ArrivingPresentation(const std::filesystem::path& path,
                                           const ReplaceOptions& options)
    : file_(path, options) {}

void ArrivingPresentation::Restart() {
  file_.Restart();
  taken_ = 0;
  refused_ = false;
}

bool ArrivingPresentation::Take(std::string_view piece) {
  try {
    file_.Append(piece);
    taken_ += piece.size();
    return true;
  } catch (const std::exception&) {
    // Text that is not plain Base64, or a file that cannot be written: the answer, read whole,
    // says what is wrong in its own words.
    refused_ = true;
    file_.Restart();
    return false;
  }
}

bool ArrivingPresentation::Commit(const CallResult& result) {
  const std::string_view text = result.Answer();
  if (refused_ || result.run_at != kPresentationEnvelopeStart.size() || result.run_size != taken_ ||
      taken_ == 0 ||
      text.size() != result.run_at + result.run_size + kPresentationEnvelopeEnd.size() ||
      !text.starts_with(kPresentationEnvelopeStart) || !text.ends_with(kPresentationEnvelopeEnd)) {
    file_.Restart();
    return false;
  }
  try {
    file_.Commit();
    return true;
  } catch (const std::exception&) {
    file_.Restart();
    return false;
  }
}

}  // namespace norvane
