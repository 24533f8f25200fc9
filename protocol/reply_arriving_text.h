// A long text of a reply read as it arrives: the whole text between a tag's '>' and the next
// '<' (a document's XML, escaped into the answer), decoded as the parser decodes text and handed
// on piece by piece, so that what is done with the answer overlaps the transfer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/reply_long_run.h"

namespace norvane::soap {

// A text found while its reply arrived: where it stands in the reply and what it reads as.
struct ArrivedText {
  LongRun raw;        // the bytes [begin, end) of the reply: after a '>', up to a '<'
  std::string text;   // raw decoded: references resolved, CR LF and CR read as LF
  bool ascii = true;  // raw holds no byte from 0x80 (which a latin1 reply would read otherwise)
};

// Finds the first text of at least min_size bytes that stands between a '>' and a '<' with no
// '>' or NUL in it while the reply arrives, decodes it piece by piece (each piece ends before a
// '&' or where no reference or line end can reach across) and hands the pieces to sink.
class ArrivingText {
 public:
  ArrivingText(ArrivingSink& sink, std::size_t min_size) : sink_(sink), min_size_(min_size) {}
  // body: the reply so far; each call's body begins with the last one's.
  void Feed(std::string_view body);
  // Once the reply is whole: the text that went to the sink whole, not only blanks; nullopt
  // when none did or the sink refused a piece.
  std::optional<ArrivedText> Take();

 private:
  void Hand(std::string_view body, std::size_t available, bool ended);

  ArrivingSink& sink_;
  std::size_t min_size_;
  std::size_t begin_ = 0;    // where the text after the last '>' begins
  std::size_t scanned_ = 0;  // where the search for its end goes on
  bool in_text_ = false;     // a '>' began the text at begin_
  bool handing_ = false;
  bool restart_ = false;  // the sink holds characters that are not the text
  bool refused_ = false;
  std::size_t handed_ = 0;  // raw bytes [begin_, handed_) are decoded and handed
  std::optional<ArrivedText> found_;
  ArrivedText current_;
  bool blank_ = true;  // every character so far is a blank
};

// Appends raw text (no '<' or NUL in it) to out decoded exactly as the reply parser (pugixml)
// decodes character data: the five named references and character references resolved (what is
// not one kept as it stands), CR LF and lone CR as LF. The end of raw ends a reference as a '&'
// or '<' after it would. False, with out holding part, for a reference to NUL, where the
// parser's text ends.
bool DecodeCharacterData(std::string_view raw, std::string& out);

}  // namespace norvane::soap
