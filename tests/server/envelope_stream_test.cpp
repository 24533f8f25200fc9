// The streaming envelope reader against the whole-body reader: for any body, in any cutting
// into pieces, the same request, the same document text and the same fault.
#include "server/envelope_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "server/request_dispatch.h"
#include "server/server_fault.h"
#include "server/soap_envelope.h"

namespace tavrel {
namespace {

// One form for both readers' results so they can be compared with ==. The fault is empty on
// success, and on a fault the other fields stay empty.
struct Outcome {
  std::string fault;
  std::string request;
  std::string content;
  bool content_has_nul = false;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << "fault \"" << outcome.fault << "\", request of " << outcome.request.size()
             << " bytes, content of " << outcome.content.size() << " bytes"
             << (outcome.content_has_nul ? " with U+0000" : "");
}

// The content is read through SIZE_MAX, so the whole decoded text takes part in the comparison.
Outcome Describe(const SoapCall& call) {
  // Past kMaxRequestBytes + 1 a request is refused for its length alone.
  return {"", std::string(call.request().substr(0, kMaxRequestBytes + 1)),
          call.content().Read(SIZE_MAX), call.content().HasNul()};
}

Outcome ReadWhole(std::string body) {
  try {
    return Describe(SoapCall(body));
  } catch (const ServerFault& fault) {
    // The fault is folded into "faultcode: message", so both the code and the wording must match
    // between the readers.
    return {std::string(fault.faultcode()) + ": " + fault.what(), "", "", false};
  }
}

// As the service reads a received body; diverted counts the runs that went to the file.
Outcome ReadStreamed(std::string_view body, std::size_t piece, std::size_t* diverted = nullptr) {
  EnvelopeStream stream;
  // substr clamps at the end, so the last piece may be shorter than piece. A piece of body.size()
  // + 1 feeds the body in one call, and an empty body gets no Feed at all, only Finish.
  for (std::size_t at = 0; at < body.size(); at += piece) stream.Feed(body.substr(at, piece));
  stream.Finish();
  if (diverted != nullptr) *diverted = stream.runs().size();
  // A small body is kept whole and parsed like any other. Otherwise the skeleton is parsed
  // together with the runs that were moved to the stream's file.
  std::string text = stream.whole() ? stream.whole_body().Take() : stream.skeleton().Take();
  try {
    return Describe(stream.whole() ? SoapCall(text) : SoapCall(text, stream.runs(), stream.file()));
  } catch (const ServerFault& fault) {
    return {std::string(fault.faultcode()) + ": " + fault.what(), "", "", false};
  }
}

// Long character data full of references, whole and broken, so that pieces cut them anywhere.
std::string LongText(std::size_t bytes) {
  // Well-formed references sit among broken, unterminated and oversized ones. The expected text in
  // the second test shows which ones are decoded and which are kept as written.
  static constexpr std::string_view kPattern =
      "Plain words &lt;p&gt; &amp;amp; &quot;q&quot; &apos;a&apos; &#65;&#x42;&#X43;&#x4a;&#0065;"
      "&#4294967361; &#x1F600; &#233; &; &#; &#x; &#12a; &am; &ampx &&amp; &#00000000000000000066;"
      " tail\r\n";
  // The pattern is repeated until the text reaches at least the requested size, so the result can
  // run up to one pattern's length past it.
  std::string text;
  while (text.size() < bytes) text += kPattern;
  return text;
}

const std::string kLong = LongText(90000);
constexpr char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<SOAP-ENV:Body><m:sendRequest xmlns:m=\"urn:xmladmin-request\">";
constexpr char kRequest[] =
    "<ns1>&lt;saveFile dir=\"/\" name=\"a.xml\" type=\"200\" username=\"u\" "
    "password=\"p\"/&gt;</ns1>";
constexpr char kTail[] = "</m:sendRequest></SOAP-ENV:Body></SOAP-ENV:Envelope>";

std::string Call(const std::string& ns2) {
  return kHead + std::string(kRequest) + ns2 + kTail;
}

// The cases mix good calls with faulty ones. They cover CDATA, comments and processing
// instructions inside ns2, NUL both as a reference and as a raw byte, bytes before or after the
// envelope, mismatched or missing end tags, quoted angle brackets in attributes, a missing ns1, an
// ns1 over a megabyte, other namespaces and operations, other encodings, bodies cut short, and
// empty input.
std::vector<std::string> Cases() {
  const std::string big = kLong;
  return {
      Call("<ns2>" + big + "</ns2>"),
      Call("<ns2><![CDATA[" + big + "]]]></ns2>"),
      Call("<ns2>" + big + "<![CDATA[" + big + "]]><!-- <x> -->" + big + "<?pi ?>" + big +
           "</ns2>"),
      Call("<ns2>" + big + "&#0;" + big + "</ns2>"),
      Call("<ns2>" + big + std::string(1, '\0') + big + "</ns2>"),
      Call("<ns2>" + big + "</ns2>") + std::string(1, '\0') + big + "<",
      Call("<ns2>" + big + "</ns2>") + big,
      big + Call("<ns2>" + big + "</ns2>"),
      "\xEF\xBB\xBF" + big + Call("<ns2>" + big + "</ns2>"),
      Call("<ns2>" + big + "</ns3>"),
      Call("<ns2 a=\"x>y\" b='<'>" + big + "</ns2>"),
      Call("<ns2>" + big + "&am") + "<",
      Call("<ns2>" + big),
      (kHead + std::string(kRequest) + "<ns2>" + big),
      kHead + std::string("<ns2>") + big + "</ns2>" + kTail,
      kHead + ("<ns1>" + big + "</ns1>") + kTail,
      kHead + ("<ns1>" + LongText(1100000) + "</ns1>") + kTail,
      std::string("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"urn:other\"><SOAP-ENV:Body>") + big +
          "</SOAP-ENV:Body></SOAP-ENV:Envelope>",
      std::string(
          "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">") +
          big + "</SOAP-ENV:Envelope>",
      std::string(kHead) + "<m:other xmlns:m=\"urn:x\">" + big + "</m:other>" + kTail,
      Call("<ns2><![CDATA[" + big),
      Call("<ns2><![CDATA[" + big + "]"),
      Call("<ns2>" + big + "</ns2>") + "<",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
          Call("<ns2>" + big + "\xE9\xFF</ns2>").substr(std::string(kHead).find("<SOAP")),
      "\xFE\xFF" + Call("<ns2>" + big + "</ns2>"),
      std::string("\x00<\x00?", 4) + big,
      big,
      "",
      "<",
      Call("<ns2>" + big + "<b>" + big + "</b>" + big + "</ns2>"),
      Call("<ns2>" + big + "</ns2><ns2>" + big + "</ns2>"),
  };
}

TEST(EnvelopeStreamTest, ReadsEveryCaseLikeTheWholeBodyReaderInAnyPieces) {
  for (const std::string& body : Cases()) {
    SCOPED_TRACE("body of " + std::to_string(body.size()) + " bytes starting " +
                 body.substr(0, 60));
    const Outcome whole = ReadWhole(body);
    // Pieces of 1 and 7 bytes cut every tag and reference somewhere. The larger sizes split the
    // long text at points that do not divide it evenly, and body.size() + 1 reads it whole.
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{4093}, std::size_t{65536}, body.size() + 1}) {
      EXPECT_EQ(ReadStreamed(body, piece), whole) << "pieces of " << piece;
    }
  }
}

TEST(EnvelopeStreamTest, LongDocumentTextGoesToTheFileAndSmallBodiesStayWhole) {
  std::size_t diverted = 0;
  // With ns2 holding the 90000-byte kLong and fed in 64 KiB pieces, exactly one run is moved to
  // the file, and the request still decodes to the plain saveFile element.
  const Outcome large = ReadStreamed(Call("<ns2>" + kLong + "</ns2>"), 65536, &diverted);
  EXPECT_EQ(diverted, 1U);
  EXPECT_EQ(large.fault, "");
  EXPECT_FALSE(large.content.empty());
  EXPECT_EQ(large.request,
            "<saveFile dir=\"/\" name=\"a.xml\" type=\"200\" username=\"u\" password=\"p\"/>");
  // Decoded as the in-place decoder does, references cut or not.
  EXPECT_NE(large.content.find("Plain words <p> &amp; \"q\" 'a' AB&#X43;JAA \xF0\x9F\x98\x80 "
                               "\xC3\xA9 &; &#; &#x; &#12a; &am; &ampx && B tail\r\n"),
            std::string::npos)
      << large.content.substr(0, 200);
  // A body of about 30000 bytes of text moves no runs, yet it must still agree with the whole-body
  // reader.
  const std::string small = Call("<ns2>" + kLong.substr(0, 30000) + "</ns2>");
  EXPECT_EQ(ReadStreamed(small, 1000, &diverted), ReadWhole(small));
  EXPECT_EQ(diverted, 0U);
}

// Bodies mutated at random from the cases' building blocks: the readers must agree on each.
TEST(EnvelopeStreamTest, AgreesWithTheWholeBodyReaderOnMutatedBodies) {
  // The tokens are markup fragments that start or end constructs in the middle of the text. kLong
  // is among them, so an insertion can also make a body longer.
  const std::vector<std::string> tokens = {
      "<",     ">",         "</",    "/>",     "<!--",
      "-->",   "<![CDATA[", "]]>",   "]]",     "<?",
      "?>",    "&",         "&#",    "&#x",    ";",
      "\"",    "'",         "=",     " ",      "<!DOCTYPE a>",
      "<ns2>", "</ns2>",    "<ns1>", "</ns1>", std::string(1, '\0'),
      "&lt;",  "&#0;",      kLong};
  const std::string base = Call("<ns2>" + kLong + "</ns2>");
  // A fixed seed makes every round the same on each run, so the round number in a failure
  // reproduces it.
  std::mt19937 random(2212);
  int faults = 0;
  for (int round = 0; round < 150; ++round) {
    std::string body = base;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      // at may equal body.size(), which allows an insertion at the very end. An erase there
      // removes nothing, and the replacement below skips it.
      const std::size_t at = random() % (body.size() + 1);
      switch (random() % 3) {
        case 0:
          body.insert(at, tokens[random() % tokens.size()]);
          break;
        case 1:
          // The erase removes 0 to 15 bytes. erase clamps a count that runs past the end.
          body.erase(at, random() % 16);
          break;
        default:
          if (at < body.size()) body[at] = static_cast<char>(random() % 256);
      }
    }
    const Outcome whole = ReadWhole(body);
    faults += whole.fault.empty() ? 0 : 1;
    // A piece size from 1 to 70000, so some rounds feed bytes one by one and some feed pieces
    // larger than 64 KiB.
    const std::size_t piece = 1 + random() % 70000;
    // ASSERT ends the test at the first disagreement, leaving that round's number as the one to
    // replay.
    ASSERT_EQ(ReadStreamed(body, piece), whole) << "round " << round << ", pieces of " << piece;
  }
  // Both kinds of outcome came up.
  EXPECT_GT(faults, 10);
  // Requiring more than 10 and fewer than 140 faults out of 150 rounds shows the edits produce
  // both accepted and refused bodies, so agreement was tested on both paths.
  EXPECT_LT(faults, 140);
}

}  // namespace
}  // namespace tavrel
