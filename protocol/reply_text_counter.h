// Counts the characters of the text in an XML reply as its bytes arrive, so that a document
// inside the reply can be counted in its own size before the whole reply is read.
#pragma once

#include <cstdint>
#include <string_view>

namespace norvane {

class ReplyTextCounter {
 public:
  // Takes the next bytes of the reply; pieces may break anywhere, even inside a UTF-8 sequence,
  // a reference or a tag.
  void Feed(std::string_view bytes);
  // Characters of character data so far: outside markup, a UTF-8 sequence or an entity or
  // character reference counts one, CDATA content counts as text. Markup counts nothing (a
  // comment holding ">" ends early: the count serves progress, not parsing).
  std::uint64_t Characters() const { return characters_; }

 private:
  enum class State { kText, kReference, kMarkup, kQuoted, kCData };
  State state_ = State::kText;
  char quote_ = 0;
  // kMarkup: how much of "![CDATA[" follows the "<" (kNoMatch once it cannot); kCData: how
  // many "]" of a possible "]]>" are pending.
  std::uint32_t matched_ = 0;
  std::uint64_t characters_ = 0;
};

}  // namespace norvane
