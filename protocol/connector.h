// The SOAP 1.1 transport: one sendRequest call per server operation, over HTTP or HTTPS.
#pragma once

#include <cstdint>
#include <string>

namespace norvane {

// Text of the message shown when no reply could be read (two lines, CR LF between them). Where
// the reason is one the user can act on (a refused certificate, a reply over the limit, a
// transfer under the rate floor), a third line after CR LF says it.
extern const char* const kConnectionFailedMessage;

// Default of the setting "MaxReplyBytes" under "Software\Belvano\Norvane": 2 GiB + 1 MiB,
// room for a document of 512 MiB (what the reference server takes) even when the reply has to
// escape every one of its bytes in four.
inline constexpr std::uint64_t kDefaultMaxReplyBytes = (std::uint64_t{2048} + 1) << 20;
// The setting "MaxReplyBytes" (a dword or decimal text, in bytes): the most any reply may hold.
// Missing, zero or unreadable: kDefaultMaxReplyBytes.
std::uint64_t MaxReplyBytes();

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
  // A reply over MaxReplyBytes(), or over reply_cap when that is lower, is refused as it
  // arrives (as soon as its announced length shows it), with the connection message; so is a
  // transfer under 1 KB/s for 60 s. Received XML is walked without recursion, and the text of
  // a "return" inside another counts once, so the work is linear in the reply.
  std::string SendRequest(const std::string& urlstr, const std::string& request,
                          const std::string& content = "", std::uint64_t reply_cap = 0);
  // Text of the last fault received; never cleared.
  const std::string& ErrorMsg() const { return error_msg_; }
  // Whether the user already knows how the last call ended without an answer: a message was
  // shown, or the user cancelled. False after an answer and after an empty answer.
  bool LastCallToldUser() const { return told_user_; }
  // Whether the user cancelled the last call.
  bool LastCallCancelled() const { return cancelled_; }

 private:
  std::string error_msg_;
  bool told_user_ = false;
  bool cancelled_ = false;
};

}  // namespace norvane
