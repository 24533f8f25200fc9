#include "transform/xml_escaping.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/cpu_features.h"

namespace norvane::xml {
namespace {

// Replacement text per byte value; empty for bytes copied unchanged.
using EscapeTable = std::array<std::string_view, 256>;

constexpr EscapeTable MakeTextTable() {
  EscapeTable t{};
  t['&'] = "&amp;";
  t['<'] = "&lt;";
  t['>'] = "&gt;";
  t['\r'] = "&#13;";  // a literal CR would become LF when the other side reads the XML
  return t;
}

constexpr EscapeTable MakeAttributeTable() {
  EscapeTable t = MakeTextTable();
  t['"'] = "&quot;";
  t['\t'] = "&#9;";  // literal TAB, LF and CR would each turn into a blank
  t['\n'] = "&#10;";
  return t;
}

// The server's tables: every other C0 control as a character reference too.
constexpr std::string_view kControlReferences[0x20] = {
    "&#0;",  "&#1;",  "&#2;",  "&#3;",  "&#4;",  "&#5;",  "&#6;",  "&#7;",
    "&#8;",  "&#9;",  "&#10;", "&#11;", "&#12;", "&#13;", "&#14;", "&#15;",
    "&#16;", "&#17;", "&#18;", "&#19;", "&#20;", "&#21;", "&#22;", "&#23;",
    "&#24;", "&#25;", "&#26;", "&#27;", "&#28;", "&#29;", "&#30;", "&#31;"};

constexpr EscapeTable WithControlReferences(EscapeTable t) {
  for (std::size_t c = 0; c < 0x20; ++c) {
    if (t[c].empty() && c != '\t' && c != '\n') t[c] = kControlReferences[c];
  }
  return t;
}

constexpr EscapeTable kTextTable = MakeTextTable();
constexpr EscapeTable kAttributeTable = MakeAttributeTable();
constexpr EscapeTable kTextTableWithControls = WithControlReferences(MakeTextTable());
constexpr EscapeTable kAttributeTableWithControls = WithControlReferences(MakeAttributeTable());

const EscapeTable& TextTable(Controls controls) {
  return controls == Controls::kAsReferences ? kTextTableWithControls : kTextTable;
}

// A byte as character data: itself, or its replacement text; eight bytes are kept so that one
// fixed-size store writes any of them.
struct TextEscape {
  char bytes[8];
  std::size_t size;
};

constexpr std::array<TextEscape, 256> MakeTextEscapes() {
  std::array<TextEscape, 256> escapes{};
  for (std::size_t b = 0; b < 256; ++b) {
    escapes[b].bytes[0] = static_cast<char>(b);
    escapes[b].size = 1;
  }
  for (const unsigned char special : {'&', '<', '>', '\r'}) {
    const std::string_view rep = MakeTextTable()[special];
    for (std::size_t i = 0; i < rep.size(); ++i) escapes[special].bytes[i] = rep[i];
    escapes[special].size = rep.size();
  }
  return escapes;
}

constexpr std::array<TextEscape, 256> kTextEscapes = MakeTextEscapes();

// Writes the n bytes at p escaped, each with one 8-byte store: the room after out must hold
// eight bytes more than the escaped block.
inline char* WriteBlockEscaped(const char* p, std::size_t n, char* out) {
  for (const char* const end = p + n; p != end; ++p) {
    const TextEscape& e = kTextEscapes[static_cast<unsigned char>(*p)];
    std::memcpy(out, e.bytes, sizeof e.bytes);
    out += e.size;
  }
  return out;
}

void AppendEscaped(std::string& out, std::string_view text, const EscapeTable& table) {
  const char* run = text.data();
  const char* const end = text.data() + text.size();
  for (const char* p = run; p != end; ++p) {
    const std::string_view& rep = table[static_cast<unsigned char>(*p)];
    if (rep.empty()) continue;
    out.append(run, p);
    out.append(rep);
    run = p + 1;
  }
  out.append(run, end);
}

#if defined(__x86_64__)
// The AVX2 forms of the loops below, 32 bytes a step; each returns where it stopped (fewer than
// its step's bytes left) for the SSE2 and byte loops to finish.

// The bytes of [p, end) that grow by four (& and CR) and by three (< and >) when escaped,
// counted 32 at a time in byte counters emptied before they can overflow.
struct EscapeCounts {
  const char* stop;  // where counting stopped
  std::size_t fours = 0, threes = 0;
};

__attribute__((target("avx2"))) EscapeCounts CountEscapesAvx2(const char* p, const char* end) {
  std::size_t fours = 0, threes = 0;
  const __m256i amp = _mm256_set1_epi8('&'), lt = _mm256_set1_epi8('<'), gt = _mm256_set1_epi8('>'),
                cr = _mm256_set1_epi8('\r'), zero = _mm256_setzero_si256();
  while (end - p >= 32) {
    __m256i four = zero, three = zero;
    for (int block = 0; block < 255 && end - p >= 32; ++block, p += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      four = _mm256_sub_epi8(four,
                             _mm256_or_si256(_mm256_cmpeq_epi8(v, amp), _mm256_cmpeq_epi8(v, cr)));
      three = _mm256_sub_epi8(three,
                              _mm256_or_si256(_mm256_cmpeq_epi8(v, lt), _mm256_cmpeq_epi8(v, gt)));
    }
    const __m256i four_sums = _mm256_sad_epu8(four, zero);
    const __m256i three_sums = _mm256_sad_epu8(three, zero);
    alignas(32) std::uint64_t f[4], t[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(f), four_sums);
    _mm256_store_si256(reinterpret_cast<__m256i*>(t), three_sums);
    fours += f[0] + f[1] + f[2] + f[3];
    threes += t[0] + t[1] + t[2] + t[3];
  }
  return {p, fours, threes};
}

// Writes [p, end) escaped at out while at least 48 bytes are left (so that a 32-byte store and
// an 8-byte store per byte stay inside the room); returns where reading and writing stopped.
__attribute__((target("avx2"))) std::pair<const char*, char*> WriteEscapedAvx2(const char* p,
                                                                               const char* end,
                                                                               char* out) {
  const __m256i amp = _mm256_set1_epi8('&'), lt = _mm256_set1_epi8('<'), gt = _mm256_set1_epi8('>'),
                cr = _mm256_set1_epi8('\r');
  while (end - p >= 48) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hit =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, amp), _mm256_cmpeq_epi8(v, lt)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(v, gt), _mm256_cmpeq_epi8(v, cr)));
    if (_mm256_testz_si256(hit, hit)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
      out += 32;
      p += 32;
      continue;
    }
    out = WriteBlockEscaped(p, 32, out);
    p += 32;
  }
  return {p, out};
}
#endif

}  // namespace

std::size_t EscapedTextSize(std::string_view text, Controls controls) {
  if (controls == Controls::kAsReferences) {
    std::size_t size = text.size();
    for (const char c : text) {
      const std::string_view rep = kTextTableWithControls[static_cast<unsigned char>(c)];
      if (!rep.empty()) size += rep.size() - 1;
    }
    return size;
  }
  const char* p = text.data();
  const char* const end = p + text.size();
  std::size_t size = text.size();
#if defined(__SSE2__)
  // Each & and CR grows by four bytes, each < and > by three. The hits are counted 16 bytes at
  // a time in per-lane byte counters, which are added up before any of them can overflow (the
  // processor's population count is not assumed, and its library stand-in is slow).
  const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'),
                cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
  std::size_t fours = 0, threes = 0;
#if defined(__x86_64__)
  if (cpu::HasAvx2()) {
    const EscapeCounts counted = CountEscapesAvx2(p, end);
    p = counted.stop;
    fours = counted.fours;
    threes = counted.threes;
  }
#endif
  while (end - p >= 16) {
    __m128i four = zero, three = zero;
    for (int block = 0; block < 255 && end - p >= 16; ++block, p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // A match is -1 in its lane: subtracting it counts one.
      four = _mm_sub_epi8(four, _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, cr)));
      three = _mm_sub_epi8(three, _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)));
    }
    const __m128i four_sums = _mm_sad_epu8(four, zero), three_sums = _mm_sad_epu8(three, zero);
    fours += static_cast<std::size_t>(_mm_cvtsi128_si32(four_sums)) +
             static_cast<std::size_t>(_mm_extract_epi16(four_sums, 4));
    threes += static_cast<std::size_t>(_mm_cvtsi128_si32(three_sums)) +
              static_cast<std::size_t>(_mm_extract_epi16(three_sums, 4));
  }
  size += 4 * fours + 3 * threes;
#endif
  for (; p != end; ++p) {
    const std::string_view rep = kTextTable[static_cast<unsigned char>(*p)];
    if (!rep.empty()) size += rep.size() - 1;
  }
  return size;
}

bool IsLiteralCharacterData(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
#if defined(__SSE2__)
  const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), cr = _mm_set1_epi8('\r'),
                nul = _mm_setzero_si128();
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, nul)));
    if (_mm_movemask_epi8(hit) != 0) return false;
  }
#endif
  for (; p != end; ++p) {
    if (*p == '&' || *p == '<' || *p == '\r' || *p == '\0') return false;
  }
  return true;
}

char* WriteEscapedText(char* out, std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // The output from any point on is at least as long as the input left, so while 24 input
  // bytes remain, a 16-byte store and an 8-byte store per byte stay inside the room given.
#if defined(__x86_64__)
  if (cpu::HasAvx2()) std::tie(p, out) = WriteEscapedAvx2(p, end, out);
#endif
#if defined(__SSE2__)
  const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'),
                cr = _mm_set1_epi8('\r');
  while (end - p >= 24) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, cr)));
    if (_mm_movemask_epi8(hit) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
      out += 16;
      p += 16;
      continue;
    }
    out = WriteBlockEscaped(p, 16, out);
    p += 16;
  }
#endif
  for (; p != end; ++p) {
    const TextEscape& e = kTextEscapes[static_cast<unsigned char>(*p)];
    std::memcpy(out, e.bytes, e.size);
    out += e.size;
  }
  return out;
}

void AppendEscapedText(std::string& out, std::string_view text, Controls controls) {
  AppendEscaped(out, text, TextTable(controls));
}

void AppendEscapedAttribute(std::string& out, std::string_view text, Controls controls) {
  AppendEscaped(
      out, text,
      controls == Controls::kAsReferences ? kAttributeTableWithControls : kAttributeTable);
}

}  // namespace norvane::xml
