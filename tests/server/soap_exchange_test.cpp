// The HTTP and SOAP side of the server: exact reply bytes, envelope variants, refusals.
#include <gtest/gtest.h>

#include "harness/scratch_server.h"
#include "soap_test_client.h"

namespace tavrel {
namespace {

using testing::Envelope;
using testing::PostEnvelope;
using testing::SoapCaller;

// The exact bytes the server writes before the answer of a sendRequestResponse; tests compare
// whole bodies as kReplyHead + escaped answer + kReplyTail, so any change to prefixes, namespace
// order or quoting fails them.
constexpr char kReplyHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:xsi=\"http://www.w3.org/1999/XMLSchema-instance\""
    " xmlns:xsd=\"http://www.w3.org/1999/XMLSchema\"><SOAP-ENV:Body>"
    "<ns1:sendRequestResponse xmlns:ns1=\"urn:xmladmin-request\""
    " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
    "<return xsi:type=\"xsd:string\">";
constexpr char kReplyTail[] =
    "</return></ns1:sendRequestResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";

// The envelope as the client's serializer writes it, request text escaped by hand.
std::string ClientEnvelope(const std::string& escaped_request) {
  // Unlike the client helper Envelope(), the request text goes in verbatim, so each test sets the
  // escaping level itself: for example, "&lt;getFiles ... /&gt;" reads as "<getFiles ... />" once
  // the envelope is parsed.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"
         "<SOAP-ENV:Envelope SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\""
         " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
         " xmlns:xsi=\"http://www.w3.org/1999/XMLSchema-instance\""
         " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
         " xmlns:xsd=\"http://www.w3.org/1999/XMLSchema\"><SOAP-ENV:Body>"
         "<method:sendRequest xmlns:method=\"urn:xmladmin-request\">"
         "<ns1 xsi:type=\"xsd:string\">" +
         escaped_request + "</ns1></method:sendRequest></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Each test gets a fresh server whose user password holds &, < and a double quote, so every login
// checks escaping at both the envelope level and the request-attribute level.
class SoapExchangeTest : public ::testing::Test {
 protected:
  ScratchServer server_{{.user = "anna", .password = "pw&<\"1"}};
  SoapCaller caller_{server_};
};

TEST_F(SoapExchangeTest, ListingReplyBytes) {
  std::filesystem::create_directory(server_.store() / "Reports");
  ASSERT_EQ(caller_.SaveFile("/", "a&b <1>.rtf", 100, "<Document/>").answer, "OK");

  // The password is escaped twice. Envelope parsing turns &amp;amp;&amp;lt;&amp;quot; into
  // &amp;&lt;&quot; inside the request attribute, and the request parser then turns that into the
  // literal &<".
  const std::string request =
      "&lt;getFiles dir=\"/\" username=\"anna\" password=\"pw&amp;amp;&amp;lt;&amp;quot;1\" "
      "sid=\"\" vid=\"2.0\" vtype=\"Standard\" dtype=\"100\"  /&gt;";
  const auto reply = PostEnvelope(caller_.client(), ClientEnvelope(request));

  EXPECT_EQ(reply.status, 200);
  // The document name is escaped twice in the body. The listing first writes it as an attribute
  // (a&amp;b &lt;1&gt;.rtf), and then the whole listing is escaped again as the text of return,
  // which gives &amp;amp; and &amp;lt;. Here the folder is listed before the document.
  EXPECT_EQ(reply.body, std::string(kReplyHead) +
                            "&lt;files&gt;"
                            "&lt;file name=\"Reports\" type=\"1\" access=\"7\"/&gt;"
                            "&lt;file name=\"a&amp;amp;b &amp;lt;1&amp;gt;.rtf\" type=\"100\" "
                            "access=\"7\"/&gt;"
                            "&lt;/files&gt;" +
                            kReplyTail);
  // The answer is the return text after pugixml has decoded it once: the listing XML with its
  // single level of attribute escaping.
  EXPECT_EQ(reply.answer,
            "<files><file name=\"Reports\" type=\"1\" access=\"7\"/>"
            "<file name=\"a&amp;b &lt;1&gt;.rtf\" type=\"100\" access=\"7\"/></files>");
}

TEST_F(SoapExchangeTest, FaultReplyBytes) {
  const std::string request =
      "&lt;getFiles dir=\"/\" username=\"anna\" password=\"wrong\" sid=\"\" vid=\"2.0\" "
      "vtype=\"Standard\" dtype=\"0\"  /&gt;";
  const auto reply = PostEnvelope(caller_.client(), ClientEnvelope(request));

  // A wrong password is a Server fault with HTTP 500, not a Client fault, and the envelope
  // declares only the SOAP-ENV namespace.
  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(reply.body,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
            "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
            "<faultstring>Invalid user name or password</faultstring>"
            "</SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

TEST_F(SoapExchangeTest, ReplyIsXmlTypedAndAcceptsAnyEnvelopePrefixes) {
  // The ns1 text is split between a CDATA section and ordinary escaped text. Joined, it reads
  // <getFiles ... password="pw&amp;&lt;&quot;1" dtype="0"/>, which the request parser decodes to
  // the real password. The method element uses a default namespace, with no prefix.
  const std::string body =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
      "<sendRequest xmlns=\"urn:xmladmin-request\"><ns1><![CDATA[<getFiles dir=\"/\" "
      "username=\"anna\" password=\"pw&amp;&lt;]]>&amp;quot;1\" dtype=\"0\"/&gt;</ns1>"
      "</sendRequest>"
      "</s:Body></s:Envelope>";
  // This SOAPAction is unquoted, while PostEnvelope sends it in quotes; the server accepts both.
  const httplib::Headers headers = {{"SOAPAction", "urn:xmladmin-request#sendRequest"}};
  const auto result = caller_.client().Post("/servlet/XMLSOAPRouter", headers, body, "text/xml");

  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->get_header_value("Content-Type"), "text/xml; charset=utf-8");
  EXPECT_EQ(result->body, std::string(kReplyHead) + "&lt;files&gt;&lt;/files&gt;" + kReplyTail);
}

// Tab, CR, the control bytes 0x01 and 0x1f, markup characters, a literal "]]>" and non-ASCII bytes
// must come back through getContent and must also lie on disk byte for byte.
TEST_F(SoapExchangeTest, DocumentTextSurvivesEveryCharacter) {
  // Carriage returns, control characters, markup characters and non-ASCII text all come back.
  std::string text = "<?xml version=\"1.0\"?>\r\n<Document>a\tb\r\nc&d<e>\"f' \x01\x1f";
  text += "\xC3\xA9\xE2\x82\xAC ]]> &amp; </Document>";
  ASSERT_EQ(caller_.SaveFile("/", "all.rtf", 100, text).answer, "OK");

  EXPECT_EQ(caller_.GetContent("/", "all.rtf").answer, text);
  std::ifstream stored(server_.store() / "all.rtf", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), text);
}

TEST_F(SoapExchangeTest, RawCarriageReturnsInTheEnvelopeAreKept) {
  const std::string request =
      "&lt;saveFile dir=\"/\" name=\"x.rtf\" type=\"100\" "
      "username=\"anna\" password=\"pw&amp;amp;&amp;lt;&amp;quot;1\" /&gt;";
  std::string body = ClientEnvelope(request);
  // The raw CR LF pairs go into the envelope as they are, not as &#13;. Ordinary XML line-end
  // handling would turn each pair into LF, but the test requires the server to return the bytes as
  // sent. The ns2 element is inserted after the ns1 that ClientEnvelope wrote.
  body.insert(body.find("</method:sendRequest>"), "<ns2>line 1\r\nline 2\r\n</ns2>");
  ASSERT_EQ(PostEnvelope(caller_.client(), body).answer, "OK");

  EXPECT_EQ(caller_.GetContent("/", "x.rtf").answer, "line 1\r\nline 2\r\n");
}

TEST_F(SoapExchangeTest, ReferencesAreDecodedOnceAtEachLevel) {
  // In the document text: the predefined entities and character references decode, anything
  // incomplete stays as written.
  const std::string request =
      "&lt;saveFile dir=\"/\" name=\"&amp;#x41;b&amp;amp;c.rtf\" type=\"1&amp;#48;0\" "
      "username=\"anna\" password=\"pw&amp;amp;&amp;lt;&amp;quot;1\" /&gt;";
  std::string body = ClientEnvelope(request);
  // The ns2 text is decoded once. The predefined entities and the decimal and hex references
  // decode. &amp;amp; becomes &amp; and no more. &bogus;, &#;, &#x;, &#12a;, &#X41; with an
  // uppercase X, and a trailing &amp with no semicolon all stay as written.
  body.insert(body.find("</method:sendRequest>"),
              "<ns2>&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#xe9;&#128512;"
              "&bogus; &#; &#x; &#12a; &amp;amp; &#X41; &amp</ns2>");
  ASSERT_EQ(PostEnvelope(caller_.client(), body).answer, "OK");

  EXPECT_EQ(caller_.GetContent("/", "Ab&c.rtf").answer,
            "<>&\"'AB\xC3\xA9\xF0\x9F\x98\x80&bogus; &#; &#x; &#12a; &amp; &#X41; &amp");
  EXPECT_EQ(caller_.GetFiles("/").answer,
            "<files><file name=\"Ab&amp;c.rtf\" type=\"100\" access=\"7\"/></files>");
}

// One malformed call: a label for SCOPED_TRACE, the SOAPAction (empty means the header is left
// out), the raw body, and a substring the reply must contain.
struct BadCall {
  const char* what;
  std::string soap_action;
  std::string body;
  const char* fault;
};

TEST_F(SoapExchangeTest, MalformedCallsAreClientFaults) {
  // RequestElement escapes the password as an attribute, and Envelope escapes the whole element
  // again as ns1 text. The good cases thus reach the server correctly encoded, and only the named
  // defect differs.
  const std::string good_request = testing::RequestElement(
      "getFiles", {{"dir", "/"}, {"username", "anna"}, {"password", "pw&<\"1"}});
  const BadCall cases[] = {
      {"no SOAPAction", "", Envelope(good_request), "SOAPAction"},
      {"other SOAPAction", "urn:other#sendRequest", Envelope(good_request), "SOAPAction"},
      {"not XML", "urn:xmladmin-request#sendRequest", "<Envelope", "not well-formed"},
      {"SOAP 1.2 envelope", "urn:xmladmin-request#sendRequest",
       "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body/></e:Envelope>",
       "Envelope"},
      {"other method", "urn:xmladmin-request#sendRequest",
       "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>"
       "<m:getFiles xmlns:m=\"urn:xmladmin-request\"><ns1>x</ns1></m:getFiles></e:Body>"
       "</e:Envelope>",
       "Unknown method"},
      {"no ns1", "urn:xmladmin-request#sendRequest",
       "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>"
       "<m:sendRequest xmlns:m=\"urn:xmladmin-request\"><ns2>x</ns2></m:sendRequest></e:Body>"
       "</e:Envelope>",
       "ns1"},
      {"request not XML", "urn:xmladmin-request#sendRequest",
       Envelope("<getFiles dir=\"/\" name=\"a\"b\" />"), "Malformed request"},
      {"two request elements", "urn:xmladmin-request#sendRequest",
       Envelope(good_request + good_request), "exactly one element"},
  };
  for (const BadCall& bad : cases) {
    SCOPED_TRACE(bad.what);
    httplib::Headers headers;
    if (!bad.soap_action.empty()) headers.emplace("SOAPAction", bad.soap_action);
    const auto result =
        caller_.client().Post("/servlet/XMLSOAPRouter", headers, bad.body, "text/xml");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 500);
    // Every case must be a Client fault, unlike the Server fault for a bad login. The expected
    // substring may appear anywhere in the body, which is printed on failure.
    EXPECT_NE(result->body.find("<faultcode>SOAP-ENV:Client</faultcode>"), std::string::npos);
    EXPECT_NE(result->body.find(bad.fault), std::string::npos) << result->body;
  }
}

TEST_F(SoapExchangeTest, OnlyPostOnTheRouterPathIsServed) {
  const auto get = caller_.client().Get("/servlet/XMLSOAPRouter");
  ASSERT_TRUE(get);
  // A GET to the router path gets 405 with an Allow header naming POST only; any other path gets
  // 404 even for POST.
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(get->get_header_value("Allow"), "POST");
  const auto elsewhere = caller_.client().Post("/servlet/Other", "x", "text/xml");
  ASSERT_TRUE(elsewhere);
  EXPECT_EQ(elsewhere->status, 404);
}

TEST(RequestSizeTest, BodiesOverTheLimitAreRefusedUnread) {
  // The limit is 64 KiB. A 60 KiB document plus its envelope fits under it, while the second body
  // carries 64 KiB of content plus the envelope and goes over.
  ScratchServer server({.max_request_bytes = 64 * 1024});
  SoapCaller caller(server);
  EXPECT_EQ(caller.SaveFile("/", "small.rtf", 100, std::string(60 * 1024, 's')).answer, "OK");

  const std::string body =
      Envelope(testing::RequestElement("saveFile", {{"dir", "/"},
                                                    {"name", "big.rtf"},
                                                    {"type", "100"},
                                                    {"username", server.user()},
                                                    {"password", server.password()}}),
               std::string(64 * 1024, 'b'));
  const httplib::Headers headers = {{"SOAPAction", "urn:xmladmin-request#sendRequest"}};
  const auto sized = caller.client().Post("/servlet/XMLSOAPRouter", headers, body, "text/xml");
  ASSERT_TRUE(sized);
  EXPECT_EQ(sized->status, 413);
  // Without a Content-Length the limit holds as well.
  const auto chunked = caller.client().Post(
      "/servlet/XMLSOAPRouter", headers,
      [&](std::size_t offset, httplib::DataSink& sink) {
        // A content provider with no length makes httplib send the body chunked. Each call writes
        // at most 4096 bytes from offset, and done() is signalled on the piece that reaches the
        // end. For a body of 70000 bytes, the call at offset 69632 writes 368 bytes and finishes.
        sink.write(body.data() + offset, std::min<std::size_t>(4096, body.size() - offset));
        if (offset + 4096 >= body.size()) sink.done();
        return true;
      },
      "text/xml");
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->status, 413);
  // Neither refused request may create the document.
  EXPECT_FALSE(std::filesystem::exists(server.store() / "big.rtf"));
}

}  // namespace
}  // namespace tavrel
