#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/encryption.h"

namespace norvane {
namespace {

using namespace std::string_literals;

struct KnownAnswer {
  std::string text, key, enciphered;
};

// Worked by hand. Text byte i (from 0) is raised by byte (i + 1) mod L of the upper-cased key.
//
// "ann.PC7" with "Lantern42": the key is LANTERN42 = 76 65 78 84 69 82 78 52 50, used from its
// second byte: a 97+65=162, n 110+78=188, n 110+84=194, . 46+69=115 's', P 80+82=162,
// C 67+78=145, 7 55+52=107 'k'.
// "WXYZ" with "abc": ABC = 65 66 67; W 87+66=153, X 88+67=155, Y 89+65=154, Z 90+66=156.
// Seven NULs with "abc": the bare key stream B C A B C A B; the text length 6 is a multiple of
// the key length, and the seventh byte shows the cycle restarting at the second key byte.
// 250 with key LF (10): 260 wraps to 4. A one-byte key is used at every position.
// 255 with key e-acute (0xE9, upper-cased to 0xC9 = 201): 456 wraps to 200.
// "A" with y-diaeresis (0xFF, whose capital is 0x9F = 159 in Windows-1252): 65+159=224.
// "a\tb" with "s" (S = 83): a 97+83=180, TAB 9+83=92 '\', b 98+83=181.
const KnownAnswer kKnownAnswers[] = {
    {"ann.PC7", "Lantern42", "\xA2\xBC\xC2s\xA2\x91k"},
    {"WXYZ", "abc", "\x99\x9B\x9A\x9C"},
    {"\0\0\0\0\0\0\0"s, "abc", "BCABCAB"},
    {"\xFA", "\n", "\x04"},
    {"\xFF", "\xE9", "\xC8"},
    {"A", "\xFF", "\xE0"},
    {"a\tb", "s", "\xB4\\\xB5"},
};

TEST(Encryption, MatchesHandWorkedAnswersBothWays) {
  Encryption cipher;
  for (const auto& c : kKnownAnswers) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cipher.EncryptText(c.text, c.key), c.enciphered);
    EXPECT_EQ(cipher.DecryptText(c.enciphered, c.key), c.text);
  }
}

TEST(Encryption, KeyLetterCaseDoesNotMatter) {
  Encryption cipher;
  const std::string text = "ann.PC7\r\nexample.org\tann\tsecret\r\n";
  const std::string expected = cipher.EncryptText(text, "LANTERN42");
  EXPECT_EQ(cipher.EncryptText(text, "lantern42"), expected);
  EXPECT_EQ(cipher.EncryptText(text, "LaNtErN42"), expected);
  // Accented Windows-1252 letters too: e-acute/E-acute, s-caron/S-caron, y/Y-diaeresis.
  EXPECT_EQ(cipher.EncryptText(text, "\xE9\x9A\xFF"), cipher.EncryptText(text, "\xC9\x8A\x9F"));
  // Letters without a capital in the code page are keys of their own, not folded elsewhere.
  EXPECT_NE(cipher.EncryptText(text, "\xDF"), cipher.EncryptText(text, "S"));
}

TEST(Encryption, EmptyKeyOrTextPassesThrough) {
  Encryption cipher;
  const std::string text = "plain\0text\xFF"s;
  EXPECT_EQ(cipher.EncryptText(text, ""), text);
  EXPECT_EQ(cipher.DecryptText(text, ""), text);
  EXPECT_EQ(cipher.EncryptText("", "Lantern42"), "");
  EXPECT_EQ(cipher.DecryptText("", "Lantern42"), "");
}

TEST(Encryption, EveryByteValueRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  Encryption cipher;
  for (const std::string key : {"Lantern42", "\xFF\x80\x01", "z"}) {
    const std::string enciphered = cipher.EncryptText(all, key);
    EXPECT_NE(enciphered, all);
    EXPECT_EQ(cipher.DecryptText(enciphered, key), all);
  }
}

TEST(Encryption, LongTextKeepsTheKeyCycleAndRoundTrips) {
  Encryption cipher;
  // Past 32767 bytes the key stream goes on unchanged.
  const std::string zeros(100000, '\0');
  const std::string stream = cipher.EncryptText(zeros, "abc");
  ASSERT_EQ(stream.size(), zeros.size());
  for (std::size_t i : {std::size_t{0}, std::size_t{32766}, std::size_t{32767}, std::size_t{32768},
                        std::size_t{65536}, std::size_t{99999}}) {
    EXPECT_EQ(stream[i], "BCA"[i % 3]) << "at " << i;
  }

  std::mt19937 random(42);
  std::string text(200000, '\0');
  for (char& c : text) c = static_cast<char>(random());
  const std::string enciphered = cipher.EncryptText(text, "Lantern42");
  EXPECT_EQ(enciphered.size(), text.size());
  EXPECT_EQ(cipher.DecryptText(enciphered, "Lantern42"), text);
}

TEST(Encryption, WrongKeyGivesAnotherTextOfTheSameLength) {
  Encryption cipher;
  const std::string text = "ann.PC7\r\nexample.org\tann\t\r\n";
  const std::string enciphered = cipher.EncryptText(text, "Lantern42");
  const std::string wrong = cipher.DecryptText(enciphered, "Lantern43");
  EXPECT_EQ(wrong.size(), text.size());
  EXPECT_NE(wrong, text);
}

}  // namespace
}  // namespace norvane
