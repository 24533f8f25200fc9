/*
 * Checks the UTF-8 helpers. DecodeAt reads one character at an offset and reports its code and
 * byte length. For anything malformed it gives length 0 and the lead byte as code. IsValid accepts
 * a text only when every character decodes. Append and Encode write a code point back as bytes.
 * The table walks the edges of each sequence length and each kind of refusal: stray continuation,
 * overlong form, surrogate, code past U+10FFFF, bad lead and truncation. Every valid case is also
 * re-encoded to check the round trip.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace norvane::utf8 {
namespace {

using namespace std::string_literals;

// One input and its expected decode; length 0 marks a refusal.
struct DecodeCase {
  const char* name;
  std::string bytes;
  char32_t code;  // the lead byte when the bytes are not UTF-8
  std::size_t length;
};

class Utf8DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8DecodeTest, DecodesTheFirstCharacterOrRefusesIt) {
  const DecodeCase& c = GetParam();
  const Decoded d = DecodeAt(c.bytes, 0);
  EXPECT_EQ(d.length, c.length);
  EXPECT_EQ(static_cast<unsigned>(d.code), static_cast<unsigned>(c.code));
  // A whole text is valid exactly when its one character decodes and fills it.
  EXPECT_EQ(IsValid(c.bytes), c.length != 0 && c.length == c.bytes.size());
  // Only decoded characters are re-encoded, since for a refused one code holds a lead byte, not a
  // character.
  if (c.length != 0) {
    std::string again;
    Append(again, d.code);
    // Compared with the prefix because OnlyTheFirstCharacter has a trailing 0xFF that is not part
    // of the character.
    EXPECT_EQ(again, c.bytes.substr(0, c.length));
  }
}

// For example, OverlongThreeByte E0 9F BF would give 0x7FF, which fits in two bytes, so it is
// refused. FirstSurrogate ED A0 80 would give 0xD800. ContinuationMissing has '(' where a
// continuation byte belongs.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8DecodeTest,
    ::testing::Values(DecodeCase{"Nul", "\0"s, 0, 1}, DecodeCase{"LastAscii", "\x7F", 0x7F, 1},
                      DecodeCase{"FirstTwoByte", "\xC2\x80", 0x80, 2},
                      DecodeCase{"LastTwoByte", "\xDF\xBF", 0x7FF, 2},
                      DecodeCase{"FirstThreeByte", "\xE0\xA0\x80", 0x800, 3},
                      DecodeCase{"Euro", "\xE2\x82\xAC", 0x20AC, 3},
                      DecodeCase{"BeforeSurrogates", "\xED\x9F\xBF", 0xD7FF, 3},
                      DecodeCase{"AfterSurrogates", "\xEE\x80\x80", 0xE000, 3},
                      DecodeCase{"Uffff", "\xEF\xBF\xBF", 0xFFFF, 3},
                      DecodeCase{"FirstFourByte", "\xF0\x90\x80\x80", 0x10000, 4},
                      DecodeCase{"LastCodePoint", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
                      DecodeCase{"OnlyTheFirstCharacter", "\xC3\xA9\xFF", 0xE9, 2},
                      DecodeCase{"StrayContinuation", "\x80", 0x80, 0},
                      DecodeCase{"OverlongTwoByteC0", "\xC0\xAF", 0xC0, 0},
                      DecodeCase{"OverlongTwoByteC1", "\xC1\xBF", 0xC1, 0},
                      DecodeCase{"OverlongThreeByte", "\xE0\x9F\xBF", 0xE0, 0},
                      DecodeCase{"OverlongFourByte", "\xF0\x8F\xBF\xBF", 0xF0, 0},
                      DecodeCase{"FirstSurrogate", "\xED\xA0\x80", 0xED, 0},
                      DecodeCase{"LastSurrogate", "\xED\xBF\xBF", 0xED, 0},
                      DecodeCase{"PastLastCodePoint", "\xF4\x90\x80\x80", 0xF4, 0},
                      DecodeCase{"LeadF5", "\xF5\x80\x80\x80", 0xF5, 0},
                      DecodeCase{"LeadFF", "\xFF", 0xFF, 0},
                      DecodeCase{"TruncatedTwoByte", "\xC3", 0xC3, 0},
                      DecodeCase{"TruncatedThreeByte", "\xE2\x82", 0xE2, 0},
                      DecodeCase{"TruncatedFourByte", "\xF0\x9F\x93", 0xF0, 0},
                      DecodeCase{"ContinuationMissing", "\xE2(\xAC", 0xE2, 0},
                      DecodeCase{"LastContinuationMissing", "\xF0\x9F\x93 ", 0xF0, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Utf8Test, DecodesAtAnOffsetWithoutReadingPastTheEnd) {
  // The view ends inside a sequence that its buffer continues: the bytes past it are not read.
  const std::string buffer = "ab\xE2\x82\xAC";
  // From offset 2, all three bytes of the sequence lie inside the buffer.
  EXPECT_EQ(DecodeAt(buffer, 2).length, 3u);
  // Cut to four bytes, the view holds only two of the three. The decode refuses rather than
  // reading the buffer's fifth byte.
  EXPECT_EQ(DecodeAt(std::string_view(buffer).substr(0, 4), 2).length, 0u);
}

TEST(Utf8Test, IsValidReadsEveryCharacter) {
  EXPECT_TRUE(IsValid(""));
  EXPECT_TRUE(
      IsValid("Gr\xC3\xBC\xC3\x9F"
              "e \xE2\x82\xAC \xF0\x9F\x93\x84"));
  // Only the very last continuation byte is missing, yet the whole text is invalid.
  EXPECT_FALSE(
      IsValid("Gr\xC3\xBC\xC3\x9F"
              "e \xE2\x82\xAC \xF0\x9F\x93"));
  // One surrogate in the middle of otherwise plain text is enough to fail it.
  EXPECT_FALSE(IsValid("plain \xED\xA0\x80 text"));
}

TEST(Utf8Test, EncodesWhatAnXmlParserWritesOutsideUnicode) {
  // Surrogates take their three-byte form, codes past U+10FFFF the four-byte pattern of their
  // low bits: what a parser writes for such a character reference, which the server reproduces.
  std::string out;
  Append(out, 0xD800);
  // 0x110000 takes F4 90 80 80, the same bytes that DecodeAt refuses as PastLastCodePoint.
  Append(out, 0x110000);
  EXPECT_EQ(out, "\xED\xA0\x80\xF4\x90\x80\x80");
  // kMaxSequence bytes hold the longest sequence. Encode returns one past the last byte written: 1
  // byte for 'A', 4 for 0x1F4C4.
  char bytes[kMaxSequence];
  EXPECT_EQ(Encode(U'A', bytes), bytes + 1);
  EXPECT_EQ(Encode(0x1F4C4, bytes), bytes + 4);
  EXPECT_EQ(std::string(bytes, 4), "\xF0\x9F\x93\x84");
}

}  // namespace
}  // namespace norvane::utf8
