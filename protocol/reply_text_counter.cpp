/*
 * Counts the characters of character data in a byte stream that may arrive in any number of
 * pieces. Feed runs each byte through a five-state machine whose state lives in state_, quote_ and
 * matched_, so a piece may end anywhere and the next Feed resumes there. Text adds one per
 * character-starting byte, and a reference adds one at its ';'. Markup and quoted attribute values
 * add nothing. After "<![CDATA[", "]" bytes are held back until they turn out not to close the
 * section.
 */
#include "protocol/reply_text_counter.h"

#include <cstddef>
#include <string_view>

namespace norvane {
namespace {

constexpr std::string_view kCDataOpen = "![CDATA[";
constexpr std::uint32_t kNoMatch = 0xFFFFFFFF;

// Lead and single bytes start a character; continuation bytes (10xxxxxx) do not.
bool StartsCharacter(unsigned char b) {
  return (b & 0xC0) != 0x80;
}

}  // namespace

void ReplyTextCounter::Feed(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p != end) {
    switch (state_) {
      case State::kText: {
        // The long runs of a document's text: a tight loop up to the next markup or reference.
        std::uint64_t n = 0;
        while (p != end && *p != '<' && *p != '&') n += StartsCharacter(*p++);
        characters_ += n;
        if (p == end) return;
        // matched_ restarts at 0 so the CDATA match compares the byte right after '<'; a '&'
        // reaching kMarkup instead never uses it.
        state_ = *p == '<' ? State::kMarkup : State::kReference;
        matched_ = 0;
        break;
      }
      case State::kReference:
        // A reference counts one only when its ';' arrives, so "&amp;" split across two Feed calls
        // still adds exactly 1.
        if (*p == ';') {
          ++characters_;
          state_ = State::kText;
        }
        break;
      case State::kMarkup:
        // A mismatch sets kNoMatch and no later byte of that tag is compared; "<!--" fails at '-',
        // for example.
        if (matched_ != kNoMatch) {
          matched_ =
              *p == static_cast<unsigned char>(kCDataOpen[matched_]) ? matched_ + 1 : kNoMatch;
          // All eight bytes of "![CDATA[" have matched, and matched_ becomes 0 to count pending
          // "]".
          if (matched_ == kCDataOpen.size()) {
            state_ = State::kCData;
            matched_ = 0;
            break;
          }
        }
        // The quote check also runs while a CDATA match is in progress, so a '>' inside a quoted
        // attribute value does not end the tag.
        if (*p == '"' || *p == '\'') {
          quote_ = static_cast<char>(*p);
          state_ = State::kQuoted;
        } else if (*p == '>') {
          state_ = State::kText;
        }
        break;
      case State::kQuoted:
        if (*p == static_cast<unsigned char>(quote_)) state_ = State::kMarkup;
        break;
      case State::kCData:
        if (*p == ']') {
          // With two "]" already pending, the extra one is text and two stay pending, so "]]]>"
          // adds 1 and closes.
          if (matched_ == 2) {
            ++characters_;  // "]]]": the first one is text
          } else {
            ++matched_;
          }
        } else if (*p == '>' && matched_ == 2) {
          state_ = State::kText;
          matched_ = 0;
        } else {
          // Pending "]" not followed by "]>" were text: "]]x" adds 2 + 1 = 3, and "]>" adds 1 + 1
          // = 2.
          characters_ += matched_ + StartsCharacter(*p);
          matched_ = 0;
        }
        break;
    }
    ++p;
  }
}

}  // namespace norvane
