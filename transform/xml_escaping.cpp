#include "transform/xml_escaping.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    for (const char* const block_end = p + 16; p != block_end; ++p) {
      const TextEscape& e = kTextEscapes[static_cast<unsigned char>(*p)];
      std::memcpy(out, e.bytes, sizeof e.bytes);
      out += e.size;
    }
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
