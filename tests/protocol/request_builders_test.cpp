/*
 * Checks the request builders against a ScriptedServer on 127.0.0.1. Each Send call must post one
 * SOAP envelope to /servlet/XMLSOAPRouter whose ns1 argument carries the escaped request element,
 * and must hand back the server's answer text. BuilderTest points connection_ at its own server,
 * with blanks around the domain, and primes an answer of "done", so every test starts with a reply
 * ready. Tests that need another server replace the domain text. Each check reads the request back
 * from the server's record after the call returns; the fault, empty and unreadable cases pin down
 * what happens to the shared listing, the messages and the folder chain count.
 */
#include "protocol/request_builders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "dialog/context.h"
#include "protocol/connector.h"
#include "protocol_test_env.h"
#include "test_servers.h"

namespace norvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class BuilderTest : public ProtocolTest {
 protected:
  void SetUp() override {
    ProtocolTest::SetUp();
    // The blanks around the domain make every call in these tests go through the trimming of the
    // domain text; a test that replaces the text loses them.
    connection_.domain = "  " + server_.domain() + "\t";  // the endpoint trims the domain text
    // A canned reply stays in force for every later request until Reply is called again, so tests
    // that send several requests get "done" each time.
    server_.Reply(AnswerReply("done"));
  }
  // Adds a failure unless exactly one request arrived; with none it returns an empty
  // RecordedRequest, so the caller's comparison fails on the body instead of indexing an empty
  // vector.
  RecordedRequest OnlyRequest() {
    const auto requests = server_.requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? RecordedRequest{} : requests[0];
  }
  ScriptedServer server_;
};

TEST_F(BuilderTest, EachBuilderPostsItsExactElement) {
  struct Case {
    std::function<std::string()> send;
    // The request element as it must appear inside the ns1 argument, already escaped once; the two
    // blanks before "/&gt;" in the getFiles and createFolder rows are part of what is compared.
    std::string ns1;
  };
  const std::vector<Case> cases = {
      {[this] { return SendGetFiles("/docs", "ann", "pw", 300); },
       "&lt;getFiles dir=\"/docs\" username=\"ann\" password=\"pw\" sid=\"\" vid=\"2.0\" "
       "vtype=\"Standard\" dtype=\"300\"  /&gt;"},
      {[this] { return SendDelete("/docs", "old", 1, "ann", "pw"); },
       "&lt;delete dir=\"/docs\" name=\"old\" type=\"1\" username=\"ann\" password=\"pw\" "
       "sid=\"\" version=\"2.0\" vtype=\"Standard\" /&gt;"},
      {[this] { return SendCreateFolder("/", "new", 1, "ann", ""); },
       "&lt;createFolder dir=\"/\" name=\"new\" type=\"1\" username=\"ann\" password=\"\" "
       "sid=\"\" version=\"2.0\" vtype=\"Standard\"  /&gt;"},
      {[this] { return SendGetContent("/docs/2005", "a.doc", 2, "", "pw"); },
       "&lt;getContent dir=\"/docs/2005\" name=\"a.doc\" type=\"2\" username=\"\" "
       "password=\"pw\" sid=\"635\" version=\"2.0\" vtype=\"Standard\" /&gt;"},
      {[this] { return SendSaveFile("/", "b.xls", -200, "ann", "pw", ""); },
       "&lt;saveFile dir=\"/\" name=\"b.xls\" type=\"-200\" username=\"ann\" password=\"pw\" "
       "sid=\"\" version=\"2.0\" vtype=\"Standard\" /&gt;"},
  };
  for (const Case& c : cases) {
    // A new server per case keeps its request list to that one case, and connection_ is pointed at
    // it without the blanks.
    ScriptedServer fresh;
    fresh.Reply(AnswerReply("<files/>"));
    connection_.domain = fresh.domain();
    EXPECT_EQ(c.send(), "<files/>");
    const auto requests = fresh.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/servlet/XMLSOAPRouter");
    // The header value includes its own double quotes.
    EXPECT_EQ(requests[0].soap_action, "\"urn:xmladmin-request#sendRequest\"");
    EXPECT_EQ(requests[0].body, ExpectedEnvelope(c.ns1));
  }
  // None of the five successful calls may show a message.
  EXPECT_THAT(ui_.messages, IsEmpty());
}

TEST_F(BuilderTest, SaveFileSendsTheDocumentAsSecondArgument) {
  // The document travels as the envelope's second argument and is escaped like the request, so
  // "<ppt>QUJD</ppt>" arrives as "&lt;ppt&gt;QUJD&lt;/ppt&gt;".
  EXPECT_EQ(SendSaveFile("/", "c.ppt", 300, "ann", "pw", "<ppt>QUJD</ppt>"), "done");
  EXPECT_EQ(OnlyRequest().body,
            ExpectedEnvelope("&lt;saveFile dir=\"/\" name=\"c.ppt\" type=\"300\" username=\"ann\" "
                             "password=\"pw\" sid=\"\" version=\"2.0\" vtype=\"Standard\" /&gt;",
                             "&lt;ppt&gt;QUJD&lt;/ppt&gt;"));
}

TEST_F(BuilderTest, ListingWithoutDocumentTypeSendsDtypeZero) {
  // A document type of 0 is still sent as dtype="0", followed by the same two blanks as any other
  // dtype.
  SendGetFiles("/", "u", "p", 0);
  EXPECT_THAT(OnlyRequest().body, ::testing::HasSubstr("dtype=\"0\"  /&gt;"));
}

TEST_F(BuilderTest, ValuesAreEscapedSoTheServerReadsThemBack) {
  const std::string name = "a\"b<c>&d\te\nf\rg 'h' é";
  const std::string password = "p&\"<>\r\n\t";
  // Attribute escaping traced on the name: '"' becomes &quot;, '<' &lt;, '>' &gt;, '&' &amp;, tab
  // &#9;, line feed &#10; and carriage return &#13;, while blanks, apostrophes and é pass
  // unchanged.
  EXPECT_EQ(DeleteRequest({"/x&y", name, 100}, As("u\"", password)),
            "<delete dir=\"/x&amp;y\" name=\"a&quot;b&lt;c&gt;&amp;d&#9;e&#10;f&#13;g 'h' é\" "
            "type=\"100\" username=\"u&quot;\" password=\"p&amp;&quot;&lt;&gt;&#13;&#10;&#9;\" "
            "sid=\"\" version=\"2.0\" vtype=\"Standard\" />");

  SendDelete("/x&y", name, 100, "u\"", password);
  // The server reads the envelope, then the request element inside it.
  pugi::xml_document envelope, request;
  const std::string body = OnlyRequest().body;
  ASSERT_TRUE(envelope.load_buffer(body.data(), body.size()));
  // Three first_child steps go from the envelope down to the element holding ns1; its text is the
  // request element with the envelope's layer of escaping undone.
  const std::string ns1 =
      envelope.first_child().first_child().first_child().child("ns1").text().get();
  // Parsing that text again undoes the attribute escaping, so each value read back must equal what
  // was passed in.
  ASSERT_TRUE(request.load_buffer(ns1.data(), ns1.size()));
  const pugi::xml_node del = request.child("delete");
  EXPECT_EQ(std::string(del.attribute("dir").value()), "/x&y");
  EXPECT_EQ(std::string(del.attribute("name").value()), name);
  EXPECT_EQ(std::string(del.attribute("username").value()), "u\"");
  EXPECT_EQ(std::string(del.attribute("password").value()), password);
}

TEST_F(BuilderTest, AFaultIsTheServersTextAndTheNextCallGoesOn) {
  server_.Reply(FaultReply("Bad password"));
  // The lower-level call, given a Connector and the credentials, reports a fault as its own kind
  // with the server's faultstring as text.
  const CallResult refused = norvane::SendGetContent(Connector(), As("u", "p"), {"/", "a", 2});
  EXPECT_EQ(refused.kind, CallResult::Kind::kFault);
  EXPECT_EQ(refused.text, "Bad password");
  server_.Reply(FaultReply("Bad password"));
  // The string wrapper turns a fault into an empty answer, and the following call still reaches
  // the server.
  EXPECT_EQ(SendGetContent("/", "a", 2, "u", "p"), "");
  server_.Reply(AnswerReply("ok"));
  EXPECT_EQ(SendCreateFolder("/", "n", 1, "u", "p"), "ok");
  // The transport told the user; the builder added nothing and kept the folder chain.
  EXPECT_THAT(ui_.messages, ElementsAre(ShownMessage{"Bad password", kExclamation | kFromServer}));
  // Exactly one message is shown across both faulted calls, and a fault never clears the folder
  // chain.
  EXPECT_EQ(connection_.folder_chain_clears, 0);
}

TEST_F(BuilderTest, EndpointFollowsTheDomainTextOfTheMoment) {
  ScriptedServer other;
  other.Reply(AnswerReply("other"));
  EXPECT_EQ(SendGetContent("/", "a", 2, "u", "p"), "done");
  // The endpoint is rebuilt from the domain text on each call: a scheme and a trailing slash
  // around the host still lead to the same path on the other server.
  connection_.domain = "http://" + other.domain() + "/";
  EXPECT_EQ(SendGetContent("/", "a", 2, "u", "p"), "other");
  EXPECT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(other.requests().size(), 1u);
  EXPECT_EQ(other.requests()[0].path, "/servlet/XMLSOAPRouter");
}

TEST_F(BuilderTest, ListingAnswerReplacesTheSharedListing) {
  server_.Reply(
      AnswerReply("<files><f name=\"a\" type=\"1\" access=\"3\"/><f name=\"b\"/></files>"));
  // Entry b has no type or access attribute; both read as 0, which is why the expected arrays end
  // in 0.
  EXPECT_NE(SendGetFiles("/", "u", "p", 0), "");
  EXPECT_THAT(Transport().last_listing.FileNames, ElementsAre("a", "b"));
  EXPECT_THAT(Transport().last_listing.FileTypes, ElementsAre(1, 0));
  EXPECT_THAT(Transport().last_listing.FileAccess, ElementsAre(3, 0));
}

TEST_F(BuilderTest, EmptyListingAnswerKeepsThePreviousListing) {
  Transport().last_listing.FileNames = {"kept"};
  Transport().last_listing.FileTypes = {100};
  Transport().last_listing.FileAccess = {7};
  server_.Reply(FaultReply("Folder locked"));
  // Neither a fault nor an empty answer touches the shared listing, and neither clears the folder
  // chain.
  EXPECT_EQ(SendGetFiles("/", "u", "p", 0), "");
  server_.Reply(AnswerReply(""));
  EXPECT_EQ(SendGetFiles("/", "u", "p", 0), "");
  EXPECT_THAT(Transport().last_listing.FileNames, ElementsAre("kept"));
  EXPECT_THAT(Transport().last_listing.FileTypes, ElementsAre(100));
  EXPECT_THAT(Transport().last_listing.FileAccess, ElementsAre(7));
  EXPECT_EQ(connection_.folder_chain_clears, 0);
}

TEST_F(BuilderTest, UnreadableListingTakesTheFailurePath) {
  server_.Reply(AnswerReply(
      "<files><f name=\"a\" type=\"100\"/><f name=\"b\" type=\"folder\"/><f name=\"c\"/></files>"));
  // Entry 2, counting from one, has a type that is not a whole number from -32768 to 32767, so the
  // listing fails: the call answers empty, shows one message with style 0 and clears the folder
  // chain once.
  EXPECT_EQ(SendGetFiles("/", "u", "p", 0), "");
  EXPECT_THAT(ui_.messages,
              ElementsAre(ShownMessage{"The server's folder listing could not be read.\r\n"
                                       "Entry 2 has type=\"folder\", which is not a whole "
                                       "number from -32768 to 32767.",
                                       0}));
  EXPECT_EQ(connection_.folder_chain_clears, 1);
  // The arrays have their new size and keep what was read before the failure.
  EXPECT_THAT(Transport().last_listing.FileNames, ElementsAre("a", "b", ""));
  // The arrays were sized to three entries before the failure; what was read up to it stays,
  // including b's name but not its type, and the rest keeps default values.
  EXPECT_THAT(Transport().last_listing.FileTypes, ElementsAre(100, 0, 0));
}

TEST_F(BuilderTest, FailurePathWithoutADomainStillAnswersEmpty) {
  connection_.domain = "";  // endpoint "http:///servlet/XMLSOAPRouter": cannot connect
  EXPECT_EQ(SendGetFiles("/", "u", "p", 0), "");
  ASSERT_EQ(ui_.messages.size(), 1u);
  // A connection failure still answers empty and is shown once, with this message style.
  EXPECT_EQ(ui_.messages[0].style, 48);
  // No request ever reaches server_, since the endpoint holds no host.
  EXPECT_THAT(server_.requests(), IsEmpty());
}

}  // namespace
}  // namespace norvane::testing
