// The text of document XML (element text and attribute values, as they stand between the
// markup) decoded into RTF bytes: references resolved, line ends normalised as XML parsers do
// (and in attribute values literal TAB, LF and CR read as blanks, as a conforming parser reads
// them), the text's characters turned into Windows-1252 and control-byte carriers turned back
// into their bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <string>
#include <string_view>

#include "transform/byte_sink.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace norvane {

// How the characters of the XML text are written.
enum class XmlInput {
  kUtf8,         // UTF-8, as the parser and the wire have it
  kWindows1252,  // Windows-1252 bytes, as files and the server hold them: each byte is a character
};

// The first byte at or after i of in[0, n) that decoding has to look at: below 0x20 or from 0x80
// (line ends, bytes XML forbids, multi-byte characters), '&', '<', '>' and end; n when none is.
// Sixteen bytes at a time where SSE2 is there (every x86-64): text is mostly plain runs.
inline std::size_t NextSpecialByte(const unsigned char* in, std::size_t i, std::size_t n,
                                   char end) {
#ifdef __SSE2__
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i gt = _mm_set1_epi8('>');
  const __m128i quote = _mm_set1_epi8(end);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    // Signed: bytes from 0x80 compare below 0x20 too.
    __m128i hit = _mm_cmplt_epi8(v, space);
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, amp));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, lt));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, gt));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, quote));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (bits != 0) return i + static_cast<std::size_t>(std::countr_zero(bits));
  }
#endif
  const auto terminator = static_cast<unsigned char>(end);
  for (; i < n; ++i) {
    const unsigned char c = in[i];
    if (c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == '>' || c == terminator) return i;
  }
  return n;
}

class XmlTextDecoder {
 public:
  explicit XmlTextDecoder(ByteSink& out, XmlInput input = XmlInput::kUtf8)
      : out_(out), input_(input) {}

  // Appends the decoded bytes of raw text; returns false, with part of it possibly appended,
  // when it is not well-formed: a '&' that starts no predefined entity or character reference
  // to an XML character, a byte below 0x20 other than TAB, LF and CR, or (in an attribute
  // value) a '<'; in element text also "]]>".
  bool Append(std::string_view raw, bool attribute_value);
  // The same for the text at the start of rest, which ends at its first `end` byte ('<' for
  // element text, the quote for an attribute value); returns the length of the text, or npos
  // (with part of it possibly appended) when it is not well-formed or no `end` byte comes.
  std::size_t AppendUntil(std::string_view rest, char end, bool attribute_value);
  // Same checks as Append, nothing appended.
  static bool IsWellFormed(std::string_view raw, bool attribute_value);
  // Appends text that needs no reference decoding (CDATA content).
  void AppendLiteral(std::string_view text);

 private:
  template <bool kWrite>
  static std::size_t Decode(std::string_view raw, char end, bool attribute_value,
                            XmlTextDecoder* self);
  void AppendCodePoint(char32_t cp);
  void AppendNonAscii(std::string_view text);
  void AppendUtf8(std::string_view utf8);

  ByteSink& out_;
  XmlInput input_;
  std::string scratch_;
};

}  // namespace norvane
