// UTF-8 as XML and the wire take it: one to four bytes per code point, no overlong form, no
// surrogate (U+D800-U+DFFF), nothing past U+10FFFF. Inline, since the text scanners of the
// transfer and the conversions decode one character at a time in their slow paths.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace norvane::utf8 {

// The bytes the longest sequence takes.
inline constexpr std::size_t kMaxSequence = 4;

// One character read from UTF-8: its code point and the bytes it took.
struct Decoded {
  char32_t code;       // the code point; the first byte when length is 0
  std::size_t length;  // 1 to 4; 0 when the bytes there are not UTF-8
};

// The character at text[at] (at < text.size()). Length 0, code the byte at `at`, for a stray
// continuation byte, a lead byte C0, C1 or F5-FF, a sequence cut short by a byte that does not
// continue it or by the end of text, an overlong form, a surrogate or a code point past U+10FFFF.
inline Decoded DecodeAt(std::string_view text, std::size_t at) {
  // One branch per length, each checking only what can go wrong at that length: the callers
  // scan long texts and come here at every character outside ASCII.
  const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + at;
  const std::size_t left = text.size() - at;
  const unsigned char lead = s[0];
  const auto continues = [s](std::size_t k) { return (s[k] & 0xC0) == 0x80; };
  if (lead < 0x80) return {lead, 1};
  if (lead >= 0xC2 && lead <= 0xDF) {
    if (left < 2 || !continues(1)) return {lead, 0};
    return {static_cast<char32_t>(((lead & 0x1F) << 6) | (s[1] & 0x3F)), 2};
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3 || !continues(1) || !continues(2)) return {lead, 0};
    const auto code =
        static_cast<char32_t>(((lead & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
    if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)) return {lead, 0};
    return {code, 3};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4 || !continues(1) || !continues(2) || !continues(3)) return {lead, 0};
    const auto code = static_cast<char32_t>(((lead & 0x07) << 18) | ((s[1] & 0x3F) << 12) |
                                            ((s[2] & 0x3F) << 6) | (s[3] & 0x3F));
    if (code < 0x10000 || code > 0x10FFFF) return {lead, 0};
    return {code, 4};
  }
  return {lead, 0};
}

// Whether all of text is UTF-8 (the empty text is).
bool IsValid(std::string_view text);

// Writes code in UTF-8 at out, which has room for kMaxSequence bytes, and returns the end. A
// surrogate takes its three-byte form; a code past U+10FFFF the four-byte pattern of its bits,
// which is not UTF-8 (an XML parser writes an out-of-range character reference so).
inline char* Encode(char32_t code, char* out) {
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code >> 6));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code >> 12));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code >> 18));
    *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// Appends code in UTF-8 to out, as Encode writes it.
inline void Append(std::string& out, char32_t code) {
  char bytes[kMaxSequence];
  out.append(bytes, Encode(code, bytes));
}

}  // namespace norvane::utf8
