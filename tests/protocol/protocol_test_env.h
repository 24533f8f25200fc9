// Common set-up of the protocol tests: a fresh shared state using a scripted user interface.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "automation/shared_state.h"
#include "scripted_ui.h"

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

class ProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("no_proxy", "*", 1);  // every test talks to 127.0.0.1 directly
    ::unsetenv("NORVANE_SETTINGS");
    ResetShared();
    Shared().UI = &ui;
    Shared().Connection = &connection;
  }
  void TearDown() override { ResetShared(); }

  ScriptedUI ui;
  FakeConnection connection;
};

}  // namespace norvane::testing
