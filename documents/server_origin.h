// Where a work copy came from: a small record beside it, <work folder>/.tavrel-origin/<file
// name>, written when a document is opened from (or saved to) a Tavrel server and read when the
// office saves the copy again. The record is text, one "key=value" a line after a version line:
//
//   norvane-origin 1
//   server=docs.example.com:8080      the domain as the dialog had it
//   user=anna
//   folder=/Reports/2026              the server folder ("/" the root)
//   name=Budget.xml                   the name on the server
//   type=200                          the document type code
//   sha256=<64 lower-case hex digits> digest of the server content as it was received or sent
//
// Values are UTF-8 with "%", CR, LF and NUL written as %25, %0D, %0A and %00. Unknown keys are
// skipped, so later versions may add some; a record of another version is not read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/doc_types.h"

struct evp_md_ctx_st;

namespace norvane {

struct ServerOrigin {
  std::string server, user, folder, name;
  DocTypeCode type = doctype::kNone;
  std::string digest;  // SHA-256, 64 lower-case hex digits
};

// The folder, inside a work folder, that holds the records.
inline constexpr const char* kOriginFolder = ".tavrel-origin";

// SHA-256 of bytes as 64 lower-case hex digits; throws std::runtime_error when the library
// offers no SHA-256 (a broken installation).
std::string Sha256Hex(std::string_view bytes);

// Sha256Hex of bytes given in pieces; throws as it does.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  // Forgets every piece.
  void Reset();
  void Update(std::string_view bytes);
  // The digest of the pieces so far; the next Update starts a new one.
  std::string Hex();

 private:
  evp_md_ctx_st* context_;  // OpenSSL's EVP_MD_CTX
};

// The record's text; DecodeOrigin's inverse.
std::string EncodeOrigin(const ServerOrigin& origin);
// The record in text; nullopt for another version, a missing key, a bad type or digest.
std::optional<ServerOrigin> DecodeOrigin(std::string_view text);

// Path of the record of the work copy at workCopy (a file path, not a folder).
std::string OriginRecordPath(const std::string& work_copy);
// Writes the record of workCopy atomically, owner-only (the folder 0700, made when missing).
// Throws FileError when it cannot.
void WriteOrigin(const std::string& work_copy, const ServerOrigin& origin);
// The record of workCopy; nullopt when there is none or it is not a record (over 64 KiB
// included). Throws nothing.
std::optional<ServerOrigin> ReadOrigin(const std::string& work_copy);
// Removes the record of workCopy; nothing when there is none. Throws nothing.
void RemoveOrigin(const std::string& work_copy);

// Where the document lies: "docs.example.com/Reports/2026", the domain without its "http://"
// or "https://", the root folder as the domain alone.
std::string ServerPlace(const ServerOrigin& origin);
// The window title of a server document: "Budget.xml (docs.example.com/Reports/2026)", the
// name and its ServerPlace.
std::string ServerTitle(const ServerOrigin& origin);

}  // namespace norvane
