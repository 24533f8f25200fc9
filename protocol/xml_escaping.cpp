#include "protocol/xml_escaping.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace norvane::xml {
namespace {

// The first byte at or after i that is below 0x20 or from 0x80; at least n - 15 (the rest is
// left to the word loop). Sixteen bytes a step where SSE2 is there (every x86-64).
inline std::size_t SkipPrintableAscii(const unsigned char* s, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    // Signed: bytes from 0x80 compare below 0x20 too.
    if (_mm_movemask_epi8(_mm_cmplt_epi8(v, space)) != 0) break;
  }
#endif
  return i;
}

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
    // Most documents are long runs of printable ASCII (Base64 always is): skip them by blocks.
    i = SkipPrintableAscii(s, i, n);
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
