// The local sockets an office listens on for UNO pipe connections ("pipe,name=NAME"), and the
// check that one belongs to the current user before anything is sent through it: in a shared
// /tmp another account could have made the socket first.
#pragma once

#include <optional>
#include <string>

namespace norvane {

// The pipe name of a UNO connection string "pipe,name=NAME[,...]"; nullopt for other kinds.
std::optional<std::string> PipeNameOf(const std::string& connection);
// The socket the office makes for pipe name under the current user: /tmp/OSL_PIPE_<uid>_<name>
// (/var/tmp when /tmp is not writable).
std::string OfficePipePath(const std::string& name);
// Why the socket of pipe name must not be used: not a socket, owned by another account, or
// listened on by a process of another account (asked of the kernel, SO_PEERCRED, waiting at most
// 3 seconds). nullopt when it belongs to the current user or does not exist (nothing to talk to).
std::optional<std::string> ForeignOfficePipe(const std::string& name);

}  // namespace norvane
