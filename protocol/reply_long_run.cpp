#include "protocol/reply_long_run.h"

#include <cstring>

#include "transform/xml_text_decoder.h"

namespace norvane::soap {
namespace {

// The parser stops at a NUL as at the end of its input, so a NUL ends a run as markup does; so
// does a byte from 0x80, which reads differently in an encoding the parser may detect (a run of
// Base64 is ASCII).
bool IsDelimiter(char c) {
  return c == '<' || c == '>' || c == '&' || c == '\r' || c == '\0' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The first byte at or after i that is a delimiter; body.size() when none is. The text
// decoder's scan finds every delimiter (and TAB and LF besides, which are stepped over), 16
// bytes at a time: the runs looked for are long.
std::size_t NextDelimiter(std::string_view body, std::size_t i) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(body.data());
  for (i = NextSpecialByte(bytes, i, body.size(), '<'); i < body.size() && !IsDelimiter(body[i]);
       i = NextSpecialByte(bytes, i + 1, body.size(), '<')) {
  }
  return i;
}

}  // namespace

std::optional<LongRun> FindLongRun(std::string_view body, std::size_t min_size) {
  std::optional<LongRun> best;
  std::size_t start = 0;  // where the run after the last delimiter begins
  while (start < body.size()) {
    const std::size_t end = NextDelimiter(body, start);
    // After '&' or CR the text up to the first ';' may still be read as part of what the
    // delimiter began; after '<' the run is inside markup.
    std::size_t begin = start;
    const char before = start == 0 ? '\0' : body[start - 1];
    // A character reference could spell the token that stands for the run: no run then.
    if (before == '&' && start < body.size() && body[start] == '#') return std::nullopt;
    if (before == '&' || before == '\r') {
      const std::size_t semicolon = body.substr(0, end).find(';', start);
      begin = semicolon == std::string_view::npos ? end : semicolon + 1;
    } else if (before != '>') {
      begin = end;
    }
    const bool ends_well = end < body.size() && (body[end] == '&' || body[end] == '<');
    if (ends_well && end - begin >= min_size && (!best || end - begin > best->end - best->begin))
      best = LongRun{begin, end};
    start = end + 1;
  }
  return best;
}

std::optional<std::string> UnusedToken(std::string_view body, LongRun run) {
  // '_' stands in no Base64 text, so the search mostly skips ahead. A few tries only: a reply
  // that holds them all was written to defeat this, and is read through the parser instead of
  // being searched without end.
  for (int n = 0; n < 8; ++n) {
    std::string token = "_norvane_run_" + std::to_string(n) + "_";
    // The run begins after '>' or ';' and ends at '&' or '<', none of which a token holds, so
    // no token reaches across its bounds.
    if (body.substr(0, run.begin).find(token) == std::string_view::npos &&
        body.substr(run.end).find(token) == std::string_view::npos) {
      return token;
    }
  }
  return std::nullopt;
}

std::string CutOut(std::string_view body, LongRun run, std::string_view token) {
  std::string cut;
  cut.reserve(body.size() - (run.end - run.begin) + token.size());
  cut.append(body.substr(0, run.begin)).append(token).append(body.substr(run.end));
  return cut;
}

bool PutBack(std::string& body, LongRun run, std::string_view text, std::string_view token) {
  const std::size_t at = text.find(token);
  if (at == std::string_view::npos ||
      text.find(token, at + token.size()) != std::string_view::npos) {
    return false;
  }
  const std::string_view after = text.substr(at + token.size());
  const std::size_t size = run.end - run.begin;
  if (at + size + after.size() > body.size()) return false;  // not from this body's reply
  // The run moves where it belongs (towards the front: what was read before it is no longer
  // than the bytes it was read from), then the text around it is copied in.
  std::memmove(body.data() + at, body.data() + run.begin, size);
  std::memcpy(body.data(), text.data(), at);
  std::memcpy(body.data() + at + size, after.data(), after.size());
  body.resize(at + size + after.size());
  return true;
}

void ArrivingRun::Feed(std::string_view body) {
  while (!reference_) {
    if (!open_) {
      if (start_ >= body.size()) return;  // the byte after the delimiter has not come yet
      // As FindLongRun decides where a run may begin.
      const char before = start_ == 0 ? '\0' : body[start_ - 1];
      if (before == '&' && body[start_] == '#') {
        reference_ = true;
        return;
      }
      begin_ = before == '>' ? start_ : kNone;
      awaiting_semicolon_ = before == '&' || before == '\r';
      scanned_ = start_;
      open_ = true;
    }
    const std::size_t end = NextDelimiter(body, scanned_);
    if (awaiting_semicolon_) {
      const std::size_t semicolon = body.substr(0, end).find(';', scanned_);
      if (semicolon != std::string_view::npos) {
        begin_ = semicolon + 1;
        awaiting_semicolon_ = false;
      }
    }
    scanned_ = end;
    if (!run_ && begin_ != kNone && end > begin_) Hand(body, end);
    if (end == body.size()) return;
    if (handing_) {
      if (body[end] == '&' || body[end] == '<') {
        run_ = LongRun{begin_, end};
      } else {
        restart_ = true;
      }
      handing_ = false;
    }
    start_ = end + 1;
    open_ = false;
  }
}

void ArrivingRun::Hand(std::string_view body, std::size_t end) {
  if (refused_) return;
  if (!handing_) {
    if (end - begin_ < min_size_) return;
    if (restart_) sink_.Restart();
    restart_ = false;
    handing_ = true;
    handed_ = begin_;
  }
  if (!sink_.Take(body.substr(handed_, end - handed_))) {
    refused_ = true;
    handing_ = false;
    return;
  }
  handed_ = end;
}

std::optional<LongRun> ArrivingRun::Run() const {
  if (reference_) return std::nullopt;
  return run_;
}

}  // namespace norvane::soap
