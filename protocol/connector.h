// The SOAP 1.1 transport: one sendRequest call per server operation, over HTTP or HTTPS.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/user_interface.h"
#include "protocol/call_result.h"
#include "protocol/reply_arriving_text.h"
#include "protocol/reply_long_run.h"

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

// Receives the progress of a transfer; false cancels it.
using ProgressObserver = std::function<bool(const TransferProgress&)>;

// What one call carries besides its request.
struct CallOptions {
  std::string_view content;     // the second argument; empty: none is sent
  std::uint64_t reply_cap = 0;  // the most the reply may hold when lower than MaxReplyBytes()
  ProgressObserver progress;    // empty: the transfer goes on unwatched
  // The document's own size, handed to progress (TransferProgress::document_size); 0 unknown.
  std::uint64_t document_size = 0;
  // How a document travels in the reply, so that progress counts it in its own size.
  DocumentForm arriving = DocumentForm::kNone;
  // Handed the reply's first long run of plain text (soap::ArrivingRun) as it arrives; the
  // result's run_at says whether the answer holds it. nullptr: nobody.
  soap::ArrivingSink* run_sink = nullptr;
  // Handed the reply's first long text decoded (soap::ArrivingText) as it arrives, which is
  // then kept for the answer beside the reply; run_at likewise. nullptr: nobody.
  soap::ArrivingSink* text_sink = nullptr;
};

class Connector {
 public:
  // Posts request (and options.content, only when not empty) to urlstr; the answer is the
  // joined text of every unprefixed "return" element. All texts are UTF-8. A text holding a
  // character XML cannot carry (a C0 control other than TAB LF CR, U+FFFE, U+FFFF, malformed
  // UTF-8) gives kUnsendable; nothing is sent. A false from options.progress gives kCancelled (a
  // request cut off before its end never reaches the server whole); what it throws is thrown
  // once the transfer has stopped. HTTPS trusts the CA file of the setting "CAFile" under
  // "Software\Belvano\Norvane" when set, else the system store. A reply over MaxReplyBytes(),
  // or over options.reply_cap when that is lower, is refused as it arrives (as soon as its
  // announced length shows it) with kNoAnswer; so is a transfer under 1 KB/s for 60 s. Received
  // XML is walked without recursion, and the text of a "return" inside another counts once, so
  // the work is linear in the reply. Shows nothing.
  CallResult SendRequest(const std::string& urlstr, std::string_view request,
                         const CallOptions& options = {}) const;
};

}  // namespace norvane
