// The small XML envelope a presentation travels in: its file's bytes as Base64 text in one
// "ppt" element, written exactly as start, text, end.
#pragma once

#include <optional>
#include <string_view>

namespace norvane {

inline constexpr std::string_view kPresentationEnvelopeStart =
    "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>";
inline constexpr std::string_view kPresentationEnvelopeEnd = "</ppt>";

// The text of an envelope written exactly as start, text, end, when an XML parser would find
// that text as it stands and alone: it holds no markup, reference, CR or NUL, and not only
// blanks (a parser drops those). nullopt otherwise: the envelope has to be parsed.
std::optional<std::string_view> PlainPresentationText(std::string_view envelope);

}  // namespace norvane
