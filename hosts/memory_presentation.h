// An in-memory presentation program: save-as writes the presentation's binary bytes
// (kFileFormatPresentation only).
#pragma once

#include <memory>

#include "documents/host_interfaces.h"
#include "hosts/memory_program.h"

namespace norvane {

// A new application object of the running in-memory presentation program.
std::shared_ptr<PresentationApplication> MakeMemoryPresentationApplication(
    std::shared_ptr<MemoryProgram> program);

}  // namespace norvane
