// Where the result of a server call, and the history's trouble, become what the tool's user
// reads: the one place in the tool that gives each way a call can end its message.
#pragma once

#include <string>

#include "protocol/call_result.h"
#include "protocol/connector.h"
#include "support/history_storage.h"

namespace norvane::cli {

// Options of the tool's calls: their progress goes to the console (a bar for long transfers).
CallOptions ConsoleWatched();

// The answer of result. Without one, the reason goes to standard error as the dialog's box
// would word it (a fault's text escaped as the server's own; nothing for a cancel), and
// CommandFailed(failure) is thrown; so it is for an empty answer, without a first line.
std::string AnswerOrFail(CallResult&& result, const std::string& failure);

// Writes each notice trouble holds to standard error, oldest first, and empties it.
void TellHistoryTrouble(ConnectionUtils::HistoryTrouble& trouble);

}  // namespace norvane::cli
