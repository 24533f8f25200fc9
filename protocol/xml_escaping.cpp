#include "protocol/xml_escaping.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/utf8.h"

namespace norvane::xml {
namespace {

// True when none of the eight bytes of word is >= 0x80 or < 0x20.
inline bool AllPrintableAscii(std::uint64_t word) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  constexpr std::uint64_t kSpaces = 0x2020202020202020ull;
  return ((word | (word - kSpaces)) & kHigh) == 0;
}

}  // namespace

std::optional<UnsendableChar> FindUnsendable(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    // Most documents are long runs of printable ASCII (Base64 always is): skip them by words.
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      if (!AllPrintableAscii(word)) break;
      i += 8;
    }
    if (i >= n) break;
    const unsigned char c = s[i];
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return UnsendableChar{i, c, false};
      ++i;
      continue;
    }
    const auto [cp, len] = utf8::DecodeAt(text, i);
    if (len == 0) return UnsendableChar{i, c, true};
    if (cp == 0xFFFE || cp == 0xFFFF) return UnsendableChar{i, cp, false};
    i += len;
  }
  return std::nullopt;
}

std::string DescribeUnsendable(const UnsendableChar& c) {
  char buf[32];
  if (c.malformed) {
    std::snprintf(buf, sizeof buf, "byte 0x%02X", static_cast<unsigned>(c.code));
  } else {
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c.code));
  }
  return buf;
}

}  // namespace norvane::xml
