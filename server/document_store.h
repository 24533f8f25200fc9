// The folder store: folders and documents on disk below one root folder. Each document is a file
// holding the text exactly as uploaded; its type code lives in the hidden metadata folder beside
// it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "server/folder_fd.h"
#include "server/repository.h"

namespace tavrel {

// All operations take server folder paths ("/" or "/a/b") and plain entry names, and throw
// ServerFault (with a text fit for the client) for bad paths, missing or clashing entries and
// failed writes. Every path is walked one name at a time from the root without following a
// symbolic link, the hidden metadata included. Safe to use from several threads at once.
class DocumentStore final : public Repository {
 public:
  // Throws std::runtime_error unless root is an existing folder.
  explicit DocumentStore(const std::filesystem::path& root);

  // Folders first, then documents, each sorted by name; hidden metadata, symbolic links and
  // names that are not UTF-8 are left out. A file without a recorded type gets one from its
  // extension.
  void CheckHealth() const override;
  std::vector<StoreEntry> List(std::string_view dir) const override;
  // Deletes a document or an empty folder.
  void Delete(std::string_view dir, std::string_view name) override;
  // Fails when any entry of that name exists.
  void CreateFolder(std::string_view dir, std::string_view name) override;
  // Opens a document for reading.
  StoredDocument Fetch(std::string_view dir, std::string_view name) const override;
  // Creates or replaces a document atomically: readers see the old or the new text and type,
  // never a mixture; a failed store leaves the old document untouched.
  using Repository::Store;
  void Store(std::string_view dir, std::string_view name, int type,
             const DocumentText& text) override;
  // Removes the upload temporaries an interrupted store left in the metadata folders of the
  // whole tree; only for start-up, when no store is in progress. Returns how many went.
  std::size_t RemoveStaleUploads() override;

  const std::filesystem::path& root() const { return root_; }

 private:
  Fd OpenFolder(std::string_view dir) const;

  std::filesystem::path root_;
  Fd root_fd_;
};

}  // namespace tavrel
