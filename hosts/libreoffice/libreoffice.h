// Norvane's door to LibreOffice: where the office listens, reaching (or starting) it, and the
// Writer, Calc and Impress programs behind the host interfaces. No UNO type shows here.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "documents/session.h"

namespace norvane {

class OfficeLink;

// The UNO connection string Norvane uses: $NORVANE_OFFICE, else the OfficeConnection setting
// under Software\Belvano\Norvane, else the per-user pipe "pipe,name=norvane" (the one the
// extension makes the office accept).
std::string OfficeConnectionString();
// The soffice program of the installed office; "" when no office is installed.
std::string OfficeProgram();

// Default of the setting "OfficeTimeout" under Software\Belvano\Norvane.
inline constexpr std::chrono::seconds kDefaultOfficeTimeout{120};
// The setting "OfficeTimeout" (a dword or decimal text, in seconds): the longest one call of the
// office may go unanswered before Norvane gives up its connection. Missing, zero or unreadable:
// kDefaultOfficeTimeout.
std::chrono::seconds OfficeTimeout();

// Connects to the office listening at connection; when nothing answers there, starts soffice
// accepting it (headless when there is no display, without a Start Center either way) and waits
// up to wait for it. Throws HostError("LibreOffice could not be started: reason") when that
// fails, and HostError naming the socket and its owner when a pipe connection's socket is
// another account's (see ForeignOfficePipe), without starting anything. Calls over the link
// wait at most OfficeTimeout() each.
std::shared_ptr<OfficeLink> ReachOffice(const std::string& connection,
                                        std::chrono::milliseconds wait = std::chrono::seconds(60));
// Starts the installed office's soffice with args (after the program's name), its standard
// streams on /dev/null, in a session of its own (so its process group has its id); returns its
// process id. Throws HostError("LibreOffice could not be started: reason").
int StartOfficeProcess(const std::vector<std::string>& args);
// Connects to the office started as pid (a child of this process) once it accepts at
// connection, trying for up to wait. Throws HostError("LibreOffice could not be started: reason")
// when soffice ends with a failure or wait passes.
std::shared_ptr<OfficeLink> AwaitOffice(const std::string& connection, int pid,
                                        std::chrono::milliseconds wait);
// Connects to the office listening at connection without starting one; nullptr when nothing
// answers. Calls over the link, the first handshake included, wait at most timeout each; an
// office that accepts but does not answer in time gives HostError, and so does a pipe whose
// socket is another account's.
std::shared_ptr<OfficeLink> ConnectOffice(const std::string& connection,
                                          std::chrono::milliseconds timeout = OfficeTimeout());

// Writer (word), Calc (spreadsheet) and Impress (presentation) of the office behind link. The
// application objects stay usable while the office does; once it is gone, or has not answered
// within the link's time-out, every call throws HostError with the reason.
HostFactories OfficeFactories(const std::shared_ptr<OfficeLink>& link);

}  // namespace norvane
