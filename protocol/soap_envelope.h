// The SOAP 1.1 message of sendRequest and the reading of its reply.
#pragma once

#include <string>
#include <string_view>

namespace norvane::soap {

// The SOAPAction header value (with the quotes SOAP 1.1 asks for).
inline constexpr const char* kSoapActionHeader = "SOAPAction: \"urn:xmladmin-request#sendRequest\"";

// The UTF-8 envelope carrying request as ns1 and, when not empty, content as ns2. Both must be
// free of characters XML cannot carry (xml::FindUnsendable); the result is sized exactly once.
std::string BuildEnvelope(std::string_view request, std::string_view content);

// What a reply says.
struct Reply {
  enum class Kind {
    kAnswer,      // a SOAP envelope without a fault: text is the joined "return" texts
    kFault,       // a SOAP fault: text is its faultstring
    kUnreadable,  // no SOAP envelope could be read
  };
  Kind kind = Kind::kUnreadable;
  std::string text;
};

// Reads an HTTP reply. body is parsed in place and consumed: a long answer is handed back in
// the same buffer. A status other than 2xx counts only when the body is a fault envelope.
Reply ReadReply(long http_status, std::string&& body);

}  // namespace norvane::soap
