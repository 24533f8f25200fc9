#include "support/encryption.h"

#include <cstddef>

namespace norvane {
namespace {

// Upper case of one Windows-1252 byte: ASCII letters, the accented letters of 0xE0-0xFE (not
// the division sign 0xF7) and the four letters whose capitals sit in 0x80-0x9F. Letters with
// no capital in the code page (the sharp s, the micro sign) stay as they are.
unsigned char UpperWin1252(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  switch (c) {
    case 0x9A:
      return 0x8A;  // s caron
    case 0x9C:
      return 0x8C;  // oe ligature
    case 0x9E:
      return 0x8E;  // z caron
    case 0xFF:
      return 0x9F;  // y diaeresis
    default:
      return c;
  }
}

// Adds (sign +1) or subtracts (sign -1) the upper-cased key, which starts at its second byte:
// text byte i uses key byte (i + 1) mod L. Unsigned char arithmetic wraps modulo 256.
// The text, then the key: the order of EncryptText and DecryptText, which call it.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::string Apply(std::string_view text, std::string_view pwd, int sign) {
  std::string key(pwd);
  for (char& k : key) k = static_cast<char>(UpperWin1252(static_cast<unsigned char>(k)));
  if (key.empty()) return std::string(text);

  std::string out(text.size(), '\0');
  std::size_t k = key.size() == 1 ? 0 : 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto t = static_cast<unsigned char>(text[i]);
    const auto d = static_cast<unsigned char>(key[k]);
    out[i] = static_cast<char>(static_cast<unsigned char>(sign > 0 ? t + d : t - d));
    if (++k == key.size()) k = 0;
  }
  return out;
}

}  // namespace

std::string Encryption::EncryptText(std::string_view strText, std::string_view strPwd) const {
  return Apply(strText, strPwd, +1);
}

std::string Encryption::DecryptText(std::string_view strText, std::string_view strPwd) const {
  return Apply(strText, strPwd, -1);
}

}  // namespace norvane
