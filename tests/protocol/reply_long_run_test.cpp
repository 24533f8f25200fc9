// A long run of plain text read around instead of through the parser must give exactly what
// the parser gives: every case is read both ways (a run of one byte already counts as long).
#include "protocol/reply_long_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/soap_envelope.h"

namespace norvane::soap {
namespace {

using namespace std::string_literals;

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
    "<ns1:sendRequestResponse xmlns:ns1=\"urn:xmladmin-request\">";
const std::string kTail = "</ns1:sendRequestResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
const std::string kRun(300, 'Q');

std::string Answer(const std::string& inside) {
  return kHead + inside + kTail;
}

struct Case {
  const char* what;
  std::string body;
  long status = 200;
};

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
struct Sink : RunSink {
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
    EXPECT_EQ(presentation.substr(run->begin, run->end - run->begin), shorter);
    EXPECT_EQ(sink.taken, shorter);
    EXPECT_EQ(sink.restarts, 0);
    const Reply reply = ReadReply(200, std::string(presentation), kReadAroundFrom, run);
    EXPECT_EQ(reply.text, "<x>" + shorter + "<ppt>" + kRun + "</ppt>");
    EXPECT_EQ(reply.run_at, 3u);

    // A long text that ends where a run may not end is taken back.
    Sink restarted;
    const std::string cut_by_cr =
        Answer("<return>&amp;" + kRun + "\r&amp;" + shorter + "<x/></return>");
    const std::optional<LongRun> after = Arrive(cut_by_cr, piece, restarted);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(restarted.taken, shorter);
    EXPECT_EQ(restarted.restarts, 1);
  }
  // None long enough, a sink that refuses, a character reference anywhere: no run.
  Sink sink;
  EXPECT_FALSE(Arrive(Answer("<return>&amp;" + shorter + "&amp;</return>"), 5, sink, 200));
  EXPECT_EQ(sink.restarts, 0);
  EXPECT_EQ(sink.taken, "");
  Sink refusing;
  refusing.refuse_after = 120;
  EXPECT_FALSE(Arrive(presentation, 16, refusing));
  Sink referenced;
  EXPECT_FALSE(Arrive(presentation + "<!-- &#65; -->", 16, referenced));
  EXPECT_EQ(referenced.taken, shorter);
}

TEST(ReplyLongRun, FindsTheLongestRunThatReadingLeavesAlone) {
  // After "&lt;" the run starts behind its ';'; it ends at the next '&'.
  const std::string body = "<r>ab&lt;" + kRun + "&lt;x</r>";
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
  const LongRun run{8, 8 + kRun.size()};
  const std::string token = UnusedToken(body, run).value();
  EXPECT_EQ(CutOut(body, run, token), "<r>&amp;" + token + "&amp;</r>");

  std::string buffer = body;
  ASSERT_TRUE(PutBack(buffer, run, "&" + token + "&", token));
  EXPECT_EQ(buffer, "&" + kRun + "&");
  buffer = body;
  EXPECT_FALSE(PutBack(buffer, run, token + token, token));
  EXPECT_FALSE(PutBack(buffer, run, "no token", token));
  EXPECT_EQ(buffer, body);
}

TEST(ReplyLongRun, AReplyHoldingEveryTokenTriedIsReadThroughTheParser) {
  std::string tokens;
  for (int n = 0; n < 8; ++n) tokens += "_norvane_run_" + std::to_string(n) + "_";
  const std::string body = Answer("<return>" + tokens + "&amp;" + kRun + "&amp;</return>");
  EXPECT_FALSE(UnusedToken(body, FindLongRun(body, 1).value()).has_value());
  const Reply reply = ReadReply(200, std::string(body), 1);
  EXPECT_EQ(reply.text, tokens + "&" + kRun + "&");
}

TEST(ReplyLongRun, ADocumentOfMegabytesComesBackWhole) {
  std::string base64;
  for (int i = 0; i < 3 * 1024 * 1024; ++i) base64 += "ABCD+/09"[i % 8];
  const std::string text = "&lt;ppt&gt;" + base64 + "&lt;/ppt&gt;";
  const Reply reply = ReadReply(200, Answer("<return>" + text + "</return>"));
  EXPECT_EQ(reply.kind, Reply::Kind::kAnswer);
  EXPECT_EQ(reply.text, "<ppt>" + base64 + "</ppt>");
}

}  // namespace
}  // namespace norvane::soap
