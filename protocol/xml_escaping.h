// Escaping of UTF-8 text for XML 1.0 character data and attribute values.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace norvane::xml {

// A character that XML 1.0 cannot carry, even as a character reference.
struct UnsendableChar {
  std::size_t offset;  // byte offset in the text
  char32_t code;       // the code point, or the offending byte for malformed UTF-8
  bool malformed;      // true when the bytes are not valid UTF-8
};

// The first character of text that XML 1.0 cannot carry (a C0 control other than TAB LF CR,
// U+FFFE, U+FFFF, or bytes that are not UTF-8); nullopt when every character can be sent.
std::optional<UnsendableChar> FindUnsendable(std::string_view text);
// A one-line description of c for a message box ("U+0001", "byte 0xFF").
std::string DescribeUnsendable(const UnsendableChar& c);

// The most bytes one input byte becomes when escaped as character data ("&amp;", "&#13;").
inline constexpr std::size_t kMaxEscapedSize = 5;
// Size of text once escaped as character data (& < > and CR as "&#13;").
std::size_t EscapedTextSize(std::string_view text);
// Writes text escaped as character data at out, which must have room for EscapedTextSize(text)
// bytes; returns the end of what it wrote. Other characters are copied unchanged.
char* WriteEscapedText(char* out, std::string_view text);
// Whether an XML parser reads text, as character data between two tags, exactly as it stands:
// it holds no '<', '&', CR (line ends are rewritten) or NUL.
bool IsLiteralCharacterData(std::string_view text);
// Appends text escaped as an attribute value in double quotes: & < > " and TAB LF CR as
// character references, so attribute-value normalisation gives the text back unchanged.
void AppendEscapedAttribute(std::string& out, std::string_view text);

}  // namespace norvane::xml
