// The folder listing answer ("files" root) and the lookups on a listing.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/doc_types.h"

namespace norvane {

// The entries of one folder listing, in the server's order; empty vectors are the unallocated
// listing.
struct Listing {
  std::vector<std::string> FileNames;
  std::vector<std::int16_t> FileTypes;
  std::vector<std::int16_t> FileAccess;
};

// A listing that could not be read to the end; the listing keeps what was read.
struct ListingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Replaces listing's entries from answer (UTF-8, any declared encoding ignored); the strings of
// the former entries are reused. Ill-formed text: one blank entry; so is text a lenient parser
// would take but XML does not (an attribute named twice in one element, '<' in an attribute
// value, an entity XML does not define, a '&' that starts no reference). Root not named
// "files": listing unchanged. No children: no entries. Throws ListingError for a child that is
// not an element, a type or access that is not a 16-bit number, or a 32768th entry (at most
// 32767 are read); the listing then has one slot per child and holds the entries read so far.
void ParseListing(const std::string& answer, Listing& listing);
// The listing of answer alone, as above from an empty listing.
Listing ParseListing(const std::string& answer);
// Type of the first entry named name (exact match), else 0.
DocTypeCode GetFileType(const Listing& listing, const std::string& name);
// True when an entry is named name (exact match).
bool IsInFileList(const Listing& listing, const std::string& name);

// A listing number: optional blanks (space, TAB), an optional sign, decimal digits, optionally
// a point and zeros ("100.0" and "100." are 100), optional blanks; nullopt for anything else,
// so for a fraction that is not zero ("1.5": rounding would make up a type code), an exponent,
// hexadecimal, or a value outside -32768..32767.
std::optional<std::int16_t> ParseListingNumber(std::string_view text);

}  // namespace norvane
