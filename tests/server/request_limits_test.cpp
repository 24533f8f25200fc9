// What a request may cost: bodies that cannot be a call are refused as they arrive, before any
// tree is built, and a document reply is produced piece by piece.
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "harness/scratch_server.h"
#include "raw_connection.h"
#include "server/document_reply.h"
#include "server/document_store.h"
#include "server/soap_envelope.h"
#include "soap_test_client.h"

namespace tavrel {
namespace {

using testing::SoapCaller;

// Concatenates times copies of text; zero or a negative count gives an empty string.
std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// A well-formed call with extra inside its Body.
std::string EnvelopeWith(const std::string& inside_body, const std::string& before = "") {
  // before goes ahead of the root element, where only a prolog such as a document type can stand.
  // inside_body goes ahead of the getFiles request inside the Body, so an empty one gives a plain
  // call that lists the root.
  return before + "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>" +
         inside_body +
         "<m:sendRequest xmlns:m=\"urn:xmladmin-request\"><ns1>&lt;getFiles dir=\"/\" "
         "username=\"tester\" password=\"secret\"/&gt;</ns1></m:sendRequest></e:Body>"
         "</e:Envelope>";
}

TEST(RequestLimitsTest, BodiesThatCannotBeACallAreRefused) {
  ScratchServer server;
  SoapCaller caller(server);
  // The envelope with nothing extra is answered normally, so each fault below comes from the extra
  // content alone.
  ASSERT_EQ(testing::PostEnvelope(caller.client(), EnvelopeWith("")).answer, "<files></files>");

  const struct {
    const char* what;
    std::string body;
    const char* fault;
  } cases[] = {
      {"many elements", EnvelopeWith(Repeat("<a/>", 20000)), "more than 256 elements"},
      {"many comments", EnvelopeWith(Repeat("x<!---->", 20000)), "more than 256 elements"},
      {"many CDATA sections", EnvelopeWith("<x>" + Repeat("<![CDATA[x]]>", 20000) + "</x>"),
       "more than 256 elements"},
      {"deep nesting", EnvelopeWith(Repeat("<a>", 100) + Repeat("</a>", 100)),
       "elements nested deeper than 16"},
      {"many attributes", EnvelopeWith("<a" + Repeat(" b=\"1\"", 100) + "/>"),
       "more than 32 attributes on one element"},
      {"a huge tag", EnvelopeWith("<a b=\"" + std::string(100000, 'x') + "\"/>"),
       "a tag, comment or instruction longer than 65536 bytes"},
      {"a document type", EnvelopeWith("", "<!DOCTYPE e:Envelope [<!ENTITY a \"b\">]>"),
       "document type declarations are not allowed"},
      {"a long request element",
       testing::Envelope("<getFiles dir=\"/\" username=\"tester\" password=\"secret\" x=\"" +
                         std::string(1100000, 'x') + "\"/>"),
       "Malformed request: longer than 1024 KiB"},
  };
  // Each body is refused as a client fault with status 500, and the fault text only has to contain
  // the expected phrase. Comments and CDATA sections count against the same 256-element allowance
  // as elements. The last case carries a 1100000-byte attribute, more than 1024 KiB, which is
  // 1048576 bytes.
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.what);
    const auto reply = testing::PostEnvelope(caller.client(), bad.body);
    EXPECT_EQ(reply.status, 500);
    EXPECT_NE(reply.body.find("<faultcode>SOAP-ENV:Client</faultcode>"), std::string::npos);
    EXPECT_NE(reply.fault.find(bad.fault), std::string::npos) << reply.fault;
  }
  // Text and CDATA content of any size is fine.
  const std::string big(300000, '<');
  // 300000 '<' characters are text content, not markup, so they pass the limits that refused the
  // bodies above and come back byte for byte.
  EXPECT_EQ(caller.SaveFile("/", "big.rtf", 100, big).answer, "OK");
  EXPECT_EQ(caller.GetContent("/", "big.rtf").answer, big);
}

TEST(RequestLimitsTest, DocumentReplyIsProducedPieceByPiece) {
  ScratchServer server;
  std::string text;
  // Each round adds 8 bytes: markup characters, a line end and a control character. 40000 rounds
  // give 320000 bytes that the reply has to encode.
  for (int i = 0; i < 40000; ++i) text += "a<&>\r\n\x01\"";
  DocumentStore store(server.store());
  // The store is opened directly on the server's folder, without SOAP, to get a document for
  // DocumentReply.
  store.Store("/", "doc.rtf", 100, text);

  DocumentReply reply(store.Fetch("/", "doc.rtf"));
  std::string joined;
  std::size_t pieces = 0;
  // Next() is called until it returns an empty piece, which ends the reply. No piece may exceed 6
  // * 64 * 1024 = 393216 bytes.
  for (std::string_view piece = reply.Next(); !piece.empty(); piece = reply.Next()) {
    joined += piece;
    ++pieces;
    EXPECT_LE(piece.size(), std::size_t{6 * 64 * 1024});  // no piece holds the whole document
  }
  // The joined pieces must equal the reply built in one go, and size() must report that same
  // total. More than 4 pieces shows the reply really was split.
  EXPECT_EQ(joined, BuildSoapReply(text));
  EXPECT_EQ(reply.size(), joined.size());
  EXPECT_GT(pieces, 4u);
}

// More large calls than the server carries out at once: the bodies it stops reading meanwhile
// are read on later, and every call is answered.
TEST(RequestLimitsTest, ACrowdOfLargeCallsIsAnsweredInFull) {
  ScratchServer server;
  // 20 saves of 300 KiB each, 6000 KiB in all, are sent at once from their own threads.
  constexpr int kCalls = 20;
  std::vector<std::future<std::string>> saves;
  saves.reserve(kCalls);
  for (int i = 0; i < kCalls; ++i) {
    // Each document is filled with its own letter, from 'a' for the first to 't' for the
    // twentieth. A body stored under the wrong name would therefore show in the reads below.
    saves.push_back(std::async(std::launch::async, [&server, i] {
      SoapCaller caller(server);
      // Calls that wait while others are carried out get a 60 s read timeout, so the wait is not
      // taken as a failure.
      caller.client().set_read_timeout(std::chrono::seconds(60));
      return caller
          .SaveFile("/", "doc" + std::to_string(i) + ".rtf", 100,
                    std::string(300 * 1024, static_cast<char>('a' + i)))
          .answer;
    }));
  }
  // Waits on every save in turn; each must answer OK.
  for (auto& save : saves) EXPECT_EQ(save.get(), "OK");
  SoapCaller caller(server);
  for (int i = 0; i < kCalls; ++i) {
    EXPECT_EQ(caller.GetContent("/", "doc" + std::to_string(i) + ".rtf").answer,
              std::string(300 * 1024, static_cast<char>('a' + i)));
  }
}

// Framing the server cannot be sure of is refused and the connection closed, so that bytes
// meant as a body never get read as the next request.
TEST(RequestLimitsTest, UnsureFramingIsRefusedAndClosed) {
  ScratchServer server;
  SoapCaller caller(server);
  const std::string call = testing::Envelope(testing::RequestElement(
      "getFiles", {{"dir", "/"}, {"username", server.user()}, {"password", server.password()}}));
  const std::string head =
      "POST /servlet/XMLSOAPRouter HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "SOAPAction: urn:xmladmin-request#sendRequest\r\n";
  char size[16];
  // Chunk sizes are hexadecimal. The body is a single chunk holding the whole call, followed by
  // the zero-size last chunk.
  std::snprintf(size, sizeof size, "%zx", call.size());
  const std::string chunked_body = std::string(size) + "\r\n" + call + "\r\n0\r\n\r\n";
  // Sent after each body: must never be answered.
  const std::string smuggled = "GET /servlet/XMLSOAPRouter HTTP/1.1\r\nHost: x\r\n\r\n";
  // Both refusals close the connection and state their exact length: 48 and 37 bytes of text, each
  // counting its final line feed.
  const std::string not_implemented =
      "HTTP/1.1 501 Not Implemented\r\nContent-Type: text/plain; charset=utf-8\r\n"
      "Connection: close\r\nContent-Length: 48\r\n\r\n"
      "Only the chunked transfer coding is implemented\n";
  const std::string folded =
      "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n"
      "Connection: close\r\nContent-Length: 37\r\n\r\n"
      "Folded header lines are not accepted\n";
  const struct {
    const char* what;
    std::string fields;
    // Refers to one of the two replies above, which outlive the table.
    const std::string& reply;
  } cases[] = {
      {"unknown coding", "Transfer-Encoding: xchunked\r\n", not_implemented},
      {"chunked, then identity", "Transfer-Encoding: chunked, identity\r\n", not_implemented},
      {"gzip, then chunked", "Transfer-Encoding: gzip, chunked\r\n", not_implemented},
      {"two fields", "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", not_implemented},
      {"chunked twice", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n",
       not_implemented},
      {"identity", "Transfer-Encoding: identity\r\n", not_implemented},
      {"folded coding", "Transfer-Encoding:\r\n chunked\r\n", folded},
      {"folded other field", "Transfer-Encoding: chunked\r\nX-Note: one\r\n\ttwo\r\n", folded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::RawConnection connection(server.port());
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.Send(head + c.fields + "\r\n" + chunked_body + smuggled));
    // The read must match the refusal exactly. A second response to the smuggled GET, appended
    // after it, would fail the comparison.
    EXPECT_EQ(connection.ReadUntilClosed(std::chrono::seconds(5)), c.reply);
  }
  // Exactly "chunked", in any letter case, is read as such and the connection stays usable.
  testing::RawConnection connection(server.port());
  ASSERT_TRUE(
      connection.Send(head + "Transfer-Encoding:  ChUnKeD \r\n\r\n" + chunked_body + smuggled));
  // The read ends on close or after 2 s, whichever comes first, and must hold both responses.
  const std::string replies = connection.ReadUntilClosed(std::chrono::seconds(2));
  EXPECT_EQ(replies.find("HTTP/1.1 200 OK\r\n"), 0u) << replies;
  EXPECT_NE(replies.find("&lt;files&gt;&lt;/files&gt;"), std::string::npos);
  // The smuggled GET is read as a second request after the chunked body and answered 405. This
  // shows the body's framing ended exactly where it should.
  EXPECT_NE(replies.find("HTTP/1.1 405 Method Not Allowed\r\n"), std::string::npos);
}

}  // namespace
}  // namespace tavrel
