// The Base64 codec's file ends: the platform's whole-file read and atomic replacement, with
// their failures reported as BinaryFileError.
#include "base64/base64.h"
#include "platform/whole_file.h"

namespace norvane {

std::string LoadBinaryFile(const std::filesystem::path& FileName) {
  try {
    return ReadEntireFile(FileName.string());
  } catch (const FileError& e) {
    throw BinaryFileError(e.what());
  }
}

void SaveBinaryFile(const std::filesystem::path& FileName, std::string_view Data) {
  try {
    // Synced before the rename, so a crash leaves one whole file: the old or the new.
    ReplaceFile(FileName.string(), Data, {.sync = true});
  } catch (const FileError& e) {
    throw BinaryFileError(e.what());
  }
}

}  // namespace norvane
