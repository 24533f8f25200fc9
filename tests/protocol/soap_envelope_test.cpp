#include "protocol/soap_envelope.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "protocol/xml_escaping.h"
#include "test_servers.h"

namespace norvane {
namespace {

// Texts of every length up to 80 from an alphabet dense in markup, so that escapes fall on
// and across every edge of the 16-byte blocks and the 24-byte tail.
std::vector<std::string> MarkupTexts() {
  const std::string alphabet = "ab<>&\r\n\"\xC3\xA9 ";
  std::mt19937 gen(7);
  std::vector<std::string> texts;
  for (std::size_t length = 0; length <= 80; ++length) {
    for (int sample = 0; sample < 8; ++sample) {
      std::string text;
      for (std::size_t i = 0; i < length; ++i) text += alphabet[gen() % alphabet.size()];
      texts.push_back(text);
    }
  }
  // Plain runs of every length before markup: the block stores end at every place of the tail.
  for (std::size_t plain = 0; plain <= 100; ++plain)
    texts.push_back(std::string(plain, 'a') + "&<");
  texts.push_back(std::string(100, '<'));
  texts.push_back(std::string(100, 'a') + "&");
  // Markup in every byte of more blocks than a byte-wide counter can hold.
  texts.push_back(std::string(16 * 600 + 5, '&'));
  texts.push_back(std::string(16 * 255, '>') + std::string(16 * 300 + 7, '\r'));
  return texts;
}

TEST(XmlEscaping, SizeAndTextMatchTheByteByByteRule) {
  for (const std::string& text : MarkupTexts()) {
    const std::string expected = testing::XmlEscape(text);  // one byte at a time
    EXPECT_EQ(xml::EscapedTextSize(text), expected.size()) << text;
    std::string out(expected.size() + 1, '#');  // one byte more, to see it stays untouched
    const char* end = xml::WriteEscapedText(out.data(), text);
    EXPECT_EQ(end, out.data() + expected.size()) << text;
    EXPECT_EQ(out, expected + "#") << text;
  }
}

// Text is literal character data until one of its bytes would be read otherwise, wherever that
// byte falls in the 16-byte blocks.
TEST(XmlEscaping, LiteralCharacterDataHasNoMarkupReferenceCrOrNul) {
  EXPECT_TRUE(xml::IsLiteralCharacterData(""));
  EXPECT_TRUE(xml::IsLiteralCharacterData("QUJD+/==\n\t \xC3\xA9>\"'"));
  for (const char bad : {'<', '&', '\r', '\0'}) {
    for (std::size_t at = 0; at < 40; ++at) {
      std::string text(40, 'Q');
      text[at] = bad;
      EXPECT_FALSE(xml::IsLiteralCharacterData(text)) << static_cast<int>(bad) << " at " << at;
    }
  }
}

// Whatever room each read is given, the pieces join into the envelope, in exactly its size.
TEST(EnvelopeReader, PiecesOfAnyRoomJoinIntoTheWholeEnvelope) {
  const std::string request = "<saveFile name=\"a&amp;b\"/>";
  const std::string content = "<Document>caf\xC3\xA9 & <b>x</b>\r\n" + std::string(300, '<') + "z";
  for (const bool with_content : {false, true}) {
    const std::string_view document = with_content ? std::string_view(content) : "";
    const std::string whole = soap::BuildEnvelope(request, document);
    for (const std::size_t room : {1, 2, 3, 4, 5, 6, 7, 13, 64, 4096}) {
      soap::EnvelopeReader reader(request, document);
      EXPECT_EQ(reader.size(), whole.size());
      std::string joined;
      std::string buffer(room, '\0');
      while (const std::size_t n = reader.Read(buffer.data(), room)) {
        ASSERT_LE(n, room);
        joined.append(buffer, 0, n);
      }
      EXPECT_EQ(joined, whole) << "room " << room;
    }
  }
}

TEST(EnvelopeReader, CarriesTheRequestAndTheContentEscaped) {
  const std::string whole = soap::BuildEnvelope("<r a=\"1\"/>", "x<y\r");
  EXPECT_NE(whole.find("<ns1 xsi:type=\"xsd:string\">&lt;r a=\"1\"/&gt;</ns1>"), std::string::npos);
  EXPECT_NE(whole.find("<ns2 xsi:type=\"xsd:string\">x&lt;y&#13;</ns2>"), std::string::npos);
  EXPECT_EQ(soap::BuildEnvelope("<r/>", "").find("<ns2"), std::string::npos);
}

}  // namespace
}  // namespace norvane
