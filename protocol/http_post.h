// One HTTP(S) POST of a SOAP message with libcurl, progress reported to an observer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/user_interface.h"

namespace norvane {

// What one exchange may take from the server.
struct ReplyLimits {
  std::uint64_t max_bytes = 0;  // a longer reply body is refused (as announced or as it grows)
  // The transfer is given up when it moves fewer than floor_bytes_per_second for
  // floor_seconds in a row (a server that takes longer than that to answer counts too).
  long floor_bytes_per_second = 1024;
  long floor_seconds = 60;
};

struct HttpOutcome {
  enum class Kind {
    kReplied,    // a complete HTTP reply arrived (any status)
    kFailed,     // no complete reply: cannot connect, reset, cut short, timed out, TLS refused
    kCancelled,  // the watch's progress observer returned false
  };
  Kind kind = Kind::kFailed;
  long status = 0;     // HTTP status of a reply
  std::string body;    // the reply body
  std::string reason;  // for some failures, one line saying why (a refused certificate, a reply
                       // over the limit, a transfer under the rate floor); else ""
};

// A request body produced while it is sent: size bytes in all, written by read into the room it
// is given, returning how many; read returns 0 only at the end.
struct StreamedBody {
  std::uint64_t size = 0;
  std::function<std::size_t(char* out, std::size_t room)> read;
};

// Who watches a transfer: progress (empty: nobody; its false cancels), and what it is told of
// the document the exchange carries (TransferProgress::document_size, receiving_document).
struct TransferWatch {
  std::function<bool(const TransferProgress&)> progress;
  std::uint64_t document_size = 0;              // 0 unknown
  DocumentForm arriving = DocumentForm::kNone;  // kNone: the reply counts in wire bytes only
  // Shown the reply body so far after each piece that arrives (empty: nobody); must not throw.
  std::function<void(std::string_view)> arrived;
};

// Posts body to url with the SOAPAction header, its length announced. The CA file named by the
// setting "CAFile" under "Software\Belvano\Norvane" is trusted for HTTPS when set, else the
// system's store. Waits at most 30 s for the connection; keeps to limits. limits.max_bytes must
// not be 0. With watch.arriving set, progress counts the reply's text as it arrives. What
// watch.progress throws is thrown once the transfer has stopped.
HttpOutcome PostSoapMessage(const std::string& url, const StreamedBody& body,
                            const ReplyLimits& limits, const TransferWatch& watch = {});

}  // namespace norvane
