// Large saves through a running server: the document text is decoded as it arrives and stored
// byte for byte, however its last piece ends.
#include <gtest/gtest.h>

#include <string>

#include "harness/scratch_server.h"
#include "soap_test_client.h"

namespace tavrel {
namespace {

using testing::SoapCaller;

std::string LargeDocument(std::string_view ending) {
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) {
    text += "<w:p>line " + std::to_string(i) + " &amp; \"quoted\" \r\n\t caf\xC3\xA9</w:p>";
  }
  return text + std::string(ending);
}

TEST(StreamedSaveTest, LargeDocumentsAreStoredByteForByte) {
  ScratchServer server;
  SoapCaller caller(server);
  // Endings that are references taken back and written decoded, right at the end of the text.
  for (const std::string_view ending : {"", "&", "<>", "\r", "]]"}) {
    const std::string document = LargeDocument(ending);
    ASSERT_EQ(caller.SaveFile("/", "big.xml", 100, document).answer, "OK");
    EXPECT_EQ(caller.GetContent("/", "big.xml").answer, document);
  }
}

TEST(StreamedSaveTest, LargeCDataSectionsAreStoredAsWritten) {
  ScratchServer server;
  SoapCaller caller(server);
  const std::string document = LargeDocument("&amp;]");
  const std::string body =
      testing::Envelope(testing::RequestElement("saveFile", {{"dir", "/"},
                                                             {"name", "cdata.xml"},
                                                             {"type", "100"},
                                                             {"username", server.user()},
                                                             {"password", server.password()}}));
  const auto with_content = [&body](const std::string& content, std::size_t trailing) {
    const std::size_t end = body.find("</ns1>") + 6;
    return body.substr(0, end) + "<ns2>" + content + "</ns2>" + body.substr(end) +
           std::string(trailing, '\n');
  };
  // The document as one CDATA section, with white space after the envelope, which is read (and
  // dropped) after the document.
  EXPECT_EQ(
      testing::PostEnvelope(caller.client(), with_content("<![CDATA[" + document + "]]>", 20000))
          .answer,
      "OK");
  EXPECT_EQ(caller.GetContent("/", "cdata.xml").answer, document);
  // As two sections.
  EXPECT_EQ(testing::PostEnvelope(caller.client(),
                                  with_content("<![CDATA[" + document + "]]><![CDATA[]]]]>", 0))
                .answer,
            "OK");
  EXPECT_EQ(caller.GetContent("/", "cdata.xml").answer, document + "]]");
}

}  // namespace
}  // namespace tavrel
