// How bytes that XML 1.0 cannot hold travel in document XML: the byte b (below 0x20, other than
// TAB, LF and CR) is written as the character reference to U+F000 + b, a private-use code point
// that Windows-1252 has no byte for, so it never stands for ordinary text.
#pragma once

#include <cstdint>

namespace norvane {

constexpr char32_t kControlCarrierBase = 0xF000;

// True for the bytes that need a carrier.
constexpr bool NeedsControlCarrier(unsigned char b) {
  return b < 0x20 && b != '\t' && b != '\n' && b != '\r';
}

// True for the code points that carry such a byte.
constexpr bool IsControlCarrier(char32_t cp) {
  return cp >= kControlCarrierBase && cp < kControlCarrierBase + 0x20 &&
         NeedsControlCarrier(static_cast<unsigned char>(cp - kControlCarrierBase));
}

}  // namespace norvane
