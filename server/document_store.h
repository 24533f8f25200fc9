// Folders and documents on disk below one root folder. Each document is a file holding the
// text exactly as uploaded; its type code lives in the hidden metadata folder beside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "server/folder_fd.h"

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
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t n);

 private:
  int fd_;
  std::uint64_t size_;
  int type_;
};

// All operations take server folder paths ("/" or "/a/b") and plain entry names, and throw
// ServerFault (with a text fit for the client) for bad paths, missing or clashing entries and
// failed writes. Every path is walked one name at a time from the root without following a
// symbolic link, the hidden metadata included. Safe to use from several threads at once.
class DocumentStore {
 public:
  // Throws std::runtime_error unless root is an existing folder.
  explicit DocumentStore(const std::filesystem::path& root);

  // Folders first, then documents, each sorted by name; hidden metadata, symbolic links and
  // names that are not UTF-8 are left out. A file without a recorded type gets one from its
  // extension.
  std::vector<StoreEntry> List(std::string_view dir) const;
  // Deletes a document or an empty folder.
  void Delete(std::string_view dir, std::string_view name);
  // Fails when any entry of that name exists.
  void CreateFolder(std::string_view dir, std::string_view name);
  // Opens a document for reading.
  StoredDocument Fetch(std::string_view dir, std::string_view name) const;
  // Creates or replaces a document atomically: readers see the old or the new text and type,
  // never a mixture; a failed store leaves the old document untouched.
  void Store(std::string_view dir, std::string_view name, int type, std::string_view text);
  // Removes the upload temporaries an interrupted store left in the metadata folders of the
  // whole tree; only for start-up, when no store is in progress. Returns how many went.
  std::size_t RemoveStaleUploads();

  const std::filesystem::path& root() const { return root_; }

 private:
  Fd OpenFolder(std::string_view dir) const;

  std::filesystem::path root_;
  Fd root_fd_;
};

}  // namespace tavrel
