// The folder listing answer ("files" root) and the lookups on the shared listing.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "automation/doc_types.h"

namespace norvane {

// A listing that could not be read to the end; the shared arrays keep what was read.
struct ListingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Replaces Shared().FileNames/FileTypes/FileAccess from answer (UTF-8, any declared encoding
// ignored). Ill-formed text: one blank entry; so is text a lenient parser would take but XML
// does not (an attribute named twice in one element, '<' in an attribute value, an entity XML
// does not define, a '&' that starts no reference). Root not named "files": listing unchanged. No
// children: no entries. Throws ListingError for a child that is not an element, a type or
// access that is not a 16-bit number, or a 32768th entry (at most 32767 are read); the arrays
// then have one slot per child and hold the entries read so far.
void ParseFileList(const std::string& answer);
// Type of the first entry named name (exact match), else 0.
DocTypeCode GetFileType(const std::string& name);
// True when an entry is named name (exact match).
bool IsInFileList(const std::string& name);

// A listing number: optional blanks (space, TAB), an optional sign, decimal digits, optionally
// a point and zeros ("100.0" and "100." are 100), optional blanks; nullopt for anything else,
// so for a fraction that is not zero ("1.5": rounding would make up a type code), an exponent,
// hexadecimal, or a value outside -32768..32767.
std::optional<std::int16_t> ParseListingNumber(std::string_view text);

}  // namespace norvane
