#include "protocol/listing.h"

#include <cstring>
#include <limits>
#include <pugixml.hpp>

#include "protocol/listing_reader.h"

namespace norvane {
namespace {

// Entries are indexed by a signed 16-bit number.
constexpr std::size_t kMaxEntries = std::numeric_limits<std::int16_t>::max();

std::int16_t NumberAttribute(const pugi::xml_attribute& a, std::size_t index) {
  if (std::optional<std::int16_t> n = ParseListingNumber(a.value())) return *n;
  throw ListingError("Entry " + std::to_string(index + 1) + " has " + a.name() + "=\"" + a.value() +
                     "\", which is not a whole number from -32768 to 32767.");
}

// strcmp(name, literal) == 0, inlined.
inline bool IsName(const char* name, const char* literal) {
  while (*literal != '\0' && *name == *literal) ++name, ++literal;
  return *name == *literal;
}

bool HasOneRootAndNoTextOutside(const pugi::xml_document& doc) {
  int elements = 0;
  for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) ++elements;
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) return false;
  }
  return elements == 1;
}

}  // namespace

std::optional<std::int16_t> ParseListingNumber(std::string_view text) {
  // One pass, no copies: this runs twice for each of up to 32767 entries.
  const char* p = text.data();
  const char* const end = p + text.size();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (p != end && blank(*p)) ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* const digits = p;
  int value = 0;
  while (p != end && *p >= '0' && *p <= '9') {
    value = value * 10 + (*p++ - '0');
    if (value > 32768) return std::nullopt;
  }
  if (p == digits) return std::nullopt;
  while (p != end && blank(*p)) ++p;
  if (p != end) return std::nullopt;
  if (negative) value = -value;
  if (value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

void ParseListing(const std::string& answer, Listing& listing) {
  if (!ReadPlainListing(answer, listing)) ReadListingDocument(answer, listing);
}

Listing ParseListing(const std::string& answer) {
  Listing listing;
  ParseListing(answer, listing);
  return listing;
}

void ReadListingDocument(const std::string& answer, Listing& s) {
  pugi::xml_document doc;
  // Comments and processing instructions are kept so that they count as (unreadable) entries;
  // whitespace between entries is dropped. The text is a string already: its declaration's
  // encoding does not apply. Parsing as a fragment keeps text outside the root, so that it and
  // a second root can be told apart from a well-formed document.
  const unsigned options =
      pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_fragment;
  if (!doc.load_buffer(answer.data(), answer.size(), options, pugi::encoding_utf8) ||
      !HasOneRootAndNoTextOutside(doc)) {
    s.FileNames.assign(1, std::string());
    s.FileTypes.assign(1, 0);
    s.FileAccess.assign(1, 0);
    return;
  }
  const pugi::xml_node root = doc.document_element();
  if (std::strcmp(root.name(), "files") != 0) return;

  std::size_t count = 0;
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) ++count;
  // Fresh entries; the strings of the previous listing are emptied rather than freed, so
  // listing the same folder again allocates nothing for the names.
  s.FileNames.resize(count);
  for (std::string& name : s.FileNames) name.clear();
  s.FileTypes.assign(count, 0);
  s.FileAccess.assign(count, 0);

  std::size_t i = 0;
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling(), ++i) {
    if (i == kMaxEntries) {
      throw ListingError("The folder holds more than " + std::to_string(kMaxEntries) + " entries.");
    }
    if (c.type() != pugi::node_element) {
      throw ListingError("Entry " + std::to_string(i + 1) + " of the listing is not an element.");
    }
    // Attribute names are told apart by hand: pugixml's accessors are calls into a shared
    // library, so the fewer of them per attribute the faster a long listing reads.
    for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
      const char* name = a.name();
      if (IsName(name, "name")) {
        s.FileNames[i] = a.value();
      } else if (IsName(name, "type")) {
        s.FileTypes[i] = NumberAttribute(a, i);
      } else if (IsName(name, "access")) {
        s.FileAccess[i] = NumberAttribute(a, i);
      }
    }
  }
}

DocTypeCode GetFileType(const Listing& s, const std::string& name) {
  for (std::size_t i = 0; i < s.FileNames.size(); ++i) {
    if (s.FileNames[i] == name) return i < s.FileTypes.size() ? s.FileTypes[i] : 0;
  }
  return 0;
}

bool IsInFileList(const Listing& listing, const std::string& name) {
  for (const std::string& n : listing.FileNames) {
    if (n == name) return true;
  }
  return false;
}

}  // namespace norvane
