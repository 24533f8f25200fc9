/*
 * Checks that the connector reaches an HTTPS server only once the server's certificate is trusted
 * through the CAFile setting and was issued for the host being connected to. Each test gets a
 * fresh temporary folder holding a one-day, self-signed P-256 key and certificate made by the
 * openssl command line. TrustThroughSettings writes an INI naming a CA file and points
 * NORVANE_SETTINGS at it, and TearDown undoes both. A refusal is recognised by the one message
 * left in ui_ and by the scripted server having recorded no request.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "protocol/connector.h"
#include "protocol_test_env.h"
#include "test_servers.h"

namespace norvane::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The connection message, with the server and the certificate's refusal as its third line.
std::string CertificateRefused(const std::string& domain) {
  // The text stops right after "SSL certificate problem: ", so a caller appends the TLS library's
  // reason, such as "self-signed certificate", and matches the whole thing as a prefix.
  return "ERROR: Connection to specified Tavrel Server failed. The Server could be down.\r\n"
         "Try connecting to another server or try Later...\r\nServer " +
         domain + ": The server's certificate was not accepted: SSL certificate problem: ";
}

class HttpsTest : public ProtocolTest {
 protected:
  void SetUp() override {
    ProtocolTest::SetUp();
    // The process id keeps folders of test processes running at the same time apart, and the
    // random number separates fixtures within one process.
    folder_ = fs::temp_directory_path() /
              ("norvane-https-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
    fs::create_directories(folder_);
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        (folder_ / "key.pem").string() + "' -out '" + cert().string() + "' 2>/dev/null";
    // If openssl fails, the assertion ends SetUp and the test body does not run; the command is
    // printed to show what was tried.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  void TearDown() override {
    ::unsetenv("NORVANE_SETTINGS");
    // NORVANE_SETTINGS was unset first, so no later test in this process loads a settings file
    // that points into the folder being deleted here.
    fs::remove_all(folder_);
    ProtocolTest::TearDown();
  }
  fs::path cert() const { return folder_ / "cert.pem"; }
  fs::path key() const { return folder_ / "key.pem"; }
  // Writes a one-key INI section and sets the variable with overwrite on, so a second call in the
  // same test replaces the first.
  void TrustThroughSettings(const fs::path& ca_file) {
    const fs::path ini = folder_ / "settings.ini";
    std::ofstream(ini) << "[Software\\Belvano\\Norvane]\nCAFile=" << ca_file.string() << "\n";
    ::setenv("NORVANE_SETTINGS", ini.c_str(), 1);
  }

  fs::path folder_;
  // Messages the connector shows are collected in ui_, which the tests read and clear.
  ShownConnector connector_{ui_};
};

TEST_F(HttpsTest, ServerIsTrustedOnlyThroughTheCaFileSetting) {
  ScriptedServer server(cert().string(), key().string());
  server.Reply(AnswerReply("secure <answer>"));
  // Confirms the server speaks TLS, so the refusal below comes from certificate checking.
  ASSERT_EQ(server.url().substr(0, 8), "https://");

  // The system store does not know the test certificate: no exchange takes place.
  EXPECT_EQ(connector_.SendRequest(server.url(), "<getFiles dir=\"/\" />"), "");
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].style, 48);
  EXPECT_THAT(ui_.messages[0].text,
              StartsWith(CertificateRefused(server.domain()) + "self-signed certificate"));
  EXPECT_THAT(server.requests(), IsEmpty());

  TrustThroughSettings(cert());
  // Drops the refusal message so the IsEmpty check below sees only what the trusted request
  // produced.
  ui_.messages.clear();
  EXPECT_EQ(connector_.SendRequest(server.url(), "<getFiles dir=\"/\" />", "body & more"),
            "secure <answer>");
  EXPECT_THAT(ui_.messages, IsEmpty());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].soap_action, "\"urn:xmladmin-request#sendRequest\"");
  // The request goes as ns1 and the extra argument as ns2, both XML-escaped: the angle brackets of
  // the request become &lt; and &gt; while its quotes stay, and "&" becomes &amp;.
  EXPECT_THAT(requests[0].body,
              ::testing::HasSubstr("<ns1 xsi:type=\"xsd:string\">&lt;getFiles dir=\"/\" /&gt;"
                                   "</ns1><ns2 xsi:type=\"xsd:string\">body &amp; more</ns2>"));
}

// Overwrites the fixture's key and certificate with ones issued for elsewhere.example, so trust
// through CAFile alone is shown not to be enough when the name does not match 127.0.0.1.
TEST_F(HttpsTest, CertificateOfAnotherNameIsRefusedEvenWhenTrusted) {
  // Trusted, but issued for another host than the one connected to.
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1"
      " -subj /CN=elsewhere.example -addext subjectAltName=DNS:elsewhere.example -keyout '" +
      key().string() + "' -out '" + cert().string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ScriptedServer server(cert().string(), key().string());
  // A reply is queued so that any request that got through would be answered; the empty requests()
  // below shows that none did.
  server.Reply(AnswerReply("should not arrive"));
  TrustThroughSettings(cert());
  EXPECT_EQ(connector_.SendRequest(server.url(), "<a/>"), "");
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_THAT(ui_.messages[0].text,
              ::testing::AllOf(::testing::HasSubstr("certificate was not accepted"),
                               ::testing::HasSubstr("127.0.0.1")));
  EXPECT_THAT(server.requests(), IsEmpty());
}

}  // namespace
}  // namespace norvane::testing
