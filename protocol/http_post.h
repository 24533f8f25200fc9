// One HTTP(S) POST of a SOAP message with libcurl, progress reported to the user interface.
#pragma once

#include <string>

namespace norvane {

struct HttpOutcome {
  enum class Kind {
    kReplied,    // a complete HTTP reply arrived (any status)
    kFailed,     // no complete reply: cannot connect, reset, cut short, timed out, TLS refused
    kCancelled,  // the user interface's Progress returned false
  };
  Kind kind = Kind::kFailed;
  long status = 0;   // HTTP status of a reply
  std::string body;  // the reply body
};

// Posts body (not copied) to url with the SOAPAction header. The CA file named by the setting
// "CAFile" under "Software\Belvano\Norvane" is trusted for HTTPS when set, else the system's
// store. Waits at most 30 s for the connection and gives up when the transfer stalls for 120 s.
HttpOutcome PostSoapMessage(const std::string& url, const std::string& body);

}  // namespace norvane
