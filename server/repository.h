// What the server keeps documents in: a folder on disk (DocumentStore) or a PostgreSQL database
// shared by several server instances (PgRepository). Both give the same answers and faults.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/document_text.h"

namespace tavrel {

inline constexpr int kFolderType = 1;

struct StoreEntry {
  std::string name;
  int type = 0;  // kFolderType or the document type (100, 200, 300, 400)
};

// An opened stored document; it stays readable as it was when a later store replaces it.
class StoredDocument {
 public:
  StoredDocument(int fd, std::uint64_t size, int type) : fd_(fd), size_(size), type_(type) {}
  StoredDocument(StoredDocument&& other) noexcept;
  StoredDocument& operator=(StoredDocument&&) = delete;
  ~StoredDocument();

  int type() const { return type_; }
  std::uint64_t size() const { return size_; }
  // Reads up to n bytes from offset; returns 0 at the end; throws std::system_error on a read
  // error.
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t n) const;

 private:
  int fd_;
  std::uint64_t size_;
  int type_;
};

// All operations take server folder paths ("/" or "/a/b") and plain entry names, and throw
// ServerFault (with a text fit for the client) for bad paths, missing or clashing entries and
// failed writes. Implementations are safe to use from several threads at once.
class Repository {
 public:
  virtual ~Repository() = default;

  // Folders first, then documents, each sorted by name (byte order).
  virtual std::vector<StoreEntry> List(std::string_view dir) const = 0;
  // Deletes a document or an empty folder.
  virtual void Delete(std::string_view dir, std::string_view name) = 0;
  // Fails when any entry of that name exists.
  virtual void CreateFolder(std::string_view dir, std::string_view name) = 0;
  // Opens a document for reading.
  virtual StoredDocument Fetch(std::string_view dir, std::string_view name) const = 0;
  // Creates or replaces a document atomically: readers see the old or the new text and type,
  // never a mixture; a failed store leaves the old document untouched.
  virtual void Store(std::string_view dir, std::string_view name, int type,
                     const DocumentText& text) = 0;
  void Store(std::string_view dir, std::string_view name, int type, std::string_view text) {
    Store(dir, name, type, DocumentText(text));
  }
  // Clears what an interrupted store left behind; only for start-up. Returns how many
  // leftovers went.
  virtual std::size_t RemoveStaleUploads() = 0;
  // Throws std::runtime_error, with a short reason, unless the store answers now (its folder is
  // there, or a round trip to the database succeeds).
  virtual void CheckHealth() const = 0;
};

}  // namespace tavrel
