#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "platform/windows1252.h"
#include "tests/common/temp_folder.h"
#include "transform/document_xml_readers.h"
#include "transform/transform.h"

namespace norvane {
namespace {

class RoundTripTest : public testing::TempFolderTest {
 protected:
  // The way a document travels: saved as RTF, sent as UTF-8 XML, written back as RTF.
  std::string RoundTrip(const std::string& rtf) {
    Write("saved.rtf", rtf);
    const std::string wire = Win1252ToUtf8(ConvertRTFToXML(PathOf("saved.rtf")));
    EXPECT_TRUE(ConvertXMLToRTF(wire, PathOf("opened.rtf")));
    return Read("opened.rtf");
  }
};

TEST_F(RoundTripTest, EveryByteButCarriageReturnComesBack) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
  for (int b = 0; b < 256; ++b) {
    if (b != '\r') rtf += static_cast<char>(b);  // braces and backslashes included
  }
  rtf += "\n\\par\\'e9\\\\ \\{\\} a<b>&\"c'\t\\b\tx;\\*\\fldinst{\\ }}";
  for (int b = 0x80; b < 0x100; ++b) rtf += {'\\', static_cast<char>(b), ' '};
  rtf += "}";
  EXPECT_EQ(RoundTrip(rtf), rtf);
}

TEST_F(RoundTripTest, CarriageReturnLineFeedComesBackAsLineFeed) {
  EXPECT_EQ(RoundTrip("{\\rtf1 a\r\n\\par\r\nb\rc}"), "{\\rtf1 a\n\\par\nb\nc}");
}

// Files that end early, or whose binary data holds more '{' than '}', come back without the
// braces the transcription added to keep the XML well-formed.
TEST_F(RoundTripTest, UnclosedGroupsComeBackUnclosed) {
  for (const std::string rtf :
       {"{\\rtf1{\\b x", "x}\\", "{\\rtf1{\\pict\\bin4 {{{{}}{\\b y}", "{a}{b{c}{d"}) {
    EXPECT_EQ(RoundTrip(rtf), rtf);
  }
}

// Other readers of the stored document see the same control words as Norvane: a TAB inside
// one travels as a reference, which attribute-value normalisation leaves alone.
TEST(RoundTrip, ConformingReaderSeesTabInControlWord) {
  const std::string xml = DocumentXmlFromRtf("{\\b\tx\\'e9\t}");
  pugi::xml_document document;
  ASSERT_TRUE(document.load_buffer(xml.data(), xml.size()));  // attribute whitespace converted
  const pugi::xml_node group = document.child("Document").child("G");
  EXPECT_STREQ(group.child("C").attribute("id").value(), "\\b\tx");
  EXPECT_STREQ(group.child("C").next_sibling("C").attribute("id").value(), "\\'e9\t");
}

TEST(RoundTrip, StreamingAndTreeReadersAgreeOnWrittenXml) {
  std::string rtf = "{\\rtf1 ";
  for (int i = 0; i < 2000; ++i) {
    const char control = static_cast<char>(i % 32 == '\r' ? 0 : i % 32);
    rtf += "{\\b\\fs" + std::to_string(i) + " w\xe9rd " + control + "&<>\"'}";
    rtf += "\\par\n";
  }
  rtf += "}";
  const std::string xml = Win1252ToUtf8(DocumentXmlFromRtf(rtf));
  const auto streamed = ReadDocumentXmlStreaming(xml);
  ASSERT_TRUE(streamed.has_value());
  std::string via_tree;
  ASSERT_EQ(ReadDocumentXmlTree(xml, via_tree), RtfRendering::kRendered);
  EXPECT_TRUE(*streamed == via_tree);
  EXPECT_TRUE(via_tree == rtf);
}

// A server may parse the XML and write it out again in its own layout (indented, empty elements
// self-closed, blanks before "/>"): the streaming reader still takes it, and the bytes are the
// same.
TEST(RoundTrip, SurvivesRewritingByAnXmlWriter) {
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{}{\\b \\'e9t\xe9 a<b>&\"c' \x01}\n"
      "\\par { }\\\\ \\{x\\}}";
  const std::string xml = Win1252ToUtf8(DocumentXmlFromRtf(rtf));
  pugi::xml_document document;
  ASSERT_TRUE(document.load_buffer(
      xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8));
  std::ostringstream rewritten;
  document.save(rewritten, "\t", pugi::format_indent, pugi::encoding_utf8);
  ASSERT_NE(rewritten.str().find("<G />"), std::string::npos) << rewritten.str();

  const auto streamed = ReadDocumentXmlStreaming(rewritten.str());
  ASSERT_TRUE(streamed.has_value()) << rewritten.str();
  EXPECT_EQ(*streamed, rtf);
}

}  // namespace
}  // namespace norvane
