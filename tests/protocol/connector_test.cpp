/*
 * Drives ShownConnector against local test servers and checks what it posts, what it returns and
 * what it tells the user. ScriptedServer records each request and replies with whatever Reply
 * queued. RawServer runs a callback on the accepted socket for broken or unusual replies. After
 * each SendRequest the tests read ui_.messages, ui_.progress, connector_.last and
 * LastCallToldUser. Together these tell apart an answer, a shown fault, a failed connection, a
 * cancel, and a text refused before anything was sent.
 */
#include "protocol/connector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "protocol_test_env.h"
#include "test_servers.h"
#include "tests/common/refused_port.h"

namespace norvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The first two lines shared by every connection failure, with the style value that all connection
// and refusal messages here carry.
const ShownMessage kConnectionMessage{
    "ERROR: Connection to specified Tavrel Server failed. The Server could be down.\r\n"
    "Try connecting to another server or try Later...",
    48};

// The connection message for the server at domain ("127.0.0.1:PORT"), with why no answer was
// read as its third line.
ShownMessage ConnectionFailed(const std::string& domain, const std::string& reason) {
  return {kConnectionMessage.text + "\r\nServer " + domain + ": " + reason, 48};
}

// A connection message for the server on port of 127.0.0.1, whatever its reason.
::testing::Matcher<ShownMessage> FailedAt(int port) {
  // Matches the prefix only, for failures whose reason text depends on the transport, such as a
  // reset.
  return ::testing::AllOf(
      ::testing::Field(&ShownMessage::text,
                       ::testing::StartsWith(kConnectionMessage.text + "\r\nServer 127.0.0.1:" +
                                             std::to_string(port) + ": ")),
      ::testing::Field(&ShownMessage::style, 48));
}

// The text of element name in a request body, as a SOAP server reads it.
std::string ArgumentText(const std::string& body, const char* name) {
  // A body that doesn't parse fails the expectation; a missing element then yields an empty text,
  // so a wrong name shows as a mismatch.
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_buffer(body.data(), body.size()));
  return doc.document_element()
      .child("SOAP-ENV:Body")
      .child("method:sendRequest")
      .child(name)
      .text()
      .get();
}

class ConnectorTest : public ProtocolTest {
 protected:
  ScriptedServer server_;
  // The connector reports into ui_ from the fixture base, so each call's messages and progress can
  // be read there.
  ShownConnector connector_{ui_};
};

TEST_F(ConnectorTest, PostsOneEnvelopeWithTheRequestEscapedAsCharacterData) {
  server_.Reply(AnswerReply("ok"));
  // Holds an entity, both angle brackets and a CR, each of which must survive the trip unchanged.
  const std::string request = "<r a=\"1 &amp; 2\">x < y > z\r\n</r>";
  EXPECT_EQ(connector_.SendRequest(server_.url(), request), "ok");

  // Escaped once more as character data, so &amp; becomes &amp;amp;. The CR goes as &#13;, since
  // an XML parser turns a raw CR into LF.
  const std::string expected =
      ExpectedEnvelope("&lt;r a=\"1 &amp;amp; 2\"&gt;x &lt; y &gt; z&#13;\n&lt;/r&gt;");
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/servlet/XMLSOAPRouter");
  EXPECT_EQ(r.soap_action, "\"urn:xmladmin-request#sendRequest\"");
  EXPECT_EQ(r.content_type, "text/xml; charset=utf-8");
  // The body travels with an exact Content-Length and without an Expect header.
  EXPECT_EQ(r.content_length, std::to_string(expected.size()));
  EXPECT_EQ(r.expect, "");
  EXPECT_EQ(r.body, expected);
  // What the server reads back is the request character for character, the CR included.
  EXPECT_EQ(ArgumentText(r.body, "ns1"), request);
  EXPECT_THAT(ui_.messages, IsEmpty());
}

TEST_F(ConnectorTest, ContentTravelsAsSecondArgumentOnlyWhenNotEmpty) {
  server_.Reply(AnswerReply("stored"));
  const std::string content = "Grüße & <€>\r\nline\tend";
  EXPECT_EQ(connector_.SendRequest(server_.url(), "<saveFile />", content), "stored");
  // An empty content sends the one-argument envelope, as the second recorded body shows.
  EXPECT_EQ(connector_.SendRequest(server_.url(), "<saveFile />", ""), "stored");

  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body,
            ExpectedEnvelope("&lt;saveFile /&gt;", "Grüße &amp; &lt;€&gt;&#13;\nline\tend"));
  // ns2 carries the content, escaped the same way and read back whole.
  EXPECT_EQ(ArgumentText(requests[0].body, "ns2"), content);
  EXPECT_EQ(requests[1].body, ExpectedEnvelope("&lt;saveFile /&gt;"));
}

// One canned reply and everything the caller and the user should see. A kConnectionMessage entry
// in messages is replaced by the test with the full message for the server's domain and
// unreadable_status.
struct ReplyCase {
  const char* name;
  CannedReply reply;
  std::string answer;
  std::vector<ShownMessage> messages;
  std::string error_msg;
  int unreadable_status = 0;  // the HTTP status of a reply that is no SOAP answer
};

class ReplyRules : public ConnectorTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyRules, AnswerMessagesAndErrorMsg) {
  const ReplyCase& c = GetParam();
  server_.Reply(c.reply);
  EXPECT_EQ(connector_.SendRequest(server_.url(), "<getFiles />"), c.answer);
  std::vector<ShownMessage> expected = c.messages;
  for (ShownMessage& m : expected) {
    // The port, and so the domain, is only known at run time, so the full message is built here.
    if (m == kConnectionMessage) {
      m = ConnectionFailed(server_.domain(), "the reply is not a SOAP answer (HTTP status " +
                                                 std::to_string(c.unreadable_status) + ")");
    }
  }
  EXPECT_EQ(ui_.messages, expected);
  const CallResult& last = connector_.last;
  // error_msg is compared only for faults; every other kind must expect an empty one.
  EXPECT_EQ(last.kind == CallResult::Kind::kFault ? last.text : "", c.error_msg);
  // Callers add a message of their own only where the transport has not told the user.
  EXPECT_EQ(connector_.LastCallToldUser(), !c.messages.empty());
}

const std::string kResponseOpen = "<m:sendRequestResponse xmlns:m=\"urn:xmladmin-request\">";
const std::string kResponseClose = "</m:sendRequestResponse>";

// reply with its XML declaration replaced by declaration ("": none).
std::string Redeclared(const std::string& declaration, const std::string& reply) {
  // Drops everything up to and including the first ?>, keeping the envelope from its root element
  // on.
  return declaration + reply.substr(reply.find("?>") + 2);
}

// ReturnsJoinedInDocumentOrder: every unprefixed return, nested or not, adds its text and CDATA in
// order, so ab, c, <d> and e give abc<d>e. A prefixed m:return is not read. In BlanksAndLineEnds
// the raw CRLF is normalized to LF while &#13; stays CR. A fault shows even with status 200, but a
// 500 without one is a connection failure. Under windows-1252, 0x81 maps to the control of the
// same value.
INSTANTIATE_TEST_SUITE_P(
    Connector, ReplyRules,
    ::testing::Values(
        ReplyCase{"OneReturn",
                  AnswerReply("<files><f name=\"a\"/></files>"),
                  "<files><f name=\"a\"/></files>",
                  {},
                  ""},
        ReplyCase{"ReturnsJoinedInDocumentOrder",
                  {200, ResponseEnvelope(kResponseOpen + "<return>ab</return><x><return>c" +
                                         "<![CDATA[<d>]]></return></x><return>e</return>" +
                                         kResponseClose)},
                  "abc<d>e",
                  {},
                  ""},
        ReplyCase{
            "PrefixedReturnIsNotAnAnswer",
            {200, ResponseEnvelope(kResponseOpen + "<m:return>hidden</m:return>" + kResponseClose)},
            "",
            {},
            ""},
        ReplyCase{"EmptyReturn",
                  {200, ResponseEnvelope(kResponseOpen + "<return/>" + kResponseClose)},
                  "",
                  {},
                  ""},
        ReplyCase{"BlanksAndLineEndsOfAnAnswerKept",
                  {200, ResponseEnvelope(kResponseOpen + "<return>  a\r\n&#13;\n </return>" +
                                         kResponseClose)},
                  "  a\n\r\n ",
                  {},
                  ""},
        ReplyCase{"BlankOnlyAnswerKept",
                  {200, ResponseEnvelope(kResponseOpen + "<return> </return>" + kResponseClose)},
                  " ",
                  {},
                  ""},
        ReplyCase{"FaultWithStatus500",
                  FaultReply("Access denied for <bob>", 500),
                  "",
                  {{"Access denied for <bob>", kExclamation | kFromServer}},
                  "Access denied for <bob>"},
        ReplyCase{"FaultWithStatus200",
                  FaultReply("No such folder", 200),
                  "",
                  {{"No such folder", kExclamation | kFromServer}},
                  "No such folder"},
        ReplyCase{"FaultWithoutFaultstringShowsAnEmptyBox",
                  {500, ResponseEnvelope("<SOAP-ENV:Fault><faultcode>x</faultcode>"
                                         "</SOAP-ENV:Fault>")},
                  "",
                  {{"", kExclamation | kFromServer}},
                  ""},
        ReplyCase{"NotXml",
                  {200, "Service temporarily unavailable", "text/plain"},
                  "",
                  {kConnectionMessage},
                  "",
                  200},
        ReplyCase{"XmlButNotAnEnvelope",
                  {200, "<return>not soap</return>"},
                  "",
                  {kConnectionMessage},
                  "",
                  200},
        ReplyCase{"EnvelopeOfAnotherNamespace",
                  {200,
                   "<e:Envelope xmlns:e=\"urn:other\"><e:Body><return>x</return></e:Body>"
                   "</e:Envelope>"},
                  "",
                  {kConnectionMessage},
                  "",
                  200},
        ReplyCase{"Status500WithoutFault",
                  {500, ResponseEnvelope(kResponseOpen + "<return>x</return>" + kResponseClose)},
                  "",
                  {kConnectionMessage},
                  "",
                  500},
        ReplyCase{
            "Windows1252Declared",
            {200, Redeclared("<?xml version=\"1.0\" encoding=\"windows-1252\"?>",
                             ResponseEnvelope(kResponseOpen + "<return>caf\xE9 \x80\x81</return>" +
                                              kResponseClose))},
            "caf\xC3\xA9 \xE2\x82\xAC\xC2\x81",
            {},
            ""},
        // ISO-8859-1 is read as Windows-1252, as browsers read it: 0x80 is the euro sign.
        ReplyCase{"Iso88591DeclaredInAnyCase",
                  {200, Redeclared("<?xml version='1.0'\nencoding = 'iso-8859-1' ?>",
                                   ResponseEnvelope(kResponseOpen + "<return>\xE9\x80</return>" +
                                                    kResponseClose))},
                  "\xC3\xA9\xE2\x82\xAC",
                  {},
                  ""},
        ReplyCase{"Latin1FaultDecoded",
                  {500, Redeclared("<?xml version=\"1.0\" encoding=\"LATIN1\"?>",
                                   FaultReply("Acc\xE8s refus\xE9").body)},
                  "",
                  {{"Acc\xC3\xA8s refus\xC3\xA9", kExclamation | kFromServer}},
                  "Acc\xC3\xA8s refus\xC3\xA9"},
        ReplyCase{"Utf8DeclaredStaysUtf8", AnswerReply("caf\xC3\xA9"), "caf\xC3\xA9", {}, ""},
        ReplyCase{"Status404Page",
                  {404, "<html><body>Not found</body></html>", "text/html"},
                  "",
                  {kConnectionMessage},
                  "",
                  404}),
    [](const auto& test) { return std::string(test.param.name); });

// A UTF-16 reply, with its byte order mark, is read as before.
TEST_F(ConnectorTest, Utf16ReplyWithByteOrderMarkIsRead) {
  // Each byte of the text below is one character: \xE9 becomes U+00E9.
  const std::string latin1 =
      Redeclared("", ResponseEnvelope(kResponseOpen + "<return>caf\xE9</return>" + kResponseClose));
  // A little-endian byte order mark, then each byte widened to two. This is valid UTF-16 only
  // because each byte stands for the code point of its own value.
  std::string body = "\xFF\xFE";
  for (const char c : latin1) body += {c, '\0'};
  server_.Reply({200, body, "text/xml; charset=utf-16"});
  EXPECT_EQ(connector_.SendRequest(server_.url(), "<getFiles />"), "caf\xC3\xA9");
  EXPECT_TRUE(ui_.messages.empty());
}

// Any other declared encoding is refused with a message that names it.
TEST_F(ConnectorTest, OtherDeclaredEncodingsAreRefusedByName) {
  const std::string envelope =
      Redeclared("", ResponseEnvelope(kResponseOpen + "<return>x</return>" + kResponseClose));
  // The list of readable encodings that ends every refusal reason.
  const std::string can_read =
      ", which cannot be read (UTF-8, UTF-16, ISO-8859-1 and "
      "windows-1252 can)";
  struct Case {
    std::string declaration, reason;
  };
  // A declared name containing CR LF is not echoed, so the user sees only that an encoding was
  // declared.
  for (const Case& c :
       std::vector<Case>{{"<?xml version=\"1.0\" encoding=\"KOI8-R\"?>",
                          "the reply is in the encoding \"KOI8-R\"" + can_read},
                         {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?>",
                          "the reply is in the encoding \"US-ASCII\"" + can_read},
                         // A name that is none (a line break in it) is not repeated to the user.
                         {"<?xml version=\"1.0\" encoding=\"x\r\nFAKE\"?>",
                          "the reply declares an encoding" + can_read}}) {
    SCOPED_TRACE(c.declaration);
    ui_.messages.clear();
    server_.Reply({200, c.declaration + envelope});
    EXPECT_EQ(connector_.SendRequest(server_.url(), "<getFiles />"), "");
    EXPECT_THAT(ui_.messages, ElementsAre(ConnectionFailed(server_.domain(), c.reason)));
    // A refused encoding counts as told, because the connection message was shown.
    EXPECT_TRUE(connector_.LastCallToldUser());
  }
}

// One call's fault or failure leaves nothing behind for the next: the answer and last reflect only
// the latest call.
TEST_F(ConnectorTest, EachCallEndsOnItsOwn) {
  server_.Reply(FaultReply("first"));
  connector_.SendRequest(server_.url(), "<a/>");
  server_.Reply(FaultReply("second"));
  connector_.SendRequest(server_.url(), "<a/>");
  server_.Reply(AnswerReply("fine"));
  EXPECT_EQ(connector_.SendRequest(server_.url(), "<a/>"), "fine");
  server_.Reply({200, "garbage"});
  EXPECT_EQ(connector_.SendRequest(server_.url(), "<a/>"), "");
  // Garbage after a good answer is no answer, not a fault.
  EXPECT_EQ(connector_.last.kind, CallResult::Kind::kNoAnswer);
  EXPECT_THAT(ui_.messages,
              ElementsAre(ShownMessage{"first", kExclamation | kFromServer},
                          ShownMessage{"second", kExclamation | kFromServer},
                          ConnectionFailed(server_.domain(),
                                           "the reply is not a SOAP answer (HTTP status 200)")));
}

TEST_F(ConnectorTest, ServerDownShowsTheConnectionMessageOncePerRequest) {
  // A domain on which every connection attempt is refused.
  const test_support::RefusedPort refusing;
  const std::string domain = refusing.domain();
  const std::string url = "http://" + domain + "/servlet/XMLSOAPRouter";
  EXPECT_EQ(connector_.SendRequest(url, "<a/>"), "");
  EXPECT_EQ(connector_.SendRequest(url, "<a/>", "content"), "");
  const ShownMessage refused = ConnectionFailed(domain, "Couldn't connect to server");
  // Each call shows its own message; no earlier failure is remembered or suppressed.
  EXPECT_THAT(ui_.messages, ElementsAre(refused, refused));
  EXPECT_EQ(connector_.last.kind, CallResult::Kind::kNoAnswer);
}

TEST_F(ConnectorTest, ResetConnectionIsAConnectionFailure) {
  // The server resets the connection; its reason text is left to FailedAt because it varies.
  RawServer raw([](int s) { ResetConnection(s); });
  EXPECT_EQ(connector_.SendRequest(raw.url(), "<a/>"), "");
  EXPECT_THAT(ui_.messages, ElementsAre(FailedAt(raw.port())));
  // One connection, so the connector did not retry.
  EXPECT_EQ(raw.connections(), 1);
}

TEST_F(ConnectorTest, AnswerCutShortIsAConnectionFailure) {
  const std::string whole = AnswerReply("the whole answer").body;
  RawServer raw([&](int s) {
    // Promises the whole length but sends only half before the callback ends.
    SendAll(s, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                   std::to_string(whole.size()) + "\r\n\r\n" + whole.substr(0, whole.size() / 2));
  });
  EXPECT_EQ(connector_.SendRequest(raw.url(), "<a/>"), "");
  EXPECT_THAT(ui_.messages, ElementsAre(ConnectionFailed("127.0.0.1:" + std::to_string(raw.port()),
                                                         "Transferred a partial file")));
}

TEST_F(ConnectorTest, AnswerWithoutContentLengthEndsAtClose) {
  RawServer raw([](int s) {
    // Without a Content-Length, the body ends when the server closes, as Connection: close
    // announces.
    SendAll(s, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n" +
                   AnswerReply("streamed").body);
  });
  EXPECT_EQ(connector_.SendRequest(raw.url(), "<a/>"), "streamed");
  EXPECT_THAT(ui_.messages, IsEmpty());
}

// A request and content that must be refused, with the exact message the user gets.
struct UnsendableCase {
  const char* name;
  std::string request, content, message;
};

class UnsendableText : public ConnectorTest,
                       public ::testing::WithParamInterface<UnsendableCase> {};

TEST_P(UnsendableText, IsRefusedBeforeAnythingIsSent) {
  const UnsendableCase& c = GetParam();
  server_.Reply(AnswerReply("ok"));
  // Refusal happens before connecting: a reply is queued, but the server records no request.
  EXPECT_EQ(connector_.SendRequest(server_.url(), c.request, c.content), "");
  EXPECT_TRUE(connector_.LastCallToldUser());
  EXPECT_THAT(server_.requests(), IsEmpty());
  EXPECT_THAT(ui_.messages, ElementsAre(ShownMessage{c.message, 48}));
}

// Offsets are 0-based bytes, so in <a n="x\x01"/> the control sits at byte 7. Malformed UTF-8 is
// named by its byte value, characters as U+ with four hex digits. U+FFFF is refused though it is
// well-formed UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Connector, UnsendableText,
    ::testing::Values(
        UnsendableCase{"ControlInRequest", std::string("<a n=\"x\x01\"/>"), "",
                       "The request holds a character that cannot be sent to the server (U+0001 "
                       "at byte 7).\r\nNothing was sent."},
        UnsendableCase{"NulInContent", "<a/>", std::string("ab\0c", 4),
                       "The document holds a character that cannot be sent to the server "
                       "(U+0000 at byte 2).\r\nNothing was sent."},
        UnsendableCase{"MalformedUtf8InContent", "<a/>", "caf\xE9",
                       "The document holds a character that cannot be sent to the server (byte "
                       "0xE9 at byte 3).\r\nNothing was sent."},
        UnsendableCase{"NonCharacterFFFF", "<a/>", "x\xEF\xBF\xBF",
                       "The document holds a character that cannot be sent to the server "
                       "(U+FFFF at byte 1).\r\nNothing was sent."}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ConnectorTest, LargeDocumentsTravelIntactBothWays) {
  std::string content;
  // Builds at least 3 MiB of lines with markup characters, a CR and a two-byte character.
  for (int i = 0; content.size() < (3u << 20); ++i) {
    content += "Zeile " + std::to_string(i) + " <&> \xC3\xA9\r\n";
  }
  server_.Reply(AnswerReply(content));
  // Compared as booleans: a failure would otherwise print megabytes.
  EXPECT_TRUE(connector_.SendRequest(server_.url(), "<saveFile />", content) == content);
  ASSERT_EQ(server_.requests().size(), 1u);
  // The server's parse of the second argument must equal the content too, not only the echoed
  // answer.
  EXPECT_TRUE(ArgumentText(server_.requests()[0].body, "ns2") == content);
}

TEST_F(ConnectorTest, ProgressReportsBytesAndTotalsBothWays) {
  const std::string content(2u << 20, 'Q');
  const CannedReply reply = AnswerReply(std::string(3u << 20, 'A'));
  server_.Reply(reply);
  ASSERT_EQ(connector_.SendRequest(server_.url(), "<saveFile />", content).size(), 3u << 20);
  ASSERT_FALSE(ui_.progress.empty());
  // Progress counts the envelope, not the content, so the recorded Content-Length is the total to
  // send.
  const std::size_t envelope_size = std::stoul(server_.requests().at(0).content_length);
  // Taking each field's maximum over all reports lets the checks ignore how many reports there
  // were.
  std::uint64_t sent = 0, received = 0, send_total = 0, receive_total = 0;
  for (const auto& p : ui_.progress) {
    sent = std::max(sent, p.sent);
    received = std::max(received, p.received);
    send_total = std::max(send_total, p.send_total);
    receive_total = std::max(receive_total, p.receive_total);
  }
  EXPECT_EQ(sent, envelope_size);
  EXPECT_EQ(send_total, envelope_size);
  EXPECT_EQ(received, reply.body.size());
  EXPECT_EQ(receive_total, reply.body.size());
}

TEST_F(ConnectorTest, ProgressReturningFalseCancelsSilently) {
  server_.Reply(AnswerReply("saved"));
  const std::string content(16u << 20, 'B');
  // Returning false from the very first report cancels the call.
  ui_.on_progress = [](const std::vector<TransferProgress>&) { return false; };
  EXPECT_EQ(connector_.SendRequest(server_.url(), "<saveFile name=\"cancelled\" />", content), "");
  EXPECT_THAT(ui_.messages, IsEmpty());
  EXPECT_TRUE(connector_.LastCallToldUser());  // the user cancelled: nothing more to say

  // The next call goes through; the server never saw the cancelled request whole.
  ui_.on_progress = nullptr;
  EXPECT_EQ(connector_.SendRequest(server_.url(), "<saveFile name=\"next\" />", "x"), "saved");
  const auto requests = server_.requests();
  // Only the second request reached the server whole, so the recorded list has just one.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(ArgumentText(requests[0].body, "ns1"), "<saveFile name=\"next\" />");
}

TEST_F(ConnectorTest, CancelWhileReceivingDropsTheAnswer) {
  server_.Reply(AnswerReply(std::string(4u << 20, 'C')));
  // Lets the call go on while nothing has been received and cancels at the first report with
  // received bytes.
  ui_.on_progress = [](const std::vector<TransferProgress>& calls) {
    return calls.back().received == 0;
  };
  EXPECT_EQ(connector_.SendRequest(server_.url(), "<getContent />"), "");
  EXPECT_THAT(ui_.messages, IsEmpty());
  // The last report shows bytes received, proving the cancel came while receiving.
  EXPECT_GT(ui_.progress.back().received, 0u);
}

}  // namespace
}  // namespace norvane::testing
