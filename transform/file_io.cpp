/*
 * Wraps the platform's whole-file read, atomic replace and staged replacement, rethrowing each
 * FileError as a TransformError with the same message. PiecewiseFileWriter creates its replacement
 * on the first Write, then Finish appends and commits.
 */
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

PiecewiseFileWriter::PiecewiseFileWriter(const std::string& path)
    : replacement_(path, {.sync = false}) {}

void PiecewiseFileWriter::Write(std::string_view bytes) {
  try {
    if (!created_) replacement_.Create();
    // Set only after Create succeeds, so a failed Create is retried by the next Write.
    created_ = true;
    replacement_.Write(bytes);
  } catch (const FileError& e) {
    throw TransformError(e.what());
  }
}

void PiecewiseFileWriter::Finish(std::string_view last) {
  // Going through Write means a Finish with no earlier Write, even with empty bytes, still creates
  // the file before committing.
  Write(last);
  try {
    replacement_.Commit();
  } catch (const FileError& e) {
    throw TransformError(e.what());
  }
}

}  // namespace norvane
