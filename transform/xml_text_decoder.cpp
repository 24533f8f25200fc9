#include "transform/xml_text_decoder.h"

#include <cstddef>

#include "platform/utf8.h"
#include "platform/windows1252.h"
#include "transform/control_bytes.h"

namespace norvane {
namespace {

constexpr bool IsXmlChar(char32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Length of the reference at text[0] == '&' and its code point, or 0 when it is none.
std::size_t ParseReference(std::string_view text, char32_t& cp) {
  static constexpr struct {
    std::string_view name;
    char32_t cp;
  } kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& entity : kEntities) {
    if (text.starts_with(entity.name)) {
      cp = entity.cp;
      return entity.name.size();
    }
  }
  if (!text.starts_with("&#")) return 0;
  const bool hex = text.size() > 2 && text[2] == 'x';
  std::size_t i = hex ? 3 : 2;
  const std::size_t digits_start = i;
  char32_t value = 0;
  for (; i < text.size() && text[i] != ';'; ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return 0;
    }
    value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    if (value > 0x10FFFF) return 0;  // also keeps the accumulation from overflowing
  }
  if (i == digits_start || i == text.size() || !IsXmlChar(value)) return 0;
  cp = value;
  return i + 1;
}

}  // namespace

bool XmlTextDecoder::Append(std::string_view raw, bool attribute_value) {
  return Decode<true>(raw, '\0', attribute_value, this) != std::string_view::npos;
}

std::size_t XmlTextDecoder::AppendUntil(std::string_view rest, char end, bool attribute_value) {
  return Decode<true>(rest, end, attribute_value, this);
}

bool XmlTextDecoder::IsWellFormed(std::string_view raw, bool attribute_value) {
  return Decode<false>(raw, '\0', attribute_value, nullptr) != std::string_view::npos;
}

// end '\0': the text is all of raw, and its length is returned when it is well-formed.
template <bool kWrite>
std::size_t XmlTextDecoder::Decode(std::string_view raw, char end, bool attribute_value,
                                   XmlTextDecoder* self) {
  constexpr std::size_t kFailed = std::string_view::npos;
  const auto* in = reinterpret_cast<const unsigned char*>(raw.data());
  const std::size_t n = raw.size();
  std::size_t i = 0;
  for (;;) {
    std::size_t j = NextSpecialByte(in, i, n, end);
    // TAB and LF are plain text in element text; only an attribute value turns them into blanks.
    while (j < n && !attribute_value && (in[j] == '\t' || in[j] == '\n')) {
      j = NextSpecialByte(in, j + 1, n, end);
    }
    if constexpr (kWrite) self->out_.Append(raw.data() + i, j - i);
    i = j;
    if (i == n) return end == '\0' ? n : kFailed;
    const unsigned char c = in[i];
    if (end != '\0' && c == static_cast<unsigned char>(end)) return i;
    if (c >= 0x80) {
      // A run of non-ASCII bytes holds whole characters; convert it at once.
      while (j < n && in[j] >= 0x80) ++j;
      if constexpr (kWrite) self->AppendNonAscii(raw.substr(i, j - i));
      i = j;
    } else if (c == '&') {
      char32_t cp;
      const std::size_t length = ParseReference(raw.substr(i), cp);
      if (length == 0) return kFailed;
      if constexpr (kWrite) self->AppendCodePoint(cp);
      i += length;
    } else if (c == '\r') {
      // CR LF and a lone CR both read as LF, which an attribute value reads as a blank.
      if constexpr (kWrite) self->out_.Put(attribute_value ? ' ' : '\n');
      i += (i + 1 < n && in[i + 1] == '\n') ? 2 : 1;
    } else if (c == '\t' || c == '\n') {
      if constexpr (kWrite) self->out_.Put(' ');  // only an attribute value stops here
      ++i;
    } else if (c == '>') {
      if (!attribute_value && i >= 2 && in[i - 1] == ']' && in[i - 2] == ']') return kFailed;
      if constexpr (kWrite) self->out_.Put('>');
      ++i;
    } else {
      // '<' (element text ends before it, so only an attribute value can hold one) or a control
      // byte XML 1.0 does not allow.
      return kFailed;
    }
  }
}

void XmlTextDecoder::AppendLiteral(std::string_view text) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i;
    while (j < text.size() && in[j] < 0x80) ++j;
    out_.Append(text.data() + i, j - i);
    i = j;
    while (j < text.size() && in[j] >= 0x80) ++j;
    if (j > i) AppendNonAscii(text.substr(i, j - i));
    i = j;
  }
}

void XmlTextDecoder::AppendCodePoint(char32_t cp) {
  if (cp < 0x80) {
    out_.Put(static_cast<char>(cp));
    return;
  }
  char bytes[utf8::kMaxSequence];
  const std::size_t length = static_cast<std::size_t>(utf8::Encode(cp, bytes) - bytes);
  AppendUtf8(std::string_view(bytes, length));  // a reference names a character, whatever the input
}

void XmlTextDecoder::AppendNonAscii(std::string_view text) {
  // Windows-1252 input is already the bytes to write: each is a character the code page has.
  if (input_ == XmlInput::kWindows1252) {
    out_.Append(text);
  } else {
    AppendUtf8(text);
  }
}

void XmlTextDecoder::AppendUtf8(std::string_view utf8) {
  // The common case first: one Latin-1 letter (U+00A0 to U+00FF), the same byte in
  // Windows-1252.
  if (utf8.size() == 2 && (utf8[0] == '\xC2' || utf8[0] == '\xC3') &&
      static_cast<unsigned char>(utf8[1]) >= 0x80 && static_cast<unsigned char>(utf8[1]) <= 0xBF) {
    const unsigned cp = ((static_cast<unsigned char>(utf8[0]) & 0x1Fu) << 6) |
                        (static_cast<unsigned char>(utf8[1]) & 0x3Fu);
    if (cp >= 0xA0) {
      out_.Put(static_cast<char>(cp));
      return;
    }
  }
  // Carriers of control bytes (EF 80 80-9F) become their byte; everything else is converted
  // by the Windows-1252 mapping, which writes '?' for characters the code page lacks.
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  std::size_t start = 0;
  for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
    if (in[i] != 0xEF || in[i + 1] != 0x80 || (in[i + 2] & 0xE0) != 0x80) continue;
    const char32_t cp = kControlCarrierBase + (in[i + 2] & 0x1F);
    if (!IsControlCarrier(cp)) continue;
    if (i > start) {
      scratch_.clear();
      AppendUtf8AsWin1252(scratch_, utf8.substr(start, i - start));
      out_.Append(scratch_);
    }
    out_.Put(static_cast<char>(cp - kControlCarrierBase));
    start = i + 3;
    i += 2;
  }
  if (start < utf8.size()) {
    scratch_.clear();
    AppendUtf8AsWin1252(scratch_, utf8.substr(start));
    out_.Append(scratch_);
  }
}

}  // namespace norvane
