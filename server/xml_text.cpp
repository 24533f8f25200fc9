#include "server/xml_text.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/utf8.h"

namespace tavrel {

namespace {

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
  // Written as the parser writes any reference, past U+10FFFF too.
  decoded_size = static_cast<std::size_t>(norvane::utf8::Encode(code, decoded) - decoded);
  return at + 1;
}

}  // namespace

std::string_view DecodeReferencesInPlace(char* text) {
  char* out = std::strchr(text, '&');
  if (out == nullptr) return text;
  const char* in = out;
  while (*in != '\0') {
    if (*in == '&') {
      char decoded[norvane::utf8::kMaxSequence];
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

}  // namespace tavrel
