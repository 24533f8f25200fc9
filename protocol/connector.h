// The SOAP 1.1 transport: one sendRequest call per server operation, over HTTP or HTTPS.
#pragma once

#include <string>

namespace norvane {

// Text of the message shown when no reply could be read (two lines, CR LF between them).
extern const char* const kConnectionFailedMessage;

class Connector {
 public:
  // Posts request (and content, only when not empty) to urlstr; returns the joined text of every
  // unprefixed "return" element. "" after a fault (shown, kept in ErrorMsg), any other failure
  // (the connection message shown), a cancelled transfer (nothing shown) or an empty answer.
  // All texts are UTF-8. A text holding a character XML cannot carry (a C0 control other than
  // TAB LF CR, U+FFFE, U+FFFF, malformed UTF-8) is refused with a message; nothing is sent.
  // Transfer progress goes to UI().Progress; its false cancels the call (nothing shown; a
  // request cut off before its end never reaches the server whole). HTTPS trusts the CA file
  // of the setting "CAFile" under "Software\Belvano\Norvane" when set, else the system store.
  std::string SendRequest(const std::string& urlstr, const std::string& request,
                          const std::string& content = "");
  // Text of the last fault received; never cleared.
  const std::string& ErrorMsg() const { return error_msg_; }
  // Whether the user already knows how the last call ended without an answer: a message was
  // shown, or the user cancelled. False after an answer and after an empty answer.
  bool LastCallToldUser() const { return told_user_; }

 private:
  std::string error_msg_;
  bool told_user_ = false;
};

}  // namespace norvane
