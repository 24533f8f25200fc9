// Where the result of a server call, and the history's trouble, become what the dialog's user
// sees: the one place that gives each way a call can end its message box.
#pragma once

#include "platform/user_interface.h"
#include "protocol/call_result.h"
#include "support/history_storage.h"

namespace norvane {

// Shows on ui how result ended without an answer: a fault in a warning box marked kFromServer
// (the server's own text), the connection message and a refused text in a warning box, a failed
// step of the call's own in a plain box. An answer (even an empty one) and a cancel show
// nothing. True when a box was shown.
bool TellCallResult(UserInterface& ui, const CallResult& result);

// Shows on ui each notice trouble holds, oldest first, and empties it.
void TellHistoryTrouble(UserInterface& ui, ConnectionUtils::HistoryTrouble& trouble);

}  // namespace norvane
