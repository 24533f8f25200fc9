// The same exchange over HTTPS, with a certificate made for the test.
#include <gtest/gtest.h>

#include "harness/scratch_server.h"
#include "soap_test_client.h"

namespace tavrel {
namespace {

using testing::SoapCaller;

TEST(HttpsTest, RoundTripWithAVerifiedCertificate) {
  // The endpoint must carry the https scheme. The test then checks that a save, a read and a
  // listing all go through over TLS.
  ScratchServer server({.https = true});
  ASSERT_EQ(server.endpoint(),
            "https://127.0.0.1:" + std::to_string(server.port()) + "/servlet/XMLSOAPRouter");
  SoapCaller caller(server);  // trusts exactly the server's certificate

  EXPECT_EQ(caller.SaveFile("/", "memo.rtf", 100, "<Document><D>tls</D></Document>").answer, "OK");
  EXPECT_EQ(caller.GetContent("/", "memo.rtf").answer, "<Document><D>tls</D></Document>");
  EXPECT_EQ(caller.GetFiles("/").answer,
            "<files><file name=\"memo.rtf\" type=\"100\" access=\"7\"/></files>");
}

TEST(HttpsTest, PlainHttpAndUntrustedClientsGetNoAnswer) {
  ScratchServer server({.https = true});
  const std::string body = testing::Envelope(testing::RequestElement(
      "getFiles", {{"dir", "/"}, {"username", server.user()}, {"password", server.password()}}));

  // A plain HTTP client on the TLS port gets no SOAP answer back.
  httplib::Client plain("http://127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(testing::PostEnvelope(plain, body).answer, "");

  httplib::Client untrusting(server.base_url());
  // The CA path does not exist, so no certificate is trusted, and with verification on the
  // handshake must fail before any HTTP status arrives.
  untrusting.set_ca_cert_path("/nonexistent-ca.pem");
  untrusting.enable_server_certificate_verification(true);
  EXPECT_EQ(testing::PostEnvelope(untrusting, body).status, 0);
}

}  // namespace
}  // namespace tavrel
