// A check of a request body's raw bytes as they arrive, before any tree is built: a sendRequest
// envelope has a handful of elements, shallow nesting and short tags, and whatever has not is
// refused at once instead of costing memory in proportion to its size.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavrel {

struct EnvelopeLimits {
  std::size_t max_nodes = 256;  // elements, comments, CDATA sections, processing instructions
  std::size_t max_depth = 16;
  std::size_t max_attributes = 32;           // on one element
  std::size_t max_markup_bytes = 64 * 1024;  // one tag, comment or processing instruction
};

class EnvelopeScanner {
 public:
  explicit EnvelopeScanner(EnvelopeLimits limits = {}) : limits_(limits) {}

  // Scans the next bytes of the body; throws ServerFault (faultcode Client) as soon as they
  // exceed a limit or hold a document type declaration. Text and CDATA content is not limited.
  void Feed(std::string_view bytes);

 private:
  enum class State {
    kText,
    kMarkupStart,  // after "<"
    kStartTag,
    kEndTag,
    kBang,  // after "<!", until it is known to be a comment or CDATA
    kComment,
    kCData,
    kInstruction,
  };
  void CountNode();
  void Refuse(const char* why) const;

  EnvelopeLimits limits_;
  State state_ = State::kText;
  char quote_ = 0;     // the open quote inside a start tag, or 0
  char previous_ = 0;  // the byte before this one inside markup
  char before_previous_ = 0;
  std::size_t markup_bytes_ = 0;
  std::size_t bang_bytes_ = 0;  // bytes after "<!" read so far
  char bang_kind_ = 0;          // the first of them
  std::size_t nodes_ = 0;
  std::size_t depth_ = 0;
  std::size_t attributes_ = 0;
};

}  // namespace tavrel
