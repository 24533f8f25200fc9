// The SOAP 1.1 side of the exchange: reading a sendRequest call, writing replies and faults.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "server/document_text.h"
#include "server/envelope_stream.h"

namespace tavrel {

inline constexpr char kMethodNamespace[] = "urn:xmladmin-request";
inline constexpr char kSoapAction[] = "urn:xmladmin-request#sendRequest";

// The arguments of one sendRequest call.
class SoapCall {
 public:
  // Parses the envelope in place (body is changed and must outlive the call object). Throws
  // ServerFault when body is not a SOAP 1.1 envelope whose Body holds sendRequest of
  // urn:xmladmin-request with an ns1 argument.
  explicit SoapCall(std::string& body) : SoapCall(body, {}, -1) {}
  // The same for the skeleton of a streamed body: the character data at each run's offset is
  // that run's text in file.
  SoapCall(std::string& skeleton, const std::vector<DivertedRun>& runs, int file);

  // Text of ns1: the request element (cut after kMaxRequestBytes + 1 bytes, enough to refuse it).
  std::string_view request() const { return request_; }
  // Text of ns2: the document of an upload; empty when ns2 is absent.
  const DocumentText& content() const { return content_; }

 private:
  pugi::xml_document document_;
  // Only used when an argument's text comes in several pieces (text and CDATA sections).
  std::string joined_request_;
  std::string_view request_;
  DocumentText content_;
};

// The parts of a reply envelope around the escaped answer text.
std::string_view SoapReplyHead();
std::string_view SoapReplyTail();
// A complete reply carrying answer in its return element.
std::string BuildSoapReply(std::string_view answer);
// The two texts of a fault, named where it is built so that they cannot change places.
struct SoapFaultTexts {
  std::string_view faultcode;  // "Client" for a malformed call, "Server" for a refused one
  std::string_view faultstring;
};
// A fault envelope carrying those texts, the faultstring escaped.
std::string BuildSoapFault(const SoapFaultTexts& fault);

}  // namespace tavrel
