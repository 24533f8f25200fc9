/*
 * Checks request bytes with a state machine whose state lasts across Feed calls, so markup split
 * between two calls is read as if it came whole. Text is skipped with find, while every markup
 * byte updates the counts of nodes, attributes per tag and nesting depth. Refuse throws as soon as
 * a count passes its limit, and nothing is buffered.
 */
#include "server/envelope_scan.h"

#include <string>

#include "server/server_fault.h"

namespace tavrel {

void EnvelopeScanner::Refuse(const char* why) const {
  throw ServerFault(std::string("Malformed SOAP request: ") + why, ServerFault::Code::kClient);
}

void EnvelopeScanner::CountNode() {
  if (++nodes_ > limits_.max_nodes) {
    Refuse(("more than " + std::to_string(limits_.max_nodes) + " elements").c_str());
  }
}

void EnvelopeScanner::Feed(std::string_view bytes) {
  static constexpr std::string_view kCDataOpen = "[CDATA[";
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (state_ == State::kText) {
      // Text is nearly all of a large body: jump to the next markup at memchr's speed.
      at = bytes.find('<', at);
      if (at == std::string_view::npos) return;
      state_ = State::kMarkupStart;
      markup_bytes_ = 1;
      // Clears the two-byte history, so bytes from an earlier tag cannot complete "-->", "?>" or
      // "/>" here.
      previous_ = before_previous_ = 0;
      continue;
    }
    const char c = bytes[at];
    if (state_ == State::kCData) {
      // CDATA content is neither counted nor limited; only "]]>" ends it, seen through the last
      // two bytes.
      if (c == '>' && previous_ == ']' && before_previous_ == ']') state_ = State::kText;
      before_previous_ = previous_;
      previous_ = c;
      continue;
    }
    // The count resets only at the next '<', so with the default limit a comment of 70000 bytes is
    // refused.
    if (++markup_bytes_ > limits_.max_markup_bytes) {
      Refuse(("a tag, comment or instruction longer than " +
              std::to_string(limits_.max_markup_bytes) + " bytes")
                 .c_str());
    }
    switch (state_) {
      case State::kMarkupStart:
        if (c == '/') {
          state_ = State::kEndTag;
        } else if (c == '?') {
          CountNode();
          state_ = State::kInstruction;
        } else if (c == '!') {
          state_ = State::kBang;
          bang_bytes_ = 0;
        } else {
          CountNode();
          state_ = State::kStartTag;
          quote_ = 0;
          attributes_ = 0;
        }
        break;
      case State::kStartTag:
        if (quote_ != 0) {
          // Quoted attribute values are skipped, so an '=' or '>' inside quotes counts for
          // nothing.
          if (c == quote_) quote_ = 0;
        } else if (c == '"' || c == '\'') {
          quote_ = c;
        } else if (c == '=') {
          if (++attributes_ > limits_.max_attributes) {
            Refuse(("more than " + std::to_string(limits_.max_attributes) +
                    " attributes on one element")
                       .c_str());
          }
        } else if (c == '>') {
          state_ = State::kText;
          // A tag ending in "/>" is empty and adds no depth; with max_depth 16, the 17th element
          // opened and not yet closed is refused.
          if (previous_ != '/' && ++depth_ > limits_.max_depth) {
            Refuse(("elements nested deeper than " + std::to_string(limits_.max_depth)).c_str());
          }
        }
        break;
      case State::kEndTag:
        if (c == '>') {
          state_ = State::kText;
          // The guard keeps a stray end tag from wrapping depth_ below zero.
          if (depth_ > 0) --depth_;
        }
        break;
      case State::kBang:
        // "<!--" opens a comment and "<![CDATA[" a CDATA section; anything else is a
        // document type declaration, which a SOAP message must not hold.
        if (bang_bytes_++ == 0) bang_kind_ = c;
        if (bang_kind_ == '-' || bang_kind_ == '[') {
          const std::string_view opening = bang_kind_ == '-' ? "--" : kCDataOpen;
          // bang_bytes_ is now the 1-based index into the opening, so "<!-x" fails at its second
          // byte.
          if (c != opening[bang_bytes_ - 1]) {
            Refuse("not well-formed XML: a broken comment or CDATA section");
          }
          if (bang_bytes_ == opening.size()) {
            CountNode();
            state_ = bang_kind_ == '-' ? State::kComment : State::kCData;
            previous_ = before_previous_ = 0;
            // continue skips the history update below, so the history stays cleared and "<!-->"
            // does not close at its first '>'.
            continue;
          }
        } else {
          Refuse("document type declarations are not allowed");
        }
        break;
      case State::kComment:
        if (c == '>' && previous_ == '-' && before_previous_ == '-') state_ = State::kText;
        break;
      case State::kInstruction:
        if (c == '>' && previous_ == '?') state_ = State::kText;
        break;
      case State::kText:
      case State::kCData:
        break;
    }
    before_previous_ = previous_;
    previous_ = c;
  }
}

}  // namespace tavrel
