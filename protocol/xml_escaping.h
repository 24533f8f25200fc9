// What the client checks before it sends text as XML; the escaping itself, which the server
// shares, is transform/xml_escaping.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "transform/xml_escaping.h"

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

}  // namespace norvane::xml
