// An in-memory word processor: save-as writes the document's RTF bytes (format 6 only).
#pragma once

#include <memory>

#include "documents/host_interfaces.h"
#include "hosts/memory_program.h"

namespace norvane {

// RTF, the one save format of the in-memory word processor.
inline constexpr int kWordFormatRtf = 6;

// A new application object of the running in-memory word processor program.
std::shared_ptr<WordApplication> MakeMemoryWordApplication(std::shared_ptr<MemoryProgram> program);

}  // namespace norvane
