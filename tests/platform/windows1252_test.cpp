#include "platform/windows1252.h"

#include <gtest/gtest.h>

namespace norvane {
namespace {

TEST(Windows1252, EveryByteSurvivesTheTripThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = Win1252ToUtf8(all);
  EXPECT_EQ(Utf8ToWin1252(utf8), all);
}

struct Mapping {
  unsigned char byte;
  const char* utf8;
};

TEST(Windows1252, MapsTheHighBytesToTheirCharacters) {
  const Mapping cases[] = {
      {0x80, "\xE2\x82\xAC"},  // euro sign
      {0x81, "\xC2\x81"},      // undefined: the C1 control of the same value
      {0x8D, "\xC2\x8D"},
      {0x8F, "\xC2\x8F"},
      {0x90, "\xC2\x90"},
      {0x9D, "\xC2\x9D"},
      {0x92, "\xE2\x80\x99"},  // right single quotation mark
      {0x9F, "\xC5\xB8"},      // Y with diaeresis
      {0xE9, "\xC3\xA9"},      // e acute
      {0x41, "A"},
  };
  for (const Mapping& m : cases) {
    const std::string byte(1, static_cast<char>(m.byte));
    EXPECT_EQ(Win1252ToUtf8(byte), m.utf8) << int(m.byte);
    EXPECT_EQ(Utf8ToWin1252(m.utf8), byte) << int(m.byte);
  }
}

TEST(Windows1252, WhatItCannotHoldBecomesAQuestionMarkAndIsCounted) {
  std::string out;
  // U+4E2D (not in the code page) is one character; each byte of a malformed sequence (a lone
  // continuation byte, a truncated sequence, an overlong slash, a surrogate) is one '?'.
  const std::size_t n = AppendUtf8AsWin1252(out,
                                            "a\xE4\xB8\xAD"
                                            "b\x80"
                                            "c\xE2\x82"
                                            "d\xC0\xAF"
                                            "e\xED\xA0\x80");
  EXPECT_EQ(out, "a?b?c??d??e???");
  EXPECT_EQ(n, 9u);
  std::string in_place =
      "a\xE4\xB8\xAD"
      "b\x80";
  EXPECT_EQ(Utf8ToWin1252InPlace(in_place), 2u);
  EXPECT_EQ(in_place, "a?b?");
}

// ASCII is copied in words of eight bytes: a character on either side of a word's edge, and
// text already in the output, must come through in place.
TEST(Windows1252, CharactersAtEveryPlaceInAWordComeThrough) {
  for (std::size_t at = 0; at <= 17; ++at) {
    const std::string ascii(20, 'x');
    const std::string utf8 = ascii.substr(0, at) + "\xC3\xA9\xE2\x82\xAC" + ascii.substr(at);
    const std::string win1252 = ascii.substr(0, at) + "\xE9\x80" + ascii.substr(at);
    std::string out = "kept";
    AppendUtf8AsWin1252(out, utf8);
    EXPECT_EQ(out, "kept" + win1252) << at;
    std::string in_place = utf8;
    Utf8ToWin1252InPlace(in_place);
    EXPECT_EQ(in_place, win1252) << at;
    out = "kept";
    AppendWin1252AsUtf8(out, win1252);
    EXPECT_EQ(out, "kept" + utf8) << at;
  }
}

}  // namespace
}  // namespace norvane
