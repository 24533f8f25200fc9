// Checks of a request head's raw bytes that the HTTP parser would let through: framing it
// cannot be sure of must not leave unread bytes on the connection for the next request.
#pragma once

#include <string_view>

namespace tavrel {

enum class HeadProblem {
  kNone,
  kFoldedLine,             // a field line continued on the next line (obsolete line folding)
  kTransferEncodingOther,  // a Transfer-Encoding that is not exactly one "chunked"
};

// head: the request line and field lines up to and including the empty line that ends them.
// Transfer-Encoding passes only as one field whose value is "chunked" in any letter case.
HeadProblem CheckRequestHead(std::string_view head);

}  // namespace tavrel
