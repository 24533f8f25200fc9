// Escaping of UTF-8 text for XML 1.0 character data and attribute values, for the client's
// requests and the server's replies alike. The document XML of the conversions escapes bytes by
// its own rules (control bytes as carrier characters, '"' as "&quot;" even in text), which its
// file format fixes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace norvane::xml {

// What becomes of the C0 controls XML 1.0 cannot hold (every one but TAB, LF and CR).
enum class Controls {
  // copied as they stand: the client refuses to send them at all (FindUnsendable), so what it
  // escapes never holds one
  kKept,
  // written as character references ("&#1;"): the server passes on texts it did not write
  // (stored documents, fault texts), and the client's parser reads such references back
  kAsReferences,
};

// The most bytes one input byte becomes when escaped as character data ("&amp;", "&#13;").
inline constexpr std::size_t kMaxEscapedSize = 5;
// Size of text once escaped as character data (& < > as entities, CR as "&#13;").
std::size_t EscapedTextSize(std::string_view text, Controls controls = Controls::kKept);
// Writes text escaped as character data, controls kept, at out, which must have room for
// EscapedTextSize(text) bytes; returns the end of what it wrote.
char* WriteEscapedText(char* out, std::string_view text);
// Appends text escaped as character data, EscapedTextSize(text, controls) bytes.
void AppendEscapedText(std::string& out, std::string_view text,
                       Controls controls = Controls::kKept);
// Whether an XML parser reads text, as character data between two tags, exactly as it stands:
// it holds no '<', '&', CR (line ends are rewritten) or NUL.
bool IsLiteralCharacterData(std::string_view text);
// Appends text escaped as an attribute value in double quotes: & < > " and TAB LF CR as
// character references, so attribute-value normalisation gives the text back unchanged.
void AppendEscapedAttribute(std::string& out, std::string_view text,
                            Controls controls = Controls::kKept);

}  // namespace norvane::xml
