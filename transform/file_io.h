// Whole-file reads and atomic whole-file writes for the conversions; failures throw
// TransformError naming the file and the reason.
#pragma once

#include <string>
#include <string_view>

#include "platform/whole_file.h"

namespace norvane {

struct FileBytes {
  std::string bytes;
  std::string_view view() const { return bytes; }
};

// All bytes of the file at path.
FileBytes ReadWholeFile(const std::string& path);

// Replaces the file at path by bytes: writes a new file beside it, then renames it over path, so
// a failure leaves the old file (or none) in place and never a partial one. An existing file
// keeps its permission bits.
void WriteFileReplacing(const std::string& path, std::string_view bytes);

// The same replacement for bytes that come in pieces: the new file is created at the first
// piece, and replaces path at Finish; dropped unfinished, it leaves nothing behind.
class PiecewiseFileWriter {
 public:
  explicit PiecewiseFileWriter(const std::string& path);
  // Appends bytes to the new file.
  void Write(std::string_view bytes);
  // Appends the last bytes and puts the file in place of path.
  void Finish(std::string_view last);

 private:
  FileReplacement replacement_;
  bool created_ = false;
};

}  // namespace norvane
