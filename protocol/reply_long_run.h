// A long run of plain text in a reply (the Base64 of a document, say), read around instead of
// through: the parser gets the reply with the run replaced by a short token, and the run goes
// back where the token lands in the text read. Decoding leaves such a run as it is, so the
// result is the parser's own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace norvane::soap {

// The bytes [begin, end) of a reply.
struct LongRun {
  std::size_t begin = 0, end = 0;
};

// The longest run of at least min_size bytes that reading leaves as it is wherever it lies: no
// '<', '>', '&', CR, NUL or byte from 0x80 in it, after a '>' or after the first ';' that follows a
// '&' or CR (so that no reference or line end reaches into it), and ending at a '&' or '<'. nullopt
// when there is none, and for a body with a character reference (one could spell the token).
std::optional<LongRun> FindLongRun(std::string_view body, std::size_t min_size);

// A token of letters, digits and '_' that occurs nowhere in body; nullopt when the few tried
// all occur.
std::optional<std::string> UnusedToken(std::string_view body);

// body with run replaced by token.
std::string CutOut(std::string_view body, LongRun run, std::string_view token);

// Puts the run of body back in text read from the cut reply, where token stands, leaving the
// result in body's buffer; true when done. False, with body as it was, unless token occurs
// exactly once in text.
bool PutBack(std::string& body, LongRun run, std::string_view text, std::string_view token);

}  // namespace norvane::soap
