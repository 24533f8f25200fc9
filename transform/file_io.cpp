#include "transform/file_io.h"

#include "platform/whole_file.h"
#include "transform/transform.h"

namespace norvane {

FileBytes ReadWholeFile(const std::string& path) {
  try {
    return FileBytes{ReadEntireFile(path)};
  } catch (const FileError& e) {
    throw TransformError(e.what());
  }
}

void WriteFileReplacing(const std::string& path, std::string_view bytes) {
  try {
    // A converted document is a working copy that the next save rewrites: no flush to the disk.
    ReplaceFile(path, bytes, {.sync = false});
  } catch (const FileError& e) {
    throw TransformError(e.what());
  }
}

}  // namespace norvane
