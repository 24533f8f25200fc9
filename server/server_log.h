// Where the server writes what an operator should see: failed logins, a broken users file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tavrel {

// Receives one line of log text, without the line end; called from any thread.
using LogSink = std::function<void(std::string_view line)>;

// Writes "tavrel-server: LINE" to standard error, one whole line at a time.
LogSink StandardErrorLog();

// text with every byte outside printable ASCII written as \xHH, so a name sent by a client
// cannot forge log lines or drive the terminal that shows the log.
std::string Printable(std::string_view text);

}  // namespace tavrel
