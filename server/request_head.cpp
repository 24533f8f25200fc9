/*
 * Scans a request head's field lines for obsolete folding and Transfer-Encoding fields, returning
 * the first problem found; Trimmed and EqualsIgnoringCase serve only the Transfer-Encoding name
 * and value checks.
 */
#include "server/request_head.h"

#include <algorithm>

namespace tavrel {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Only text is folded to lower case, and only ASCII A–Z, so lower must already be written in lower
// case; texts of different lengths never match.
bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
  return std::equal(text.begin(), text.end(), lower.begin(), lower.end(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; });
}

}  // namespace

HeadProblem CheckRequestHead(std::string_view head) {
  int transfer_encodings = 0;
  bool chunked = false;
  std::size_t line_start = head.find("\r\n");
  while (line_start != std::string_view::npos) {
    line_start += 2;
    const std::size_t line_end = head.find("\r\n", line_start);
    // The empty line that ends the head, or a head with no further CRLF, stops the scan.
    if (line_end == std::string_view::npos || line_end == line_start) break;
    const std::string_view line = head.substr(line_start, line_end - line_start);
    if (line.front() == ' ' || line.front() == '\t') return HeadProblem::kFoldedLine;
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos &&
        EqualsIgnoringCase(line.substr(0, colon), "transfer-encoding")) {
      ++transfer_encodings;
      chunked = EqualsIgnoringCase(Trimmed(line.substr(colon + 1)), "chunked");
    }
    line_start = line_end;
  }
  // Two fields fail even when both say chunked, and a single "gzip, chunked" fails as well.
  if (transfer_encodings > 1 || (transfer_encodings == 1 && !chunked)) {
    return HeadProblem::kTransferEncodingOther;
  }
  return HeadProblem::kNone;
}

}  // namespace tavrel
