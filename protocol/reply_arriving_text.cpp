#include "protocol/reply_arriving_text.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace norvane::soap {
namespace {

// Longer than any character reference that means something ("&#x" and 8 hex digits, or a
// decimal one with leading zeros is rare): past it, a text is read by the parser after all.
constexpr std::size_t kLongestOpenReference = 64;

// XML's blanks; a text of blanks only is dropped by the parser where it is not an element's
// whole content.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first '<', '>' or NUL at or after i (what ends a text), body.size() when none; high tells
// whether a byte from 0x80 came before it. Sixteen bytes at a time where SSE2 is there.
std::size_t NextTextEnd(std::string_view body, std::size_t i, bool& high) {
  const auto* p = reinterpret_cast<const unsigned char*>(body.data());
  const std::size_t n = body.size();
#ifdef __SSE2__
  const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), nul = _mm_setzero_si128();
  __m128i seen_high = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)),
                                     _mm_cmpeq_epi8(v, nul));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (bits != 0) {
      if (_mm_movemask_epi8(seen_high) != 0) high = true;
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(bits));
      for (std::size_t k = i; k < at; ++k) high = high || p[k] >= 0x80;
      return at;
    }
    seen_high = _mm_or_si128(seen_high, v);
  }
  if (_mm_movemask_epi8(seen_high) != 0) high = true;
#endif
  for (; i < n; ++i) {
    if (p[i] == '<' || p[i] == '>' || p[i] == '\0') return i;
    high = high || p[i] >= 0x80;
  }
  return n;
}

// The parser's UTF-8 for a character reference's value, which it checks for no range: one to
// four bytes by size, the bits above the fourth byte's reach dropped.
void AppendUtf8AsTheParserDoes(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(static_cast<std::uint8_t>(0xF0 | (code >> 18)));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

bool DecodeCharacterData(std::string_view raw, std::string& out) {
  const std::size_t n = raw.size();
  // The byte at i, or NUL past the end: what follows a piece ends any reference, as it does in
  // the reply (a '&' or the '<' after the text).
  const auto at = [raw, n](std::size_t i) { return i < n ? raw[i] : '\0'; };
  out.reserve(out.size() + n);
  std::size_t i = 0;
  while (i < n) {
    const std::size_t special = raw.find_first_of("&\r", i);
    if (special == std::string_view::npos) {
      out.append(raw.substr(i));
      return true;
    }
    out.append(raw.substr(i, special - i));
    i = special;
    if (raw[i] == '\r') {  // CR LF and a lone CR read as LF
      out += '\n';
      i += at(i + 1) == '\n' ? 2 : 1;
      continue;
    }
    // A reference, read as the parser reads one: it stops at the first byte that does not fit,
    // keeps what it read so far as text and goes on from that byte.
    std::size_t r = i + 1;
    const auto resolved = [&](char c) {
      out += c;
      i = r + 1;
    };
    const auto kept = [&] {
      out.append(raw.substr(i, std::min(r, n) - i));
      i = r;
    };
    switch (at(r)) {
      case '#': {
        std::uint32_t code = 0;
        const bool hex = at(r + 1) == 'x';
        r += hex ? 2 : 1;
        if (at(r) == ';') {
          kept();
          continue;
        }
        for (;; ++r) {
          const char c = at(r);
          const auto digit = static_cast<unsigned>(c - '0');
          const auto letter = static_cast<unsigned>((c | ' ') - 'a');
          if (digit <= 9) {
            code = (hex ? 16 : 10) * code + digit;
          } else if (hex && letter <= 5) {
            code = 16 * code + letter + 10;
          } else {
            break;
          }
        }
        if (at(r) != ';') {
          kept();
          continue;
        }
        if (code == 0) return false;
        AppendUtf8AsTheParserDoes(out, code);
        i = r + 1;
        continue;
      }
      case 'a':
        ++r;
        if (at(r) == 'm') {
          if (at(++r) == 'p' && at(++r) == ';') {
            resolved('&');
            continue;
          }
        } else if (at(r) == 'p') {
          if (at(++r) == 'o' && at(++r) == 's' && at(++r) == ';') {
            resolved('\'');
            continue;
          }
        }
        break;
      case 'g':
        if (at(++r) == 't' && at(++r) == ';') {
          resolved('>');
          continue;
        }
        break;
      case 'l':
        if (at(++r) == 't' && at(++r) == ';') {
          resolved('<');
          continue;
        }
        break;
      case 'q':
        if (at(++r) == 'u' && at(++r) == 'o' && at(++r) == 't' && at(++r) == ';') {
          resolved('"');
          continue;
        }
        break;
      default:
        break;
    }
    kept();
  }
  return true;
}

void ArrivingText::Feed(std::string_view body) {
  while (!found_ && !refused_ && scanned_ < body.size()) {
    bool high = false;
    const std::size_t end = NextTextEnd(body, scanned_, high);
    if (high) current_.ascii = false;
    scanned_ = end;
    const bool ended = end < body.size();
    if (in_text_) Hand(body, end, ended);
    if (!ended || refused_) return;
    if (handing_ && body[end] == '<' && !blank_) {
      current_.raw = LongRun{begin_, end};
      found_ = std::move(current_);
      return;
    }
    if (handing_) restart_ = true;
    handing_ = false;
    in_text_ = body[end] == '>';
    begin_ = end + 1;
    scanned_ = begin_;
    current_ = ArrivedText{};
    blank_ = true;
  }
}

void ArrivingText::Hand(std::string_view body, std::size_t available, bool ended) {
  if (!handing_) {
    if (available - begin_ < min_size_) return;
    if (restart_) sink_.Restart();
    restart_ = false;
    handing_ = true;
    handed_ = begin_;
  }
  // Up to where nothing that comes later can change how the bytes read: before the last '&'
  // (a reference ends at or before the next one) and before a CR that may be followed by LF.
  std::size_t cut = available;
  if (!ended) {
    const std::string_view open = body.substr(handed_, available - handed_);
    if (const std::size_t amp = open.rfind('&'); amp != std::string_view::npos) {
      // Letters, digits and '#' may still be part of the reference; any other byte decides it.
      const std::string_view after = open.substr(amp + 1);
      if (std::all_of(after.begin(), after.end(), [](char c) {
            return c == '#' || std::isalnum(static_cast<unsigned char>(c)) != 0;
          })) {
        // No reference the parser knows is that long: such a text is left to the parser.
        if (after.size() > kLongestOpenReference) {
          refused_ = true;
          return;
        }
        cut = handed_ + amp;
      }
    }
    if (cut == available && cut > handed_ && body[cut - 1] == '\r') --cut;
  }
  if (cut == handed_) return;
  const std::size_t from = current_.text.size();
  if (!DecodeCharacterData(body.substr(handed_, cut - handed_), current_.text)) {
    refused_ = true;  // the parser's text ends at that NUL: left to the parser
    return;
  }
  const std::string_view decoded = std::string_view(current_.text).substr(from);
  if (blank_) blank_ = std::all_of(decoded.begin(), decoded.end(), IsBlank);
  if (!sink_.Take(decoded)) {
    refused_ = true;
    return;
  }
  handed_ = cut;
}

std::optional<ArrivedText> ArrivingText::Take() {
  if (refused_) return std::nullopt;
  return std::move(found_);
}

}  // namespace norvane::soap
