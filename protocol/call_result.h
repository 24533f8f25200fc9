// How one server call ended: its answer, or why there is none, with the text the user is to
// read. Nothing in the protocol layer shows it; the dialog and the command-line tool each turn
// a result into their messages (dialog/call_messages.h, cli/call_messages.h).
#pragma once

#include <string>
#include <utility>

namespace norvane {

struct CallResult {
  enum class Kind {
    kAnswer,      // the server answered; text is its answer, which may be ""
    kFault,       // the server refused; text is its own fault text
    kNoAnswer,    // no reply could be read; text is the connection message with its reason line
    kUnsendable,  // a text held a character XML cannot carry; text says which; nothing was sent
    kStepFailed,  // a step of the call's own failed (an unreadable listing); text: what and why
    kCancelled,   // the user cancelled the transfer; text is ""
  };
  Kind kind = Kind::kAnswer;
  std::string text;
  // An answer whose long run went whole to CallOptions::run_sink (or decoded to text_sink): it
  // is text's bytes [run_at, run_at + run_size). npos when none did.
  std::size_t run_at = std::string::npos;
  std::size_t run_size = 0;

  static CallResult Of(Kind kind, std::string text = {}) { return {kind, std::move(text)}; }
  // True for an answer, even an empty one.
  bool Answered() const { return kind == Kind::kAnswer; }
  // The answer's text; "" when there is none.
  const std::string& Answer() const {
    static const std::string kNone;
    return Answered() ? text : kNone;
  }
  // The answer's text moved out; "" when there is none.
  std::string TakeAnswer() && { return Answered() ? std::move(text) : std::string(); }
};

}  // namespace norvane
