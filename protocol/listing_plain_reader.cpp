// One pass over the usual listing answer, without building a document: a large folder is read
// in about the time a bare XML parse takes. Anything this reader does not know for certain to
// read exactly as the document reader does makes it give up, and the document reader decides.
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "protocol/listing.h"
#include "protocol/listing_reader.h"

namespace norvane {
namespace {

// Entries are indexed by a signed 16-bit number; a longer listing is the document reader's
// failure to report.
constexpr std::size_t kMaxEntries = std::numeric_limits<std::int16_t>::max();

// Byte classes, looked up in one table: the scans below are the reader's whole cost.
enum : std::uint8_t { kSpace = 1, kNameStart = 2, kNameChar = 4, kValueStop = 8 };

constexpr std::array<std::uint8_t, 256> kClasses = [] {
  std::array<std::uint8_t, 256> t{};
  for (char c : {' ', '\t', '\r', '\n'}) t[static_cast<unsigned char>(c)] |= kSpace;
  // ASCII name characters only: a name that goes on with any other byte is left to the
  // document reader, since the byte after a name read here must be a blank, '=', '/' or '>'.
  for (int c = 0; c < 256; ++c) {
    const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (start) t[c] |= kNameStart;
    if (start || (c >= '0' && c <= '9') || c == '-' || c == '.') t[c] |= kNameChar;
    // The quotes end a value, '&' starts a reference; control bytes (NUL included) and '<'
    // are left to the document reader.
    if (c < 0x20 || c == '"' || c == '\'' || c == '&' || c == '<') t[c] |= kValueStop;
  }
  return t;
}();

inline bool Is(char c, std::uint8_t cls) {
  return kClasses[static_cast<unsigned char>(c)] & cls;
}
inline bool IsSpace(char c) {
  return Is(c, kSpace);
}

// A listing number in its usual form, one to four digits, read inline; anything else by the
// full rules.
inline std::optional<std::int16_t> Number(std::string_view v) {
  if (!v.empty() && v.size() <= 4) {
    int n = 0;
    for (char c : v) {
      if (c < '0' || c > '9') return ParseListingNumber(v);
      n = n * 10 + (c - '0');
    }
    return static_cast<std::int16_t>(n);
  }
  return ParseListingNumber(v);
}

class PlainReader {
 public:
  // The scans rely on the NUL after the text to stop them at its end.
  PlainReader(const std::string& text, Listing& listing)
      : s_(listing), p_(text.c_str()), end_(p_ + text.size()) {}

  bool Read();

 private:
  bool At(std::string_view s) const {
    return static_cast<std::size_t>(end_ - p_) >= s.size() && std::string_view(p_, s.size()) == s;
  }
  void SkipSpace() {
    while (IsSpace(*p_)) ++p_;
  }
  std::string_view Name() {
    const char* start = p_;
    if (!Is(*p_, kNameStart)) return {};
    while (Is(*p_, kNameChar)) ++p_;
    return {start, static_cast<std::size_t>(p_ - start)};
  }
  bool SkipDeclaration();
  bool Entry(std::size_t index);
  bool Value(std::string_view& value);
  bool Reference(std::string& out);

  Listing& s_;
  const char* p_;
  const char* const end_;
  std::string decoded_;  // a value that held references, after replacing them
};

// "<?xml" and a blank, then anything up to the first "?>".
bool PlainReader::SkipDeclaration() {
  if (!At("<?xml") || end_ - p_ < 6 || !IsSpace(p_[5])) return true;
  for (p_ += 6; p_ + 1 < end_; ++p_) {
    if (*p_ == '\0') return false;
    if (p_[0] == '?' && p_[1] == '>') {
      p_ += 2;
      return true;
    }
  }
  return false;
}

// One of the five named references or a character number, at p_ (just past '&'), appended to
// out as UTF-8.
bool PlainReader::Reference(std::string& out) {
  static constexpr struct {
    std::string_view text;
    char c;
  } kNamed[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
  for (const auto& n : kNamed) {
    if (At(n.text)) {
      out += n.c;
      p_ += n.text.size();
      return true;
    }
  }
  if (p_ == end_ || *p_ != '#') return false;
  ++p_;
  const bool hex = p_ != end_ && *p_ == 'x';
  if (hex) ++p_;
  std::uint32_t code = 0;
  int digits = 0;
  for (; p_ != end_ && *p_ != ';'; ++p_, ++digits) {
    const char c = *p_;
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      d = (c | 0x20) - 'a' + 10;
    } else {
      return false;
    }
    if (digits == 7) return false;
    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
  }
  if (p_ == end_ || digits == 0 || code == 0 || code > 0x10FFFF) return false;
  ++p_;
  utf8::Append(out, code);
  return true;
}

// A quoted value at p_. Blanks other than the space (which the document reader turns into
// spaces), other control bytes and '<' are left to the document reader.
bool PlainReader::Value(std::string_view& value) {
  if (p_ == end_ || (*p_ != '"' && *p_ != '\'')) return false;
  const char quote = *p_++;
  const char* const start = p_;
  for (;;) {
    while (!Is(*p_, kValueStop)) ++p_;
    if (*p_ == quote || *p_ == '&') break;
    if (*p_ != '"' && *p_ != '\'') return false;  // '<' or a control byte, NUL at the end too
    ++p_;
  }
  if (*p_ == quote) {
    value = {start, static_cast<std::size_t>(p_++ - start)};
    return true;
  }
  decoded_.assign(start, p_);
  while (p_ != end_ && *p_ != quote) {
    const char c = *p_++;
    if (c == '&') {
      if (!Reference(decoded_)) return false;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == '<') {
      return false;
    } else {
      decoded_ += c;
    }
  }
  if (p_ == end_) return false;
  ++p_;
  value = decoded_;
  return true;
}

// One child element at p_ (just past '<'), with attributes only.
bool PlainReader::Entry(std::size_t index) {
  Listing& s = s_;
  const std::string_view element = Name();
  if (element.empty()) return false;
  if (index < s.FileNames.size()) {
    s.FileNames[index].clear();
  } else {
    s.FileNames.emplace_back();
  }
  s.FileTypes.push_back(0);
  s.FileAccess.push_back(0);
  // The names seen so far: an attribute named twice is not well-formed, which the document
  // reader reports. The three the listing reads are kept as bits; an entry with more other
  // attributes than the array holds is left to the document reader as well.
  unsigned known = 0;
  std::array<std::string_view, 5> others;
  std::size_t other_count = 0;
  for (;;) {
    if (p_ == end_) return false;
    if (*p_ == '/') {
      return ++p_ != end_ && *p_++ == '>';
    }
    if (*p_ == '>') {
      // Only blanks before the end tag: the element has no content.
      ++p_;
      SkipSpace();
      if (!At("</")) return false;
      p_ += 2;
      if (!At(element)) return false;
      p_ += element.size();
      return p_ != end_ && *p_++ == '>';
    }
    if (!IsSpace(*p_)) return false;
    SkipSpace();
    if (p_ != end_ && (*p_ == '/' || *p_ == '>')) continue;
    const std::string_view attribute = Name();
    if (attribute.empty() || p_ == end_ || *p_++ != '=') return false;
    std::string_view value;
    if (!Value(value)) return false;
    if (p_ != end_ && !IsSpace(*p_) && *p_ != '/' && *p_ != '>') return false;
    const unsigned bit = attribute == "name"     ? 1
                         : attribute == "type"   ? 2
                         : attribute == "access" ? 4
                                                 : 0;
    if (bit != 0) {
      if (known & bit) return false;
      known |= bit;
    } else {
      if (other_count == others.size()) return false;
      for (std::size_t k = 0; k < other_count; ++k) {
        if (others[k] == attribute) return false;
      }
      others[other_count++] = attribute;
    }
    if (bit == 1) {
      s.FileNames[index].assign(value);
    } else if (bit != 0) {
      // A value the listing rejects is reported by the document reader.
      const std::optional<std::int16_t> n = Number(value);
      if (!n) return false;
      (bit == 2 ? s.FileTypes : s.FileAccess)[index] = *n;
    }
  }
}

bool PlainReader::Read() {
  if (!SkipDeclaration()) return false;
  SkipSpace();
  if (!At("<files")) return false;
  p_ += 6;
  SkipSpace();
  const bool empty = At("/>");
  if (!empty && !At(">")) return false;
  p_ += empty ? 2 : 1;

  // The root is known: from here on the arrays are written, and a give-up is overwritten by
  // the document reader, which reaches the same root.
  Listing& s = s_;
  s.FileTypes.clear();
  s.FileAccess.clear();
  std::size_t count = 0;
  if (!empty) {
    for (;;) {
      SkipSpace();
      if (At("</files>")) {
        p_ += 8;
        break;
      }
      if (p_ == end_ || *p_ != '<' || count == kMaxEntries) return false;
      ++p_;
      if (!Entry(count)) return false;
      ++count;
    }
  }
  SkipSpace();
  if (p_ != end_) return false;
  s.FileNames.resize(count);
  return true;
}

}  // namespace

bool ReadPlainListing(const std::string& answer, Listing& listing) {
  return PlainReader(answer, listing).Read();
}

}  // namespace norvane
