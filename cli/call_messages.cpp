/*
 * Turns the end of a server call into either its answer text or a message box followed by
 * CommandFailed, and passes each stored history notice to the user interface; ConsoleWatched
 * builds call options whose progress callback forwards reports to UI().Progress.
 */
#include "cli/call_messages.h"

#include "cli/command_support.h"
#include "dialog/context.h"
#include "platform/user_interface.h"

namespace norvane::cli {

CallOptions ConsoleWatched() {
  CallOptions options;
  // The lambda captures nothing, so UI() is looked up at each progress report rather than when the
  // options are built.
  options.progress = [](const TransferProgress& p) { return UI().Progress(p); };
  return options;
}

std::string AnswerOrFail(CallResult&& result, const std::string& failure) {
  switch (result.kind) {
    case CallResult::Kind::kAnswer:
      // An answer with empty text breaks out just as a cancel does, so it also reaches the throw.
      if (!result.text.empty()) return std::move(result.text);
      break;
    case CallResult::Kind::kCancelled:
      break;
    case CallResult::Kind::kFault:
      UI().MessageBox(result.text, kExclamation | kFromServer);
      break;
    case CallResult::Kind::kNoAnswer:
    case CallResult::Kind::kUnsendable:
      UI().MessageBox(result.text, kExclamation);
      break;
    case CallResult::Kind::kStepFailed:
      UI().MessageBox(result.text, kOkOnly);
      break;
  }
  // Every case except an answer with text ends here, after its message box if it has one.
  throw CommandFailed(failure);
}

void TellHistoryTrouble(ConnectionUtils::HistoryTrouble& trouble) {
  for (const ConnectionUtils::HistoryNotice& notice : trouble.Take())
    UI().MessageBox(notice.text, notice.style);
}

}  // namespace norvane::cli
