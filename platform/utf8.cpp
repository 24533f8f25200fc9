/*
 * Checks a whole text by stepping through it one DecodeAt character at a time.
 */
#include "platform/utf8.h"

namespace norvane::utf8 {

bool IsValid(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Decoded c = DecodeAt(text, i);
    if (c.length == 0) return false;
    i += c.length;
  }
  return true;
}

}  // namespace norvane::utf8
