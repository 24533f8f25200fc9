#include "platform/windows1252.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/utf8.h"

namespace norvane {
namespace {

// Code points of bytes 0x80-0x9F; the five bytes Windows-1252 leaves undefined keep their own
// value (C1 controls), as the Windows conversion functions do.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t CodePointOf(unsigned char b) {
  return (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : static_cast<char32_t>(b);
}

// Byte for a code point, or -1 when Windows-1252 has none.
int ByteOf(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == cp) return 0x80 + i;
  }
  return -1;
}

// End of the run of ASCII bytes that starts at p; most document text is such runs, so they are
// skipped eight bytes at a time.
std::size_t AsciiRunEnd(std::string_view in, std::size_t p) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  while (p + 8 <= in.size()) {
    std::uint64_t word;
    std::memcpy(&word, in.data() + p, 8);
    if (word & kHighBits) break;
    p += 8;
  }
  while (p < in.size() && static_cast<unsigned char>(in[p]) < 0x80) ++p;
  return p;
}

}  // namespace

void AppendWin1252AsUtf8(std::string& out, std::string_view in) {
  std::size_t high = 0;
  for (unsigned char b : in) high += b >> 7;
  out.reserve(out.size() + in.size() + high * 2);
  std::size_t i = 0;
  while (i < in.size()) {
    // Copy ASCII runs in bulk; most document text is ASCII.
    const std::size_t run = AsciiRunEnd(in, i);
    out.append(in.data() + i, run - i);
    if (run == in.size()) break;
    utf8::Append(out, CodePointOf(static_cast<unsigned char>(in[run])));
    i = run + 1;
  }
}

std::string Win1252ToUtf8(std::string_view in) {
  std::string out;
  AppendWin1252AsUtf8(out, in);
  return out;
}

namespace {

// Writes the Windows-1252 form of in at put and returns the end. put may be in.data() itself:
// every character takes at least one byte and gives exactly one, so writing never overtakes
// reading.
char* WriteUtf8AsWin1252(std::string_view in, char* put, std::size_t& substituted) {
  std::size_t i = 0;
  const std::size_t n = in.size();
  while (i < n) {
    const std::size_t run = AsciiRunEnd(in, i);
    std::memmove(put, in.data() + i, run - i);
    put += run - i;
    i = run;
    if (i == n) break;
    const utf8::Decoded c = utf8::DecodeAt(in, i);
    const int b = c.length != 0 ? ByteOf(c.code) : -1;
    if (b < 0) {
      *put++ = '?';
      ++substituted;
    } else {
      *put++ = static_cast<char>(b);
    }
    i += c.length != 0 ? c.length : 1;
  }
  return put;
}

}  // namespace

std::size_t AppendUtf8AsWin1252(std::string& out, std::string_view in) {
  std::size_t substituted = 0;
  // The result fits in the input's size: it is written through a pointer and cut to length.
  const std::size_t start = out.size();
  out.reserve(start + in.size());
  out.resize(start + in.size());
  const char* end = WriteUtf8AsWin1252(in, out.data() + start, substituted);
  out.resize(static_cast<std::size_t>(end - out.data()));
  return substituted;
}

std::size_t Utf8ToWin1252InPlace(std::string& text) {
  std::size_t substituted = 0;
  const char* end = WriteUtf8AsWin1252(text, text.data(), substituted);
  text.resize(static_cast<std::size_t>(end - text.data()));
  return substituted;
}

std::string Utf8ToWin1252(std::string_view in) {
  std::string out;
  AppendUtf8AsWin1252(out, in);
  return out;
}

}  // namespace norvane
