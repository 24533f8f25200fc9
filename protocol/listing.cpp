#include "protocol/listing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

#include "platform/utf8.h"
#include "protocol/listing_reader.h"
#include "transform/xml_tree_walk.h"

namespace norvane {
namespace {

// Entries are indexed by a signed 16-bit number.
constexpr std::size_t kMaxEntries = std::numeric_limits<std::int16_t>::max();

std::int16_t NumberAttribute(const char* name, const std::string& value, std::size_t index) {
  if (std::optional<std::int16_t> n = ParseListingNumber(value)) return *n;
  throw ListingError("Entry " + std::to_string(index + 1) + " has " + name + "=\"" + value +
                     "\", which is not a whole number from -32768 to 32767.");
}

// The reference at text[i] == '&' appended to out (when out is given); its length, or 0 when
// it is none: an entity other than the five XML defines, or a malformed character number.
std::size_t Reference(std::string_view text, std::size_t i, std::string* out) {
  static constexpr struct {
    std::string_view text;
    char c;
  } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  const std::string_view at = text.substr(i);
  for (const auto& n : kNamed) {
    if (at.starts_with(n.text)) {
      if (out) *out += n.c;
      return n.text.size();
    }
  }
  if (!at.starts_with("&#")) return 0;
  const bool hex = at.size() > 2 && at[2] == 'x';
  std::size_t k = hex ? 3 : 2;
  const std::size_t digits = k;
  std::uint32_t code = 0;
  for (; k < at.size() && at[k] != ';'; ++k) {
    const char c = at[k];
    std::uint32_t d;
    if (c >= '0' && c <= '9') {
      d = static_cast<std::uint32_t>(c - '0');
    } else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      d = static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
    } else {
      return 0;
    }
    code = code * (hex ? 16 : 10) + d;
    if (code > 0x10FFFF) return 0;
  }
  if (k == at.size() || k == digits || code == 0) return 0;
  if (out) utf8::Append(*out, code);
  return k + 1;
}

// The value of an attribute as the parser left it (no reference replaced, no blank turned)
// read as XML reads it: references replaced, TAB, LF, CR and CR LF each one blank. False when
// the value is not well-formed: a '<', or a '&' that starts no reference XML defines.
bool ReadAttributeValue(std::string_view raw, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < raw.size();) {
    const char c = raw[i];
    if (c == '&') {
      const std::size_t length = Reference(raw, i, &out);
      if (length == 0) return false;
      i += length;
    } else if (c == '<') {
      return false;
    } else if (c == '\r') {
      out += ' ';
      i += i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
    } else {
      out += c == '\t' || c == '\n' ? ' ' : c;
      ++i;
    }
  }
  return true;
}

// Whether text as the parser left it holds only references XML defines.
bool TextIsWellFormed(std::string_view raw) {
  for (std::size_t i = raw.find('&'); i != std::string_view::npos; i = raw.find('&', i + 1)) {
    if (Reference(raw, i, nullptr) == 0) return false;
  }
  return true;
}

bool AttributesAreWellFormed(const pugi::xml_node& element, std::string& scratch,
                             std::vector<std::string_view>& names) {
  // An attribute named twice in one element makes the document not well-formed.
  names.clear();
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    if (!ReadAttributeValue(a.value(), scratch)) return false;
    names.emplace_back(a.name());
  }
  if (names.size() < 2) return true;
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) == names.end();
}

// What the parser lets through but XML does not: an attribute named twice in an element, a '<'
// in an attribute value, an entity XML does not define, anywhere in the document.
bool IsWellFormed(const pugi::xml_document& doc) {
  std::string scratch;
  std::vector<std::string_view> names;
  for (pugi::xml_node n = doc.first_child(); n; n = NextInWalk(n, doc)) {
    if (n.type() == pugi::node_element && !AttributesAreWellFormed(n, scratch, names)) {
      return false;
    }
    if (n.type() == pugi::node_pcdata && !TextIsWellFormed(n.value())) return false;
  }
  return true;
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
  // A fraction of zeros writes the same whole number; any other fraction is not whole.
  if (p != end && *p == '.') {
    ++p;
    while (p != end && *p == '0') ++p;
  }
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
  // a second root can be told apart from a well-formed document. Values and text are kept as
  // they stand (no references replaced, no blanks turned), so that what the parser lets
  // through and XML does not can be told; ReadAttributeValue reads them.
  const unsigned options =
      pugi::parse_cdata | pugi::parse_comments | pugi::parse_pi | pugi::parse_fragment;
  if (!doc.load_buffer(answer.data(), answer.size(), options, pugi::encoding_utf8) ||
      !HasOneRootAndNoTextOutside(doc) || !IsWellFormed(doc)) {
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

  std::string value;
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
        ReadAttributeValue(a.value(), s.FileNames[i]);
      } else if (IsName(name, "type")) {
        ReadAttributeValue(a.value(), value);
        s.FileTypes[i] = NumberAttribute(name, value, i);
      } else if (IsName(name, "access")) {
        ReadAttributeValue(a.value(), value);
        s.FileAccess[i] = NumberAttribute(name, value, i);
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
