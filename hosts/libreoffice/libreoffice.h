// Norvane's door to LibreOffice: where the office listens, reaching (or starting) it, and the
// Writer, Calc and Impress programs behind the host interfaces. No UNO type shows here.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "documents/session.h"

namespace norvane {

class OfficeLink;

// The UNO connection string Norvane uses: $NORVANE_OFFICE, else the OfficeConnection setting
// under Software\Belvano\Norvane, else the per-user pipe "pipe,name=norvane" (the one the
// extension makes the office accept).
std::string OfficeConnectionString();
// The soffice program of the installed office; "" when no office is installed.
std::string OfficeProgram();

// Connects to the office listening at connection; when nothing answers there, starts soffice
// accepting it (headless when there is no display) and waits up to wait for it. Throws
// HostError("LibreOffice could not be started: reason") when that fails.
std::shared_ptr<OfficeLink> ReachOffice(const std::string& connection,
                                        std::chrono::milliseconds wait = std::chrono::seconds(60));
// Connects to the office listening at connection without starting one; nullptr when nothing
// answers.
std::shared_ptr<OfficeLink> ConnectOffice(const std::string& connection);

// Writer (word), Calc (spreadsheet) and Impress (presentation) of the office behind link. The
// application objects stay usable while the office does; once it is gone every call throws
// HostError with the office bridge's reason.
HostFactories OfficeFactories(std::shared_ptr<OfficeLink> link);

}  // namespace norvane
