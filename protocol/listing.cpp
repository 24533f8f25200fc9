#include "protocol/listing.h"

#include <cstring>
#include <limits>
#include <pugixml.hpp>

#include "automation/shared_state.h"

namespace norvane {
namespace {

// Entries are indexed by a signed 16-bit number.
constexpr std::size_t kMaxEntries = std::numeric_limits<std::int16_t>::max();

std::int16_t NumberAttribute(const pugi::xml_attribute& a, std::size_t index) {
  if (std::optional<std::int16_t> n = ParseListingNumber(a.value())) return *n;
  throw ListingError("Entry " + std::to_string(index + 1) + " has " + a.name() + "=\"" + a.value() +
                     "\", which is not a whole number from -32768 to 32767.");
}

}  // namespace

std::optional<std::int16_t> ParseListingNumber(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 32768) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

void ParseFileList(const std::string& answer) {
  SharedState& s = Shared();
  pugi::xml_document doc;
  // Comments and processing instructions are kept so that they count as (unreadable) entries;
  // whitespace between entries is dropped. The text is a string already: its declaration's
  // encoding does not apply.
  const unsigned options = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;
  if (!doc.load_buffer(answer.data(), answer.size(), options, pugi::encoding_utf8)) {
    s.FileNames.assign(1, std::string());
    s.FileTypes.assign(1, 0);
    s.FileAccess.assign(1, 0);
    return;
  }
  const pugi::xml_node root = doc.document_element();
  if (std::strcmp(root.name(), "files") != 0) return;

  std::size_t count = 0;
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) ++count;
  s.FileNames.assign(count, std::string());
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
    for (const pugi::xml_attribute a : c.attributes()) {
      const char* name = a.name();
      if (std::strcmp(name, "name") == 0) {
        s.FileNames[i] = a.value();
      } else if (std::strcmp(name, "type") == 0) {
        s.FileTypes[i] = NumberAttribute(a, i);
      } else if (std::strcmp(name, "access") == 0) {
        s.FileAccess[i] = NumberAttribute(a, i);
      }
    }
  }
}

DocTypeCode GetFileType(const std::string& name) {
  const SharedState& s = Shared();
  for (std::size_t i = 0; i < s.FileNames.size(); ++i) {
    if (s.FileNames[i] == name) return i < s.FileTypes.size() ? s.FileTypes[i] : 0;
  }
  return 0;
}

bool IsInFileList(const std::string& name) {
  for (const std::string& n : Shared().FileNames) {
    if (n == name) return true;
  }
  return false;
}

}  // namespace norvane
