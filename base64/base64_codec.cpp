// The scalar codec is libmodpbase64's (table driven, strict about padding); the AVX2 one takes
// the bulk where the processor has it (base64/simd_codec.h). This file adds what they leave
// out: line breaks, spare bits, and a clear error.
#include <modp_b64.h>

#include <cstring>
#include <string>
#include <string_view>

#include "base64/base64.h"
#include "base64/simd_codec.h"

namespace norvane {
namespace {

constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

// Appends to out up to n bytes that fill(char* room) -> size_t writes, keeping the count it
// returns (0 keeps out as it was). fill must not throw.
template <typename Fill>
void AppendInto(std::string& out, std::size_t n, Fill fill) {
  const std::size_t old = out.size();
  out.reserve(old + n);
  out.resize(old + n);
  out.resize(old + fill(out.data() + old));
}

// The bytes of n characters of text written to out, or kFailed when they are not Base64 (as
// modp_b64_decode: whole quads, padding only in the last).
std::size_t DecodeQuads(char* out, const char* text, std::size_t n) {
  const std::size_t front = simd::DecodeFront(out, text, n);
  const std::size_t rest = modp_b64_decode(out + front / 4 * 3, text + front, n - front);
  return rest == kFailed ? kFailed : front / 4 * 3 + rest;
}

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  return c == '+' ? 62 : 63;
}

// The decoder has accepted the n characters of text. A padded last quad must carry zero spare
// bits, so that exactly one text stands for each byte sequence.
const char* SpareBitsError(const char* text, std::size_t n) {
  if (n == 0 || text[n - 1] != '=') return nullptr;
  const bool two = text[n - 2] == '=';
  const int spare = SextetOf(text[n - (two ? 3 : 2)]) & (two ? 0x0F : 0x03);
  return spare == 0 ? nullptr : "the text is not Base64 (padding after non-zero bits)";
}

struct Decoded {
  std::size_t size = 0;
  const char* error = nullptr;  // why the text is not Base64; nullptr when it is
};

// Decodes text broken into lines by LF or CR LF, straight from the text: each line's whole
// quads go to the decoder at once; a quad split by a line break is joined in carry.
Decoded DecodeLines(char* out, std::string_view text) {
  char* const start = out;
  char carry[4];
  std::size_t carried = 0;
  bool padded = false;  // a padded quad ends the data; nothing may follow it
  const char* error = nullptr;
  auto decode = [&](const char* piece, std::size_t n) {
    if (n == 0) return true;
    if (padded) {
      error = "the text is not Base64 (data after the padding)";
      return false;
    }
    const std::size_t written = DecodeQuads(out, piece, n);
    if (written == kFailed) {
      error = "the text is not Base64";
      return false;
    }
    out += written;
    padded = piece[n - 1] == '=';
    return (error = SpareBitsError(piece, n)) == nullptr;
  };

  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
    const char* line_end = lf ? lf : end;
    if (lf && line_end > p && line_end[-1] == '\r') --line_end;
    while (carried != 0 && carried < 4 && p < line_end) carry[carried++] = *p++;
    if (carried == 4) {
      if (!decode(carry, 4)) return {0, error};
      carried = 0;
    }
    const std::size_t whole = (line_end - p) & ~std::size_t{3};
    if (!decode(p, whole)) return {0, error};
    p += whole;
    while (p < line_end) carry[carried++] = *p++;
    p = lf ? lf + 1 : end;
  }
  if (carried != 0) return {0, "the text is not Base64 (length not a multiple of four)"};
  return {static_cast<std::size_t>(out - start), nullptr};
}

}  // namespace

void AppendToBase64(std::string& out, std::string_view data) {
  AppendInto(out, modp_b64_encode_len(data.size()), [&](char* room) {
    const std::size_t front = simd::EncodeFront(room, data.data(), data.size());
    return front / 3 * 4 +
           modp_b64_encode(room + front / 3 * 4, data.data() + front, data.size() - front);
  });
}

void AppendFromBase64(std::string& out, std::string_view text) {
  // Text without line breaks decodes in one call. The decoder stops at the first character
  // outside the alphabet, so text with line breaks costs its first line twice, no more.
  const char* error = nullptr;
  AppendInto(out, modp_b64_decode_len(text.size()), [&](char* room) {
    Decoded d{DecodeQuads(room, text.data(), text.size()), nullptr};
    if (d.size != kFailed) {
      d.error = SpareBitsError(text.data(), text.size());
    } else if (text.find_first_of("\r\n") != std::string_view::npos) {
      d = DecodeLines(room, text);
    } else {
      d.error = "the text is not Base64";
    }
    error = d.error;
    return error ? 0 : d.size;
  });
  if (error) throw Base64Error(error);
}

std::string ToBase64(std::string_view data) {
  std::string text;
  AppendToBase64(text, data);
  return text;
}

std::string FromBase64(std::string_view text) {
  std::string bytes;
  AppendFromBase64(bytes, text);
  return bytes;
}

}  // namespace norvane
