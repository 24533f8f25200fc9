// An in-memory word processor: save-as writes the document's RTF bytes (kFileFormatRtf only).
#pragma once

#include <memory>

#include "documents/host_interfaces.h"
#include "hosts/memory_program.h"

namespace norvane {

// A new application object of the running in-memory word processor program.
std::shared_ptr<WordApplication> MakeMemoryWordApplication(std::shared_ptr<MemoryProgram> program);

}  // namespace norvane
