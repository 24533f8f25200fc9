#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

#include "base64/base64.h"

namespace norvane {
namespace {

using namespace std::string_literals;

struct Vector {
  std::string bytes, text;
};

// RFC 4648 section 10, plus bytes that use the last two letters of the alphabet and padding.
const Vector kVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {"\xFB\xFF\xBF", "+/+/"},
    {"\0\0\0\0"s, "AAAAAA=="},
};

TEST(Base64, EncodesAndDecodesStandardVectors) {
  for (const auto& v : kVectors) {
    SCOPED_TRACE(v.text);
    EXPECT_EQ(ToBase64(v.bytes), v.text);
    EXPECT_EQ(FromBase64(v.text), v.bytes);
  }
}

TEST(Base64, EveryByteValueRoundTripsAtEveryTailLength) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (std::size_t cut : {0, 1, 2}) {
    const std::string bytes = all.substr(cut);  // 256, 255, 254 bytes: each padding case
    const std::string text = ToBase64(bytes);
    EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(FromBase64(text), bytes);
  }
}

// Breaks text into lines of width characters ended by eol, as a mailer or a parser would leave it.
std::string BreakLines(const std::string& text, std::size_t width, const std::string& eol) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += width) out += text.substr(i, width) + eol;
  return out;
}

TEST(Base64, DecodesTextBrokenIntoLines) {
  std::mt19937 random(7);
  std::string bytes(10000, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  const std::string text = ToBase64(bytes);
  // 76 and 64 keep quads whole; 75 and 1 split them across lines.
  for (std::size_t width : {76, 64, 75, 1}) {
    for (const std::string eol : {"\n", "\r\n"}) {
      SCOPED_TRACE(testing::Message() << "width " << width << " eol size " << eol.size());
      EXPECT_EQ(FromBase64(BreakLines(text, width, eol)), bytes);
    }
  }
  // Blank lines, a break at the start, breaks inside the padding, no final break.
  EXPECT_EQ(FromBase64("\n\r\nZm9v\n\nYmE\r\n=\n"), "fooba");
  EXPECT_EQ(FromBase64("Zg=\n="), "f");
  EXPECT_EQ(FromBase64("\r\n"), "");
}

TEST(Base64, RejectsTextThatIsNotBase64) {
  const char* const bad[] = {
      "Zg",            // padding missing
      "Zm9vY",         // length not a multiple of four
      "Zg=",           // padding cut short
      "Zm9v\nY",       // the same after a line break
      "Zm 9v",         // blank
      "Zm9v\tYmFy",    // TAB
      "Zm9v\rYmFy",    // CR without LF
      "Zm9v\r",        // CR at the end
      "Zm-_",          // URL-safe alphabet
      "Zm9v\xC3\xA9",  // a non-ASCII character
      "Zg==Zg==",      // padding in the middle
      "Zg==\nZg==",    // padding in the middle, across a line break
      "Zg==\nZg",      // data after the padding, split
      "=Zg=",          // padding first
      "====",          // padding only
      "Zh==",          // spare bits not zero after one byte
      "Zm9=",          // spare bits not zero after two bytes
      "Zm9\n=",        // the same across a line break
  };
  for (const char* text : bad) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    EXPECT_THROW(FromBase64(text), Base64Error);
  }
  EXPECT_THROW(FromBase64("Zm9v\0YmFy"s), Base64Error);  // NUL
}

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The textbook encoder, one group of three bytes at a time: what every codec must write.
std::string TextbookBase64(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    unsigned group = 0;
    for (std::size_t k = 0; k < 3; ++k)
      group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0U);
    for (std::size_t k = 0; k < 4; ++k)
      text += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return text;
}

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Long texts go through the vector codec in blocks, short ones and the ends through the scalar
// one: every length up to a few blocks and every cut between them.
TEST(Base64, EveryLengthEncodesAsTheTextbookAndDecodesBack) {
  for (std::size_t n = 0; n <= 200; ++n) {
    SCOPED_TRACE(n);
    const std::string bytes = RandomBytes(n, static_cast<unsigned>(n));
    const std::string text = ToBase64(bytes);
    ASSERT_EQ(text, TextbookBase64(bytes));
    ASSERT_EQ(FromBase64(text), bytes);
  }
}

TEST(Base64, AForeignCharacterAnywhereInALongTextIsRefused) {
  const std::string text = ToBase64(RandomBytes(150, 3));  // 200 characters, no padding
  for (std::size_t at = 0; at < text.size(); ++at) {
    for (int c = 0; c < 256; ++c) {
      if (kAlphabet.find(static_cast<char>(c)) != std::string_view::npos) continue;
      if (c == '=' && at >= text.size() - 2) continue;  // padding may end a text
      std::string bad = text;
      bad[at] = static_cast<char>(c);
      ASSERT_THROW(FromBase64(bad), Base64Error) << "character " << c << " at " << at;
    }
  }
}

TEST(Base64, LargeInputRoundTrips) {
  std::mt19937 random(11);
  std::string bytes(3 * 1000 * 1000 + 1, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  const std::string text = ToBase64(bytes);
  EXPECT_EQ(FromBase64(text), bytes);
  EXPECT_EQ(FromBase64(BreakLines(text, 76, "\r\n")), bytes);
}

}  // namespace
}  // namespace norvane
