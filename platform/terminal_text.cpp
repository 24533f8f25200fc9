/*
 * Escapes text for a terminal, so that control characters and invisible or direction-changing code
 * points show as visible escapes. EscapeForTerminal walks the bytes once. Valid UTF-8 sequences
 * pass through unless their code point is hidden, while malformed bytes and controls become
 * backslash escapes. The kind decides whether line breaks survive and whether backslashes are
 * doubled.
 */
#include "platform/terminal_text.h"

#include <cstddef>

#include "platform/utf8.h"

namespace norvane {
namespace {

void AppendOctal(std::string& out, unsigned char byte) {
  out += '\\';
  // Writes three octal digits from the top two bits down, so 0x1B gives \033.
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

void AppendControl(std::string& out, unsigned char c) {
  // The index is c - 0x07, so 0x0A gives \n and 0x0D gives \r; other controls fall back to octal.
  static constexpr char kLetters[] = "abtnvfr";  // 0x07 to 0x0D
  if (c >= 0x07 && c <= 0x0D) {
    out += '\\';
    out += kLetters[c - 0x07];
  } else {
    AppendOctal(out, c);
  }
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
      const auto [cp, length] = utf8::DecodeAt(text, i);
      // A length of 0 marks a byte that does not start valid UTF-8; only that byte is escaped, and
      // the walk resumes at the next one.
      if (length == 0) {
        AppendOctal(out, c);
        ++i;
        continue;
      }
      for (std::size_t k = 0; k < length; ++k) {
        // Each byte of a hidden code point is escaped, so U+200E becomes \342\200\216.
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
