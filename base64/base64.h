// Moves whole files between disk and Base64 text (standard alphabet, with padding). Bytes are
// held in std::string. Encoding a loaded file and decoding that text gives the file back byte
// for byte.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/whole_file.h"

namespace norvane {

// Text given to FromBase64 that is not Base64.
class Base64Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that cannot be read or written; the message names the file and the reason.
class BinaryFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// All bytes of the file (empty for an empty file); throws BinaryFileError when it cannot be read.
std::string LoadBinaryFile(const std::filesystem::path& file_name);
// Base64 text of data, on one line (no line breaks); empty for empty data.
std::string ToBase64(std::string_view data);
// Bytes of Base64 text. Line breaks (LF or CR LF) anywhere are skipped; throws Base64Error for
// any other character outside the alphabet, a length that is not a multiple of four once the
// line breaks are gone, padding other than at the end, or padding after non-zero spare bits.
std::string FromBase64(std::string_view text);
// ToBase64 appended to out, reusing its room; lets a caller build an envelope around the text
// without copying it.
void AppendToBase64(std::string& out, std::string_view data);
// The Base64 text of the file's bytes appended to out, read and encoded piece by piece so that
// the file is never held whole; room_after more bytes are reserved behind it for the caller.
// Throws BinaryFileError as LoadBinaryFile does.
void AppendFileAsBase64(std::string& out, const std::filesystem::path& file_name,
                        std::size_t room_after = 0);
// FromBase64 appended to out, reusing its room; out is unchanged when it throws.
void AppendFromBase64(std::string& out, std::string_view text);
// Creates or replaces the file so that it holds exactly data. The bytes go to a new file beside
// it that is then renamed over it, so readers see the old or the new file, never a part; an
// existing file keeps its permission bits; by default the bytes reach the disk before the rename.
// Throws BinaryFileError, leaving the old file as it was, when that fails.
void SaveBinaryFile(const std::filesystem::path& file_name, std::string_view data,
                    const ReplaceOptions& options = {});
// SaveBinaryFile of FromBase64(text), decoded piece by piece straight into the new file: no
// buffer of the document's size, and the disk writes while the rest decodes. Throws Base64Error
// or BinaryFileError as those two do, with the old file left as it was.
void SaveBinaryFileFromBase64(const std::filesystem::path& file_name, std::string_view text,
                              const ReplaceOptions& options = {});

// SaveBinaryFileFromBase64 of a text handed over in pieces as it arrives (from the network, say):
// each piece decodes into the new file at once, except the last few characters, which may end
// the text with its padding. The new file is created with the first bytes and renamed over the
// old one by Commit; a writer destroyed without it leaves the old file as it was.
class Base64FileWriter {
 public:
  Base64FileWriter(std::filesystem::path file_name, const ReplaceOptions& options = {});
  // Decodes the next piece. Throws Base64Error (a line break included, which this writer does not
  // take) or BinaryFileError; the writer takes nothing more then.
  void Append(std::string_view text);
  // Forgets every piece: the text starts again.
  void Restart();
  // Decodes the text's end and replaces the file. Throws as Append.
  void Commit();

 private:
  void Decode(std::string_view quads, bool last);
  void Flush();

  std::filesystem::path file_name_;
  ReplaceOptions options_;
  std::unique_ptr<FileReplacement> file_;  // made anew by Restart
  std::string held_;                       // the last characters so far, which may end the text
  std::string bytes_;                      // decoded bytes not yet written
  bool broken_ = false;
};

}  // namespace norvane
