// Counting a reply's text as it arrives: the characters a document inside it holds, however the
// reply is cut into pieces.
#include "protocol/reply_text_counter.h"

#include <gtest/gtest.h>

#include <string>

namespace norvane {
namespace {

// A reply, its label for the trace, and the number of text characters it must count.
struct Case {
  const char* label;
  std::string reply;
  std::uint64_t characters;
};

// Feeds consecutive slices of at most piece bytes, the last possibly shorter, so the counter must
// carry its state across slices.
std::uint64_t CountInPieces(const std::string& reply, std::size_t piece) {
  ReplyTextCounter counter;
  for (std::size_t at = 0; at < reply.size(); at += piece)
    counter.Feed(std::string_view(reply).substr(at, piece));
  return counter.Characters();
}

TEST(ReplyTextCounter, CountsTheTextsCharactersWhereverThePiecesBreak) {
  // Counted are characters of text outside markup, after decoding. "a&lt;b&amp;c&quot;" gives 6,
  // and three UTF-8 sequences give 3. The CDATA holds "x<y]]z]" up to the first "]]>", 7
  // characters, and with "!" gives 8.
  const Case cases[] = {
      {"empty", "", 0},
      {"plain", "abc", 3},
      {"escapes", "<return>a&lt;b&amp;c&quot;</return>", 6},
      {"character references", "<r>&#233;&#x20AC;</r>", 2},
      {"UTF-8", "<r>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</r>", 3},
      {"markup with '>' in its values", "<?xml version=\"1.0\"?><a b=\"x>y\" c='1>\"2'>hi</a>", 2},
      {"CDATA with brackets", "<a><![CDATA[x<y]]z]]]>!</a>", 8},
      {"a comment is markup", "<a><!-- n --->t</a>", 1},
      {"the answer of a fetch",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"urn:e\">"
       "<SOAP-ENV:Body><ns1:sendRequestResponse xmlns:ns1=\"urn:xmladmin-request\">"
       "<return xsi:type=\"xsd:string\">&lt;Workbook&gt;\xC3\xA9&lt;/Workbook&gt;</return>"
       "</ns1:sendRequestResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>",
       22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, c.reply.size()})
      if (piece > 0) {
        EXPECT_EQ(CountInPieces(c.reply, piece), c.characters) << "pieces of " << piece;
      }
  }
}

}  // namespace
}  // namespace norvane
