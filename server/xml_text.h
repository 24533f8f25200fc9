// Escaping of text written into the XML the server sends.
#pragma once

#include <string>
#include <string_view>

namespace tavrel {

// Appends text as XML character data: "&", "<", ">" as entities, carriage return and the other
// control characters except tab and line feed as character references, so a parser on the
// other side gets every character back unchanged.
void AppendEscapedText(std::string& out, std::string_view text);

// The number of bytes AppendEscapedText appends for text.
std::size_t EscapedTextSize(std::string_view text);

// Appends text for a double-quoted attribute value: as above, plus the double quote, tab and
// line feed, which attribute normalisation would otherwise change.
void AppendEscapedAttribute(std::string& out, std::string_view text);

// Decodes the entity and character references of a value that was parsed without decoding
// them (the five predefined entities, "&#N;", "&#xH;"), in place, and ends it with a NUL. The
// view measures the decoded value by its real length, so a decoded U+0000 stays visible to the
// checks after it. References that are not complete are kept as written.
std::string_view DecodeReferencesInPlace(char* text);

}  // namespace tavrel
