// Whole-file reads and atomic whole-file replacement. Every failure throws FileError with the
// file's name and the system's reason.
#pragma once

#include <sys/types.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace norvane {

// A file that cannot be read or written; the message names the file and the reason.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// All bytes of the file (empty for an empty file); reads on to the end even when the file grows
// meanwhile or is a pipe. Throws FileError for a missing or unreadable file or a folder.
std::string ReadEntireFile(const std::string& path);

// A file read from start to end in pieces the caller's buffers hold, so that it is never held
// whole. Opening and reading fail as ReadEntireFile does.
class FileReader {
 public:
  explicit FileReader(const std::string& path);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  // The size of a regular file when it was opened (a hint: it may grow); 0 for a pipe.
  std::size_t ExpectedSize() const { return expected_; }
  // Fills [out, out + room) as far as the file goes; fewer bytes than room only at its end.
  std::size_t Read(char* out, std::size_t room);

 private:
  std::string path_;
  int fd_ = -1;
  std::size_t expected_ = 0;
};

struct ReplaceOptions {
  // Permission bits of the new file; unset keeps an existing file's, or gives a new one 0666
  // less the umask.
  std::optional<mode_t> mode = std::nullopt;
  // Flushes the bytes to the disk before the rename, so a crash leaves the old or the new file.
  bool sync = true;
};

// Creates or replaces the file so that it holds exactly data, by way of a new file beside it
// renamed over it: readers see the old or the new file, never a part. Throws FileError when that
// fails, leaving the old file (or none) and no temporary behind.
void ReplaceFile(const std::string& path, std::string_view data,
                 const ReplaceOptions& options = {});

// Removes the new files of replacements of path that were never finished (path + ".tmp-PID-N",
// left by a process killed while writing) whose process PID no longer runs; a replacement in
// progress in another process is left alone. Failures are ignored: the files only take room.
void RemoveStaleReplacements(const std::string& path);

// The same replacement for a writer that fills the new file itself, by name or through Create().
class FileReplacement {
 public:
  // Picks a fresh name beside target; nothing is created and the target is untouched yet.
  explicit FileReplacement(std::string target, const ReplaceOptions& options = {});
  // Removes the new file unless Commit succeeded.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Name of the new file; a writer may create or replace it by this name.
  const std::string& path() const { return temporary_; }
  // Creates the new file, never one someone else made, and returns its descriptor (owned here,
  // valid until Commit). Throws FileError.
  int Create();
  // Appends bytes to the new file, creating it first (as Create) when nothing has yet. With sync
  // asked for, the disk starts writing every few megabytes already, so that Commit's flush has
  // little left to wait for. Throws FileError.
  void Write(std::string_view bytes);
  // Gives the new file its permission bits, syncs it if asked, renames it over the target. Throws
  // FileError, removing the new file and leaving the target, when that or the new file is missing.
  void Commit();

 private:
  std::string target_;
  std::string temporary_;
  std::optional<mode_t> mode_;
  bool sync_;
  int fd_ = -1;
  bool committed_ = false;
  off_t written_ = 0;   // bytes Write has put into the file
  off_t flushing_ = 0;  // bytes whose writing out to the disk has been started
};

}  // namespace norvane
