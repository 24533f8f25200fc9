// An in-memory presentation program: save-as writes the presentation's binary bytes (format 1
// only).
#pragma once

#include <memory>

#include "documents/host_interfaces.h"
#include "hosts/memory_program.h"

namespace norvane {

// Presentation, the one save format of the in-memory presentation program.
inline constexpr int kPresentationFormatPpt = 1;

// A new application object of the running in-memory presentation program.
std::shared_ptr<PresentationApplication> MakeMemoryPresentationApplication(
    std::shared_ptr<MemoryProgram> program);

}  // namespace norvane
