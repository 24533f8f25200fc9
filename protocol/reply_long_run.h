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

// A token of letters, digits and '_' that occurs nowhere in body outside run (where it cannot
// reach into the run's bounds); nullopt when the few tried all occur.
std::optional<std::string> UnusedToken(std::string_view body, LongRun run);

// body with run replaced by token.
std::string CutOut(std::string_view body, LongRun run, std::string_view token);

// Puts the run of body back in text read from the cut reply, where token stands, leaving the
// result in body's buffer; true when done. False, with body as it was, unless token occurs
// exactly once in text.
bool PutBack(std::string& body, LongRun run, std::string_view text, std::string_view token);

// Takes a long run or text of a reply, as reading gives it, piece by piece while the reply
// arrives (see ArrivingRun, ArrivingText). Its calls must not throw.
class ArrivingSink {
 public:
  virtual ~ArrivingSink() = default;
  // What was taken so far is not the run: the next piece starts one again.
  virtual void Restart() = 0;
  // The next piece (UTF-8 as the reply holds it); false when no more are wanted (nothing more
  // of this reply is handed).
  virtual bool Take(std::string_view piece) = 0;
};

// Finds a run as FindLongRun does (the first long one rather than the longest) while the reply
// arrives, and hands it to sink piece by piece from the moment it is min_size long.
class ArrivingRun {
 public:
  ArrivingRun(ArrivingSink& sink, std::size_t min_size) : sink_(sink), min_size_(min_size) {}
  // body: the reply so far; each call's body begins with the last one's.
  void Feed(std::string_view body);
  // Once the reply is whole: the run that went to the sink whole and ended as a run must;
  // nullopt when none did, when the sink refused a piece, or for a reply with a character
  // reference.
  std::optional<LongRun> Run() const;

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  void Hand(std::string_view body, std::size_t end);

  ArrivingSink& sink_;
  std::size_t min_size_;
  std::size_t start_ = 0;    // where the text after the last delimiter begins
  std::size_t scanned_ = 0;  // where the search for the next delimiter goes on
  std::size_t begin_ = kNone;
  std::size_t handed_ = 0;  // the sink has the bytes [begin_, handed_)
  bool open_ = false;       // start_'s segment has been looked at
  bool awaiting_semicolon_ = false;
  bool handing_ = false;
  bool restart_ = false;  // the sink holds bytes that are not the run
  bool refused_ = false;
  bool reference_ = false;
  std::optional<LongRun> run_;
};

}  // namespace norvane::soap
