// What a request may cost: bodies that cannot be a call are refused as they arrive, before any
// tree is built, and a document reply is produced piece by piece.
#include <gtest/gtest.h>

#include "server/document_reply.h"
#include "server/document_store.h"
#include "server/scratch_server.h"
#include "server/soap_envelope.h"
#include "soap_test_client.h"

namespace tavrel {
namespace {

using testing::SoapCaller;

std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// A well-formed call with extra inside its Body.
std::string EnvelopeWith(const std::string& inside_body, const std::string& before = "") {
  return before + "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>" +
         inside_body +
         "<m:sendRequest xmlns:m=\"urn:xmladmin-request\"><ns1>&lt;getFiles dir=\"/\" "
         "username=\"tester\" password=\"secret\"/&gt;</ns1></m:sendRequest></e:Body>"
         "</e:Envelope>";
}

TEST(RequestLimitsTest, BodiesThatCannotBeACallAreRefused) {
  ScratchServer server;
  SoapCaller caller(server);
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
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.what);
    const auto reply = testing::PostEnvelope(caller.client(), bad.body);
    EXPECT_EQ(reply.status, 500);
    EXPECT_NE(reply.body.find("<faultcode>SOAP-ENV:Client</faultcode>"), std::string::npos);
    EXPECT_NE(reply.fault.find(bad.fault), std::string::npos) << reply.fault;
  }
  // Text and CDATA content of any size is fine.
  const std::string big(300000, '<');
  EXPECT_EQ(caller.SaveFile("/", "big.rtf", 100, big).answer, "OK");
  EXPECT_EQ(caller.GetContent("/", "big.rtf").answer, big);
}

TEST(RequestLimitsTest, DocumentReplyIsProducedPieceByPiece) {
  ScratchServer server;
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "a<&>\r\n\x01\"";
  DocumentStore store(server.store());
  store.Store("/", "doc.rtf", 100, text);

  DocumentReply reply(store.Fetch("/", "doc.rtf"));
  std::string joined;
  std::size_t pieces = 0;
  for (std::string_view piece = reply.Next(); !piece.empty(); piece = reply.Next()) {
    joined += piece;
    ++pieces;
    EXPECT_LE(piece.size(), std::size_t{6 * 64 * 1024});  // no piece holds the whole document
  }
  EXPECT_EQ(joined, BuildSoapReply(text));
  EXPECT_EQ(reply.size(), joined.size());
  EXPECT_GT(pieces, 4u);
}

}  // namespace
}  // namespace tavrel
