// Whole-file reads and atomic whole-file writes for the conversions; failures throw
// TransformError naming the file and the reason.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace norvane {

struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::string_view view() const { return {data.get(), size}; }
};

// All bytes of the file at path.
FileBytes ReadWholeFile(const std::string& path);

// Replaces the file at path by bytes: writes a new file beside it, then renames it over path, so
// a failure leaves the old file (or none) in place and never a partial one.
void WriteFileReplacing(const std::string& path, std::string_view bytes);

}  // namespace norvane
