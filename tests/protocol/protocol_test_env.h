// Common set-up of the protocol tests: the install fixture without a settings file, a fresh
// transport, and the calls as the dialog makes them: progress to the scripted user interface,
// results shown through the dialog's adapter, a stand-in for its domain box and folder chain.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dialog/call_messages.h"
#include "dialog/context.h"
#include "protocol/call_result.h"
#include "protocol/connector.h"
#include "protocol/request_builders.h"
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
struct FakeConnection {
  std::string domain;
  int folder_chain_clears = 0;
};

// A connector whose calls report progress to ui and end as the dialog shows them: the answer,
// or "" with the reason shown on ui. last is the result of the latest call.
class ShownConnector {
 public:
  explicit ShownConnector(UserInterface& ui) : ui_(ui) {}
  std::string SendRequest(const std::string& url, const std::string& request,
                          const std::string& content = "", std::uint64_t reply_cap = 0) {
    CallOptions options;
    options.content = content;
    options.reply_cap = reply_cap;
    options.progress = [this](const TransferProgress& p) { return ui_.Progress(p); };
    last = Connector().SendRequest(url, request, options);
    TellCallResult(ui_, last);
    return last.Answer();
  }
  // Whether the user knows how the latest call ended without an answer (a message, a cancel).
  bool LastCallToldUser() const { return !last.Answered(); }
  CallResult last;

 private:
  UserInterface& ui_;
};

class ProtocolTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    ::unsetenv("NORVANE_SETTINGS");  // no CA file or other setting
  }
  void ResetState() override { ResetContext(); }

  // The builders as the dialog calls them: to connection.domain, listings into
  // Transport().last_listing, the result shown on ui, a failed step of the call's own emptying
  // the folder chain; the answer or "".
  std::string Shown(const CallResult& result) {
    TellCallResult(ui_, result);
    if (result.kind == CallResult::Kind::kStepFailed) ++connection_.folder_chain_clears;
    return result.Answer();
  }
  CallOptions Watched() {
    CallOptions options;
    options.progress = [this](const TransferProgress& p) { return ui_.Progress(p); };
    return options;
  }
  ServerAccount As(const std::string& username, const std::string& password) const {
    return {connection_.domain, username, password};
  }
  std::string SendGetFiles(const std::string& dir, const std::string& username,
                           const std::string& password, DocTypeCode dtype) {
    return Shown(norvane::SendGetFiles(Connector(), As(username, password), dir, dtype,
                                       Transport().last_listing, Watched()));
  }
  std::string SendDelete(const std::string& dir, const std::string& name, DocTypeCode type,
                         const std::string& username, const std::string& password) {
    return Shown(
        norvane::SendDelete(Connector(), As(username, password), {dir, name, type}, Watched()));
  }
  std::string SendCreateFolder(const std::string& dir, const std::string& name, DocTypeCode type,
                               const std::string& username, const std::string& password) {
    return Shown(norvane::SendCreateFolder(Connector(), As(username, password), {dir, name, type},
                                           Watched()));
  }
  std::string SendGetContent(const std::string& dir, const std::string& name, DocTypeCode type,
                             const std::string& username, const std::string& password) {
    return Shown(
        norvane::SendGetContent(Connector(), As(username, password), {dir, name, type}, Watched()));
  }
  std::string SendSaveFile(const std::string& dir, const std::string& name, DocTypeCode type,
                           const std::string& username, const std::string& password,
                           const std::string& content) {
    return Shown(norvane::SendSaveFile(Connector(), As(username, password), {dir, name, type},
                                       content, Watched()));
  }

  FakeConnection connection_;
};

}  // namespace norvane::testing
