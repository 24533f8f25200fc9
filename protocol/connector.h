// The SOAP 1.1 transport: one sendRequest call per server operation, over HTTP or HTTPS.
#pragma once

#include <string>

namespace norvane {

class Connector {
 public:
  // Posts request (and content, only when not empty) to urlstr; returns the joined text of every
  // unprefixed "return" element. "" after a fault (shown, kept in ErrorMsg), any other failure
  // (the connection message shown), a cancelled transfer (nothing shown) or an empty answer.
  // All texts are UTF-8.
  std::string SendRequest(const std::string& urlstr, const std::string& request,
                          const std::string& content = "");
  // Text of the last fault received; never cleared.
  const std::string& ErrorMsg() const { return error_msg_; }

 private:
  std::string error_msg_;
};

}  // namespace norvane
