#include "server/document_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <utility>

#include "server/server_fault.h"
#include "server/store_paths.h"

namespace tavrel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTypesFolder = "types";

// Held exclusively while entries and their type records change together, shared while they are
// read together; the slow parts (writing uploads, reading documents) run outside it. One for
// the whole process, so that several stores over one folder (a server, and a test seeding it)
// stay consistent with each other.
std::shared_mutex& CommitMutex() {
  static std::shared_mutex mutex;
  return mutex;
}

fs::path MetadataFolder(const fs::path& folder) {
  return folder / kMetadataFolder;
}
fs::path TypeRecordPath(const fs::path& folder, const std::string& name) {
  return MetadataFolder(folder) / kTypesFolder / name;
}

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// A file put by hand into the store has no type record; guess one from its extension.
int TypeFromExtension(const std::string& name) {
  std::string ext = fs::path(name).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".pdf") return 400;
  if (ext == ".ppt" || ext == ".pptx" || ext == ".pps" || ext == ".ppsx") return 300;
  if (ext == ".xls" || ext == ".xlsx" || ext == ".xml") return 200;
  return 100;
}

void WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const std::size_t chunk = std::min<std::size_t>(data.size(), std::size_t{1} << 30);
    const ssize_t n = ::write(fd, data.data(), chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "write");
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A file created beside its final place and removed again unless committed by a rename.
class PendingFile {
 public:
  PendingFile(const fs::path& folder, std::string_view prefix, std::string_view data) {
    std::string pattern = (folder / (std::string(prefix) + "XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "mkstemp");
    path_ = pattern;
    try {
      if (::fchmod(fd, 0644) != 0) throw std::system_error(errno, std::generic_category());
      WriteAll(fd, data);
      if (::fsync(fd) != 0) throw std::system_error(errno, std::generic_category(), "fsync");
    } catch (...) {
      ::close(fd);
      ::unlink(path_.c_str());
      throw;
    }
    if (::close(fd) != 0) {
      const int error = errno;
      ::unlink(path_.c_str());
      throw std::system_error(error, std::generic_category(), "close");
    }
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  // Renames it over target (atomically replacing any file there).
  void CommitAs(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      throw std::system_error(errno, std::generic_category(), "rename");
    }
    path_.clear();
  }

 private:
  fs::path path_;
};

}  // namespace

StoredDocument::StoredDocument(StoredDocument&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), type_(other.type_) {}

StoredDocument::~StoredDocument() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t StoredDocument::ReadAt(std::uint64_t offset, char* buffer, std::size_t n) {
  while (true) {
    const ssize_t got = ::pread(fd_, buffer, n, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "read");
  }
}

DocumentStore::DocumentStore(const fs::path& root) {
  std::error_code error;
  root_ = fs::canonical(root, error);
  if (error || !fs::is_directory(root_)) {
    throw std::runtime_error("store folder " + root.string() + " is not an existing folder");
  }
}

fs::path DocumentStore::ResolveFolder(std::string_view dir) const {
  fs::path folder = root_;
  for (const std::string& name : SplitFolderPath(dir)) {
    folder /= name;
    std::error_code error;
    // symlink_status: a link is never followed, so nothing outside the root is reached.
    if (!fs::is_directory(fs::symlink_status(folder, error))) {
      throw ServerFault("Folder not found: " + Quoted(dir));
    }
  }
  return folder;
}

int DocumentStore::RecordedType(const fs::path& folder, const std::string& name) const {
  std::ifstream record(TypeRecordPath(folder, name));
  std::string text;
  if (record >> text) {
    int type = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), type);
    if (error == std::errc() && end == text.data() + text.size()) return type;
  }
  return TypeFromExtension(name);
}

std::vector<StoreEntry> DocumentStore::List(std::string_view dir) const {
  const fs::path folder = ResolveFolder(dir);
  std::vector<StoreEntry> entries;
  std::shared_lock lock(CommitMutex());
  for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
    std::string name = item.path().filename().string();
    // Names that are not UTF-8 (files put in by hand) cannot travel in the listing.
    if (name == kMetadataFolder || !IsValidUtf8(name)) continue;
    const fs::file_status status = item.symlink_status();
    if (fs::is_directory(status)) {
      entries.push_back({std::move(name), kFolderType});
    } else if (fs::is_regular_file(status)) {
      const int type = RecordedType(folder, name);
      entries.push_back({std::move(name), type});
    }
  }
  lock.unlock();
  std::sort(entries.begin(), entries.end(), [](const StoreEntry& a, const StoreEntry& b) {
    const bool a_folder = a.type == kFolderType, b_folder = b.type == kFolderType;
    return a_folder != b_folder ? a_folder : a.name < b.name;
  });
  return entries;
}

void DocumentStore::Delete(std::string_view dir, std::string_view name) {
  CheckEntryName(name);
  const fs::path folder = ResolveFolder(dir);
  const std::string entry_name(name);
  const fs::path entry = folder / entry_name;
  std::unique_lock lock(CommitMutex());
  std::error_code error;
  const fs::file_status status = fs::symlink_status(entry, error);
  if (fs::is_directory(status)) {
    for (const fs::directory_entry& item : fs::directory_iterator(entry)) {
      if (item.path().filename() != kMetadataFolder) {
        throw ServerFault("Folder is not empty: " + Quoted(name));
      }
    }
    fs::remove_all(MetadataFolder(entry));
    fs::remove(entry);
  } else if (fs::is_regular_file(status)) {
    fs::remove(entry);
    fs::remove(TypeRecordPath(folder, entry_name), error);  // absent for files put by hand
  } else {
    throw ServerFault("Not found: " + Quoted(name));
  }
}

void DocumentStore::CreateFolder(std::string_view dir, std::string_view name) {
  CheckEntryName(name);
  const fs::path folder = ResolveFolder(dir);
  const fs::path entry = folder / std::string(name);
  std::unique_lock lock(CommitMutex());
  if (::mkdir(entry.c_str(), 0755) != 0) {
    if (errno == EEXIST) throw ServerFault("An entry of that name already exists: " + Quoted(name));
    throw ServerFault("Could not create the folder " + Quoted(name) + ": " + std::strerror(errno));
  }
}

StoredDocument DocumentStore::Fetch(std::string_view dir, std::string_view name) const {
  CheckEntryName(name);
  const fs::path folder = ResolveFolder(dir);
  const std::string entry_name(name);
  std::shared_lock lock(CommitMutex());
  const int fd = ::open((folder / entry_name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw ServerFault("Document not found: " + Quoted(name));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw ServerFault("Not a document: " + Quoted(name));
  }
  return StoredDocument(fd, static_cast<std::uint64_t>(info.st_size),
                        RecordedType(folder, entry_name));
}

void DocumentStore::Store(std::string_view dir, std::string_view name, int type,
                          std::string_view text) {
  CheckEntryName(name);
  const fs::path folder = ResolveFolder(dir);
  const std::string entry_name(name);
  const fs::path entry = folder / entry_name;
  const fs::path types_folder = MetadataFolder(folder) / kTypesFolder;
  try {
    fs::create_directories(types_folder);
    // The slow writes happen before taking the lock; only the two renames are under it.
    PendingFile document(MetadataFolder(folder), "upload-", text);
    PendingFile type_record(MetadataFolder(folder), "type-", std::to_string(type) + "\n");
    std::unique_lock lock(CommitMutex());
    std::error_code error;
    const fs::file_status status = fs::symlink_status(entry, error);
    if (fs::is_directory(status)) {
      throw ServerFault("A folder of that name already exists: " + Quoted(name));
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
      throw ServerFault("Not a document: " + Quoted(name));
    }
    type_record.CommitAs(types_folder / entry_name);
    document.CommitAs(entry);
  } catch (const std::system_error& failure) {  // file system errors included
    throw ServerFault("Could not store " + Quoted(name) + ": " + failure.code().message());
  }
}

}  // namespace tavrel
