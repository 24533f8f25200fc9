// An in-memory spreadsheet program: save-as writes the workbook's XML Spreadsheet bytes
// (kFileFormatXmlSpreadsheet only).
#pragma once

#include <memory>

#include "documents/host_interfaces.h"
#include "hosts/memory_program.h"

namespace norvane {

// A new application object of the running in-memory spreadsheet program.
std::shared_ptr<SpreadsheetApplication> MakeMemorySpreadsheetApplication(
    std::shared_ptr<MemoryProgram> program);

}  // namespace norvane
