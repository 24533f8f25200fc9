#include "server/xml_text.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tavrel {

namespace {

// What stands for byte c in the output, or nothing when c stands for itself.
std::string_view Replacement(unsigned char c, bool attribute) {
  static const std::array<std::string, 0x20> kReferences = [] {
    std::array<std::string, 0x20> references;
    for (std::size_t i = 0; i < references.size(); ++i) {
      references[i] = "&#" + std::to_string(i) + ";";
    }
    return references;
  }();
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return attribute ? "&quot;" : "";
    default:
      break;
  }
  if (c < 0x20 && (attribute || (c != '\t' && c != '\n'))) return kReferences[c];
  return {};
}

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
  std::size_t plain_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view replacement =
        Replacement(static_cast<unsigned char>(text[i]), attribute);
    if (replacement.empty()) continue;
    out.append(text, plain_start, i - plain_start);
    out += replacement;
    plain_start = i + 1;
  }
  out.append(text, plain_start, text.size() - plain_start);
}

// Writes code as UTF-8 at out (up to four bytes, the way the XML parser does for any value) and
// returns the end.
char* WriteUtf8(char* out, std::uint32_t code) {
  auto put = [&out](std::uint32_t byte) { *out++ = static_cast<char>(byte & 0xFF); };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xC0 | (code >> 6));
    put(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    put(0xE0 | (code >> 12));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  } else {
    put(0xF0 | (code >> 18));
    put(0x80 | ((code >> 12) & 0x3F));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  }
  return out;
}

// The reference starting at text[0] == '&': its length up to and including ';' (0 when it is
// not a complete reference) and the decoded bytes written to decoded.
std::size_t ReadReference(const char* text, char* decoded, std::size_t& decoded_size) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  if (text[1] != '#') {
    for (const auto& [entity, value] : kEntities) {
      if (std::strncmp(text, entity.data(), entity.size()) == 0) {
        decoded[0] = value;
        decoded_size = 1;
        return entity.size();
      }
    }
    return 0;
  }
  const bool hex = text[2] == 'x';
  std::size_t at = hex ? 3 : 2;
  std::uint32_t code = 0;
  std::size_t digits = 0;
  for (;; ++at, ++digits) {
    const char c = text[at];
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (hex && (c | ' ') >= 'a' && (c | ' ') <= 'f') {
      digit = static_cast<std::uint32_t>((c | ' ') - 'a' + 10);
    } else {
      break;
    }
    code = code * (hex ? 16 : 10) + digit;  // wraps like the parser's own decoding
  }
  if (text[at] != ';' || digits == 0) return 0;
  decoded_size = static_cast<std::size_t>(WriteUtf8(decoded, code) - decoded);
  return at + 1;
}

}  // namespace

std::string_view DecodeReferencesInPlace(char* text) {
  char* out = std::strchr(text, '&');
  if (out == nullptr) return text;
  const char* in = out;
  while (*in != '\0') {
    if (*in == '&') {
      char decoded[4];
      std::size_t decoded_size = 0;
      // A reference is never shorter than what it decodes to, so out never passes in.
      if (const std::size_t length = ReadReference(in, decoded, decoded_size)) {
        std::memcpy(out, decoded, decoded_size);
        out += decoded_size;
        in += length;
        continue;
      }
    }
    *out++ = *in++;
  }
  *out = '\0';
  return {text, static_cast<std::size_t>(out - text)};
}

void AppendEscapedText(std::string& out, std::string_view text) {
  AppendEscaped(out, text, false);
}

std::size_t EscapedTextSize(std::string_view text) {
  std::size_t size = text.size();
  for (const char c : text) {
    const std::size_t replacement = Replacement(static_cast<unsigned char>(c), false).size();
    if (replacement != 0) size += replacement - 1;
  }
  return size;
}

void AppendEscapedAttribute(std::string& out, std::string_view text) {
  AppendEscaped(out, text, true);
}

}  // namespace tavrel
