#include "platform/terminal_text.h"

#include <cstddef>
#include <cstdint>

namespace norvane {
namespace {

void AppendOctal(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

void AppendControl(std::string& out, unsigned char c) {
  static constexpr char kLetters[] = "abtnvfr";  // 0x07 to 0x0D
  if (c >= 0x07 && c <= 0x0D) {
    out += '\\';
    out += kLetters[c - 0x07];
  } else {
    AppendOctal(out, c);
  }
}

// Length of the well-formed UTF-8 sequence at text[i] (a byte >= 0x80) and its code point;
// 0 when the bytes there are not UTF-8.
std::size_t Utf8Sequence(std::string_view text, std::size_t i, char32_t& cp) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char c = s[i];
  std::size_t length;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4, cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[i + k] & 0x3F);
  }
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

bool IsHidden(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x2028 ||
         cp == 0x2029;
}

}  // namespace

std::string EscapeForTerminal(std::string_view text, TerminalText kind) {
  const bool message = kind == TerminalText::kMessage;
  const bool keep_backslash = kind != TerminalText::kName;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      char32_t cp;
      const std::size_t length = Utf8Sequence(text, i, cp);
      if (length == 0) {
        AppendOctal(out, c);
        ++i;
        continue;
      }
      for (std::size_t k = 0; k < length; ++k) {
        if (IsHidden(cp)) {
          AppendOctal(out, static_cast<unsigned char>(text[i + k]));
        } else {
          out += text[i + k];
        }
      }
      i += length;
    } else if (message && c == '\n') {
      out += '\n';
      ++i;
    } else if (message && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += '\n';
      i += 2;
    } else if (c < 0x20 || c == 0x7F) {
      AppendControl(out, c);
      ++i;
    } else if (c == '\\' && !keep_backslash) {
      out += "\\\\";
      ++i;
    } else {
      out += static_cast<char>(c);
      ++i;
    }
  }
  return out;
}

}  // namespace norvane
