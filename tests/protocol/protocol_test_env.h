// Common set-up of the protocol tests: the install fixture without a settings file, a fresh
// transport and a stand-in for the dialog's domain box.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "protocol/transport.h"
#include "tests/common/install_fixture.h"

namespace norvane::testing {

// The exact request body posted for the escaped argument texts ns1 and (when not empty) ns2.
inline std::string ExpectedEnvelope(const std::string& ns1, const std::string& ns2 = "") {
  std::string body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
      " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\""
      " xmlns:xsi=\"http://www.w3.org/1999/XMLSchema-instance\""
      " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
      " xmlns:xsd=\"http://www.w3.org/1999/XMLSchema\">"
      "<SOAP-ENV:Body><method:sendRequest xmlns:method=\"urn:xmladmin-request\">"
      "<ns1 xsi:type=\"xsd:string\">" +
      ns1 + "</ns1>";
  if (!ns2.empty()) body += "<ns2 xsi:type=\"xsd:string\">" + ns2 + "</ns2>";
  return body + "</method:sendRequest></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Stands in for the dialog's domain box and folder chain.
class FakeConnection : public ConnectionSource {
 public:
  std::string domain;
  int folder_chain_clears = 0;
  std::string DomainText() const override { return domain; }
  void ClearFolderChain() override { ++folder_chain_clears; }
};

class ProtocolTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    ::unsetenv("NORVANE_SETTINGS");  // no CA file or other setting
    Transport().Connection = &connection;
  }
  void ResetState() override { ResetTransport(); }

  FakeConnection connection;
};

}  // namespace norvane::testing
