// A long run of plain text read around instead of through the parser must give exactly what
// the parser gives: every case is read both ways (a run of one byte already counts as long).
#include "protocol/reply_long_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <random>
#include <span>
#include <string>

#include "protocol/reply_arriving_text.h"
#include "protocol/soap_envelope.h"

namespace norvane::soap {
namespace {

using namespace std::string_literals;

// Everything of a response envelope before and after the return elements. Answer puts its argument
// between these two.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
    "<ns1:sendRequestResponse xmlns:ns1=\"urn:xmladmin-request\">";
const std::string kTail = "</ns1:sendRequestResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
// kRun is 300 'Q's, a plain text that reading around a run may skip.
const std::string kRun(300, 'Q');

std::string Answer(const std::string& inside) {
  return kHead + inside + kTail;
}

// A reply to read: a label for the trace, the raw body, and the HTTP status, which is 200 unless
// given.
struct Case {
  const char* what;
  std::string body;
  long status = 200;
};

// Each case puts kRun beside something whose reading depends on context: entities, CR, CDATA,
// comments, attributes, nested or missing returns, a fault, other encodings, and token
// look-alikes. A wrong cut would change the text. "\0"s keeps the NUL inside the string.
// substr(38) drops Answer's own 38-character UTF-8 declaration so another can take its place.
const Case kCases[] = {
    {"plain return text", Answer("<return>" + kRun + "</return>")},
    {"a presentation envelope",
     Answer("<return xsi:type=\"xsd:string\">&lt;?xml version=&quot;1.0&quot; ?&gt;&lt;ppt&gt;" +
            kRun + "&lt;/ppt&gt;</return>")},
    {"entities just before and after", Answer("<return>&amp;" + kRun + "&amp;&lt;</return>")},
    {"an unknown entity before", Answer("<return>&bogus" + kRun + ";x&amp;</return>")},
    {"an entity cut short before", Answer("<return>&lt" + kRun + "&amp;</return>")},
    {"CR before and after", Answer("<return>a\r\n" + kRun + "\r\nb</return>")},
    {"CR LF split around the run", Answer("<return>a\r" + kRun + "&amp;</return>")},
    {"a character reference", Answer("<return>&#65;" + kRun + "&amp;</return>")},
    {"a reference spelling the token",
     Answer("<return>&#95;norvane_run_0_</return><!--&gt;" + kRun + "&-->")},
    {"the token pieced together around a comment",
     Answer("<return>_norvane_<!---->run_0_</return><!-- a>" + kRun + "<b -->")},
    {"the token itself in the reply",
     Answer("<return>_norvane_run_0_&amp;" + kRun + "&amp;</return>")},
    {"CDATA", Answer("<return><![CDATA[;" + kRun + "&]]></return>")},
    {"a comment", Answer("<return>a<!--&amp;" + kRun + "&amp;-->b</return>")},
    {"an attribute", Answer("<return a=\"&amp;" + kRun + "&amp;\">x</return>")},
    {"two returns", Answer("<return>a&amp;" + kRun + "&amp;</return><x/><return>b</return>")},
    {"a return inside a return",
     Answer("<return>a<return>&amp;" + kRun + "&amp;</return>b</return>")},
    {"not in a return", Answer("<other>&amp;" + kRun + "&amp;</other><return>r</return>")},
    {"a NUL in the run", Answer("<return>&amp;" + kRun + "\0"s + kRun + "&amp;</return>")},
    {"unclosed", kHead + "<return>&amp;" + kRun + "&amp;"},
    {"a fault",
     kHead.substr(0, kHead.find("<ns1:")) +
         "<SOAP-ENV:Fault><faultcode>x</faultcode><faultstring>&amp;" + kRun +
         "&amp;</faultstring></SOAP-ENV:Fault>" + kTail.substr(kTail.find("</SOAP-ENV:Body>")),
     500},
    {"an answer with status 500", Answer("<return>&amp;" + kRun + "&amp;</return>"), 500},
    {"declared windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" +
                                  Answer("<return>\xE9&amp;" + kRun + "&amp;</return>").substr(38)},
    {"UTF-16", "\xFF\xFE<\0r\0"s + kRun},
    {"latin1 declared past what this program reads",
     "<?xml version=\"1.0\"" + std::string(1100, ' ') + "encoding=\"latin1\"?>" +
         Answer("<return>&amp;" + kRun + "\xE9" + kRun + "&amp;</return>").substr(38)},
    {"the run at the start", kRun + "<x/>"},
};

// The third argument of ReadReply is the least run length to read around. With 1 every run
// qualifies; with SIZE_MAX no run does. Kind and text must match between the two reads.
TEST(ReplyLongRun, ReadingAroundARunGivesWhatTheParserGives) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Reply around = ReadReply(c.status, std::string(c.body), 1);
    const Reply through = ReadReply(c.status, std::string(c.body), SIZE_MAX);
    EXPECT_EQ(around.kind, through.kind);
    EXPECT_EQ(around.text, through.text);
  }
}

// Takes what it is handed, as the sink of a reply that arrives does.
struct Sink : ArrivingSink {
  // Restart clears what was taken and counts the restart. Take refuses, leaving taken unchanged,
  // when the total would pass refuse_after.
  std::string taken;
  int restarts = 0;
  std::size_t refuse_after = SIZE_MAX;
  void Restart() override {
    taken.clear();
    ++restarts;
  }
  bool Take(std::string_view piece) override {
    if (taken.size() + piece.size() > refuse_after) return false;
    taken.append(piece);
    return true;
  }
};

// Feeds body as it would arrive in pieces of the given size.
std::optional<LongRun> Arrive(const std::string& body, std::size_t piece, Sink& sink,
                              std::size_t min_size = 100) {
  // Each Feed gets the whole body so far, a growing prefix, not just the new piece. The loop bound
  // body.size() + piece makes the last Feed pass the whole body even when its size is no multiple
  // of piece. min_size is the least run length.
  ArrivingRun arriving(sink, min_size);
  for (std::size_t at = piece; at < body.size() + piece; at += piece) {
    arriving.Feed(std::string_view(body).substr(0, std::min(at, body.size())));
  }
  return arriving.Run();
}

TEST(ReplyLongRun, ARunArrivingInPiecesGoesToItsSinkAsItComes) {
  const std::string shorter(150, 'S');
  const std::string presentation =
      Answer("<return>&lt;x&gt;" + shorter + "&lt;ppt&gt;" + kRun + "&lt;/ppt&gt;</return>");
  for (const std::size_t piece : {1, 2, 7, 64, 4096}) {
    SCOPED_TRACE(piece);
    Sink sink;
    const std::optional<LongRun> run = Arrive(presentation, piece, sink);
    // The first run long enough, though a longer one comes later.
    ASSERT_TRUE(run.has_value());
    // The 150 'S' run between "&lt;x&gt;" and "&lt;ppt&gt;" qualifies first at 100 and is kept,
    // though the 300 'Q' run is longer.
    EXPECT_EQ(presentation.substr(run->begin, run->end - run->begin), shorter);
    EXPECT_EQ(sink.taken, shorter);
    EXPECT_EQ(sink.restarts, 0);
    // The run found is passed back to ReadReply. run_at is 3 because the "<x>" decoded from
    // "&lt;x&gt;" comes before it.
    const Reply reply = ReadReply(200, std::string(presentation), kReadAroundFrom, run);
    EXPECT_EQ(reply.text, "<x>" + shorter + "<ppt>" + kRun + "</ppt>");
    EXPECT_EQ(reply.run_at, 3u);

    // A long text that ends where a run may not end is taken back.
    Sink restarted;
    // The 300 'Q' run ends at a CR, so it is taken back. The sink restarts once and then receives
    // the 150 'S' run that follows.
    const std::string cut_by_cr =
        Answer("<return>&amp;" + kRun + "\r&amp;" + shorter + "<x/></return>");
    const std::optional<LongRun> after = Arrive(cut_by_cr, piece, restarted);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(restarted.taken, shorter);
    EXPECT_EQ(restarted.restarts, 1);
  }
  // None long enough, a sink that refuses, a character reference anywhere: no run.
  Sink sink;
  // With a least length of 200, the 150-character run does not qualify, so the sink is never
  // handed anything.
  EXPECT_FALSE(Arrive(Answer("<return>&amp;" + shorter + "&amp;</return>"), 5, sink, 200));
  EXPECT_EQ(sink.restarts, 0);
  EXPECT_EQ(sink.taken, "");
  Sink refusing;
  // Refusing after 120 bytes stops the sink partway through the 150 'S' run, so no run is
  // reported.
  refusing.refuse_after = 120;
  EXPECT_FALSE(Arrive(presentation, 16, refusing));
  Sink referenced;
  // A character reference, even in a comment after the run, means no run. The sink still keeps
  // what it took before the reference arrived.
  EXPECT_FALSE(Arrive(presentation + "<!-- &#65; -->", 16, referenced));
  EXPECT_EQ(referenced.taken, shorter);
}

// Collects the decoded text it is handed.
struct TextCollector : ArrivingSink {
  std::string taken;
  int restarts = 0;
  void Restart() override {
    taken.clear();
    ++restarts;
  }
  bool Take(std::string_view decoded) override {
    taken.append(decoded);
    return true;
  }
};

// Reads body as it would arrive in pieces of the given size, with its text decoded on the way.
Reply ReadArrived(const Case& c, std::size_t piece, TextCollector& sink) {
  // Uses a least length of 1. What Take gives is passed to ReadReply as the text that already
  // arrived, with the parser path chosen by SIZE_MAX.
  ArrivingText arriving(sink, 1);
  for (std::size_t at = piece; at < c.body.size() + piece; at += piece) {
    arriving.Feed(std::string_view(c.body).substr(0, std::min(at, c.body.size())));
  }
  return ReadReply(c.status, std::string(c.body), SIZE_MAX, std::nullopt, arriving.Take());
}

// Cases aimed at decoding while the text arrives: every kind of reference (known, unknown, cut
// short, overflowing, to NUL), line ends, blanks, '>' and markup after the text.
const Case kTextCases[] = {
    {"a workbook escaped into the answer",
     Answer("<return xsi:type=\"xsd:string\">&lt;?xml version=&quot;1.0&quot;?&gt;\r\n"
            "&lt;Workbook&gt;&lt;Data&gt;caf\xC3\xA9 &amp; 5 &#x20AC; &#8364; &apos;q&apos;"
            "&lt;/Data&gt;\r\n&lt;/Workbook&gt;</return>")},
    {"references the parser does not know or that are cut short",
     Answer("<return>&bogus; &amp &#xZZ; &#; &#12a; &lt x &#x110000; &#55296;\r" + kRun +
            "&</return>")},
    {"a long run of digits in a reference", Answer("<return>&#" + kRun + "1;x</return>")},
    {"a reference to NUL, where the parser's text ends",
     Answer("<return>a&#0;b&amp;c</return><return>&#x100000000;d</return>")},
    {"CR LF, lone CR and CR at the end", Answer("<return>a\r\nb\rc\r\r\n\r</return>")},
    {"only blanks, the whole content", Answer("<return> \t\r\n </return>")},
    {"only blanks, beside an element", Answer("<return><a/> \t\r\n </return>")},
    {"a '>' in the text", Answer("<return>a &gt; b > c &amp; d</return>")},
    {"a text in CDATA", Answer("<return><![CDATA[x>a&amp;b<]]></return>")},
    {"a text that ends in a comment", Answer("<return>x</return><!-- a>b&amp;c<d -->")},
    {"a character reference outside the text", Answer("<return>a&amp;b</return><x y=\"&#95;\"/>")},
    {"latin1 declared past what this program reads, with UTF-8 bytes",
     "<?xml version=\"1.0\"" + std::string(1100, ' ') + "encoding=\"latin1\"?>" +
         Answer("<return>caf\xC3\xA9 &amp; x</return>").substr(38)},
};

// Runs both case tables at five piece sizes. When a text arrived, its slice of the reply text
// (run_at, run_size) must equal exactly what the sink collected.
TEST(ReplyArrivingText, AnArrivedTextReadsAsTheParserReadsTheWholeReply) {
  for (const std::span<const Case> cases :
       {std::span<const Case>(kCases), std::span<const Case>(kTextCases)}) {
    for (const Case& c : cases) {
      for (const std::size_t piece : {1, 2, 5, 17, 4096}) {
        SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
        TextCollector sink;
        const Reply arrived = ReadArrived(c, piece, sink);
        const Reply through = ReadReply(c.status, std::string(c.body), SIZE_MAX);
        EXPECT_EQ(arrived.kind, through.kind);
        EXPECT_EQ(arrived.text, through.text);
        if (arrived.run_arrived) {
          EXPECT_EQ(arrived.text.substr(arrived.run_at, arrived.run_size), sink.taken);
        }
      }
    }
  }
}

// What the parser itself makes of raw as an element's whole text.
std::string ParsedText(const std::string& raw) {
  // Parses in place with entity decoding, CR/LF normalisation and whitespace-only text kept, so
  // the text node of <r> is what the parser makes of raw.
  std::string wrapped = "<r>" + raw + "</r>";
  pugi::xml_document doc;
  const unsigned options = pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata;
  EXPECT_TRUE(
      doc.load_buffer_inplace(wrapped.data(), wrapped.size(), options, pugi::encoding_utf8));
  return doc.first_child().first_child().value();
}

TEST(ReplyArrivingText, CharacterDataDecodesAsTheParserDecodesIt) {
  // Texts made of the pieces references are made of, so that every way one can be cut short,
  // run on, overflow or hit the end is met many times.
  static constexpr const char* kPieces[] = {
      "&",      "#",          "x",  "X",  ";", "amp",      "apos", "lt",    "gt",
      "quot",   "a",          "m",  "p",  "q", "0",        "9",    "65",    "fF",
      "110000", "4294967296", "\r", "\n", " ", "\xC3\xA9", "z",    "&amp;", "&#x20AC;"};
  // The fixed seed makes the 20000 rounds of 0 to 11 pieces the same each run.
  std::mt19937 random(1);
  for (int round = 0; round < 20000; ++round) {
    std::string raw;
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) raw += kPieces[random() % std::size(kPieces)];
    std::string decoded;
    // When decoding reports false, the decoded text need only be a prefix of the parser's text.
    if (DecodeCharacterData(raw, decoded)) {
      ASSERT_EQ(decoded, ParsedText(raw)) << raw;
    } else {
      ASSERT_TRUE(ParsedText(raw).starts_with(decoded)) << raw;  // the parser stops at the NUL
    }
  }
}

TEST(ReplyArrivingText, TheAnswersTextIsDecodedAndHandedOnWhileItArrives) {
  // Fed in 7-byte pieces, the whole return arrives as one text, from 0 to its end. Entities
  // decode, CR LF becomes LF, and both references to 20AC/8364 become the bytes E2 82 AC.
  const Case workbook = kTextCases[0];
  TextCollector sink;
  const Reply reply = ReadArrived(workbook, 7, sink);
  ASSERT_TRUE(reply.run_arrived);
  EXPECT_EQ(reply.run_at, 0u);
  EXPECT_EQ(reply.run_size, reply.text.size());
  EXPECT_EQ(sink.taken,
            "<?xml version=\"1.0\"?>\n<Workbook><Data>caf\xC3\xA9 & 5 \xE2\x82\xAC "
            "\xE2\x82\xAC 'q'</Data>\n</Workbook>");
  EXPECT_EQ(sink.restarts, 0);

  // A text long enough that ends where a text may not is taken back; none is found when the
  // reply holds no other, or a reference left open too long to be one.
  TextCollector cut_short;
  // The 300 'Q' text ends at a NUL, so with a least length of 100 it is taken back, and the reply
  // holds no other text.
  ArrivingText arriving(cut_short, 100);
  arriving.Feed(Answer("<return>" + kRun + "\0x</return>"s));
  EXPECT_FALSE(arriving.Take().has_value());
  TextCollector second;
  ArrivingText again(second, 100);
  // The <x> text ends at a NUL and is taken back (one restart). Then the return's "&" + kRun is
  // found and handed on, fed here in growing 64-byte prefixes.
  const std::string body = Answer("<x>" + kRun + "\0y</x><return>&amp;"s + kRun + "</return>");
  for (std::size_t at = 64; at < body.size() + 64; at += 64)
    again.Feed(std::string_view(body).substr(0, std::min(at, body.size())));
  const std::optional<ArrivedText> found = again.Take();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->text, "&" + kRun);
  EXPECT_EQ(second.taken, "&" + kRun);
  EXPECT_EQ(second.restarts, 1);
  TextCollector open;
  ArrivingText long_reference(open, 10);
  const std::string digits = Answer("<return>" + kRun + "&#" + kRun + ";</return>");
  // The first Feed ends 298 characters into the 'Q's after "&#", leaving a reference open that
  // long. No text is found, not even the run before it.
  long_reference.Feed(std::string_view(digits).substr(0, kHead.size() + 8 + 2 * kRun.size()));
  long_reference.Feed(digits);
  EXPECT_FALSE(long_reference.Take().has_value());
}

TEST(ReplyLongRun, FindsTheLongestRunThatReadingLeavesAlone) {
  // After "&lt;" the run starts behind its ';'; it ends at the next '&'.
  const std::string body = "<r>ab&lt;" + kRun + "&lt;x</r>";
  // The run starts after the ';' of the first "&lt;" and stops at the next '&', which is exactly
  // kRun. A least length of 301 exceeds its 300.
  const std::optional<LongRun> run = FindLongRun(body, 100);
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(body.substr(run->begin, run->end - run->begin), kRun);
  EXPECT_FALSE(FindLongRun(body, 301).has_value());
  // Inside a tag, after a character reference, or running to the end: none.
  EXPECT_FALSE(FindLongRun("<r a=\"" + kRun + "\"/>", 100).has_value());
  EXPECT_FALSE(FindLongRun("<r>&#65;" + kRun + "</r>", 100).has_value());
  EXPECT_FALSE(FindLongRun("<r>" + kRun, 100).has_value());
}

TEST(ReplyLongRun, TheRunGoesBackWhereItsTokenStandsOnlyWhenItStandsOnce) {
  const std::string body = "<r>&amp;" + kRun + "&amp;</r>";
  // "<r>&amp;" is 8 bytes, so the run covers bytes 8 to 308. UnusedToken picks a token absent from
  // the body, and CutOut puts it in place of the run.
  const LongRun run{8, 8 + kRun.size()};
  const std::string token = UnusedToken(body, run).value();
  EXPECT_EQ(CutOut(body, run, token), "<r>&amp;" + token + "&amp;</r>");

  std::string buffer = body;
  // PutBack replaces the token with the run only when the token appears exactly once. With the
  // token twice, or not at all, it returns false and leaves the buffer as it was.
  ASSERT_TRUE(PutBack(buffer, run, "&" + token + "&", token));
  EXPECT_EQ(buffer, "&" + kRun + "&");
  buffer = body;
  EXPECT_FALSE(PutBack(buffer, run, token + token, token));
  EXPECT_FALSE(PutBack(buffer, run, "no token", token));
  EXPECT_EQ(buffer, body);
}

TEST(ReplyLongRun, AReplyHoldingEveryTokenTriedIsReadThroughTheParser) {
  std::string tokens;
  // Puts all eight tokens numbered 0 to 7 in the body, leaving UnusedToken nothing to choose.
  // ReadReply then reads through the parser and still gives the full text.
  for (int n = 0; n < 8; ++n) tokens += "_norvane_run_" + std::to_string(n) + "_";
  const std::string body = Answer("<return>" + tokens + "&amp;" + kRun + "&amp;</return>");
  EXPECT_FALSE(UnusedToken(body, FindLongRun(body, 1).value()).has_value());
  const Reply reply = ReadReply(200, std::string(body), 1);
  EXPECT_EQ(reply.text, tokens + "&" + kRun + "&");
}

TEST(ReplyLongRun, ADocumentOfMegabytesComesBackWhole) {
  std::string base64;
  // Builds 3,145,728 characters from the 8-character pattern. ReadReply without a limit argument
  // must return it decoded and whole.
  for (int i = 0; i < 3 * 1024 * 1024; ++i) base64 += "ABCD+/09"[i % 8];
  const std::string text = "&lt;ppt&gt;" + base64 + "&lt;/ppt&gt;";
  const Reply reply = ReadReply(200, Answer("<return>" + text + "</return>"));
  EXPECT_EQ(reply.kind, Reply::Kind::kAnswer);
  EXPECT_EQ(reply.text, "<ppt>" + base64 + "</ppt>");
}

}  // namespace
}  // namespace norvane::soap
