/*
 * Checks the XML escaping functions byte for byte against a table of cases, each giving the
 * expected element text and attribute value under both control-byte rules. The same table also
 * checks that EscapedTextSize predicts exactly how many bytes AppendEscapedText writes. A second
 * test runs the reference rule's output through pugixml to show that a parser reads the original
 * bytes back.
 */
#include "transform/xml_escaping.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

namespace norvane::xml {
namespace {

using namespace std::string_literals;

struct EscapeCase {
  const char* name;
  std::string text;
  // As the cases show, only kAsReferences turns bytes below 0x20 into numeric references, and in
  // text it still leaves TAB and LF as they are; CR is a reference under both rules, and 0x7F is
  // never escaped.
  std::string as_text;       // controls kept (the client)
  std::string as_attribute;  // controls kept
  std::string as_text_with_references;
  std::string as_attribute_with_references;
};

class XmlEscapingTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(XmlEscapingTest, WritesTheExactBytesOfEachRule) {
  const EscapeCase& c = GetParam();
  const struct {
    Controls controls;
    const std::string& text;
    const std::string& attribute;
  } rules[] = {
      {Controls::kKept, c.as_text, c.as_attribute},
      {Controls::kAsReferences, c.as_text_with_references, c.as_attribute_with_references}};
  for (const auto& rule : rules) {
    // The leading "<" must survive untouched, which shows the call neither clears its target nor
    // escapes what was already there.
    std::string text = "<";  // appended to, not replaced
    AppendEscapedText(text, c.text, rule.controls);
    EXPECT_EQ(text, "<" + rule.text);
    EXPECT_EQ(EscapedTextSize(c.text, rule.controls), rule.text.size());
    std::string attribute;
    AppendEscapedAttribute(attribute, c.text, rule.controls);
    EXPECT_EQ(attribute, rule.attribute);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlEscapingTest,
    ::testing::Values(EscapeCase{"Markup", "a&b<c>d", "a&amp;b&lt;c&gt;d", "a&amp;b&lt;c&gt;d",
                                 "a&amp;b&lt;c&gt;d", "a&amp;b&lt;c&gt;d"},
                      EscapeCase{"Quotes", "\"q'", "\"q'", "&quot;q'", "\"q'", "&quot;q'"},
                      EscapeCase{"LineEndsAndTab", "\t\n\r", "\t\n&#13;", "&#9;&#10;&#13;",
                                 "\t\n&#13;", "&#9;&#10;&#13;"},
                      EscapeCase{"OtherControls", "\0\x01\x1F\x7F"s, "\0\x01\x1F\x7F"s,
                                 "\0\x01\x1F\x7F"s, "&#0;&#1;&#31;\x7F", "&#0;&#1;&#31;\x7F"},
                      EscapeCase{"NonAsciiUnchanged", "\xC3\xA9\xE2\x82\xAC",
                                 "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC",
                                 "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"}),
    [](const auto& test) { return std::string(test.param.name); });

// What the server escapes, a parser reads back byte for byte, every control but NUL included.
TEST(XmlEscaping, TheServersEscapingReadsBackThroughAParser) {
  std::string text;
  // Starts at 1 because NUL has no XML form even as a reference, and load_string would stop at it;
  // the trailing CRs check that references keep them from line-end normalisation.
  for (int c = 1; c < 0x80; ++c) text += static_cast<char>(c);
  text += "\xC3\xA9 \r\n \r";
  std::string xml = "<r a=\"";
  AppendEscapedAttribute(xml, text, Controls::kAsReferences);
  xml += "\">";
  AppendEscapedText(xml, text, Controls::kAsReferences);
  xml += "</r>";
  pugi::xml_document doc;
  // parse_wconv_attribute turns literal whitespace in attribute values into spaces, so TAB, LF and
  // CR only come back because the attribute rule wrote them as references.
  ASSERT_TRUE(doc.load_string(xml.c_str(), pugi::parse_default | pugi::parse_wconv_attribute))
      << xml;
  EXPECT_EQ(std::string(doc.child("r").attribute("a").value()), text);
  EXPECT_EQ(std::string(doc.child("r").text().get()), text);
}

}  // namespace
}  // namespace norvane::xml
