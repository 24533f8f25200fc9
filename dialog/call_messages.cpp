#include "dialog/call_messages.h"

namespace norvane {

bool TellCallResult(UserInterface& ui, const CallResult& result) {
  switch (result.kind) {
    case CallResult::Kind::kAnswer:
    case CallResult::Kind::kCancelled:
      return false;
    case CallResult::Kind::kFault:
      // The server refused: a failure, with the warning icon as every failure box has; its text
      // is the server's own.
      ui.MessageBox(result.text, kExclamation | kFromServer);
      return true;
    case CallResult::Kind::kNoAnswer:
    case CallResult::Kind::kUnsendable:
      ui.MessageBox(result.text, kExclamation);
      return true;
    case CallResult::Kind::kStepFailed:
      ui.MessageBox(result.text, kOkOnly);
      return true;
  }
  return false;
}

void TellHistoryTrouble(UserInterface& ui, ConnectionUtils::HistoryTrouble& trouble) {
  for (const ConnectionUtils::HistoryNotice& notice : trouble.Take())
    ui.MessageBox(notice.text, notice.style);
}

}  // namespace norvane
