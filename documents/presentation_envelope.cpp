#include "documents/presentation_envelope.h"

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

}  // namespace norvane
