// Reading of the values in the XML the server receives. (What it sends is escaped by
// transform/xml_escaping.h, with every control character as a reference.)
#pragma once

#include <string>
#include <string_view>

namespace tavrel {

// Decodes the entity and character references of a value that was parsed without decoding
// them (the five predefined entities, "&#N;", "&#xH;"), in place, and ends it with a NUL. The
// view measures the decoded value by its real length, so a decoded U+0000 stays visible to the
// checks after it. References that are not complete are kept as written.
std::string_view DecodeReferencesInPlace(char* text);

}  // namespace tavrel
