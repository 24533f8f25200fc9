#include "server/document_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <utility>

#include "platform/utf8.h"
#include "server/server_fault.h"
#include "server/store_paths.h"

namespace tavrel {

namespace fs = std::filesystem;

namespace {

constexpr char kTypesFolder[] = "types";
constexpr std::string_view kUploadPrefix = "upload-";
constexpr std::string_view kTypePrefix = "type-";

// Held exclusively while entries and their type records change together, shared while they are
// read together; the slow parts (writing uploads, reading documents) run outside it. One for
// the whole process, so that several stores over one folder (a server, and a test seeding it)
// stay consistent with each other.
std::shared_mutex& CommitMutex() {
  static std::shared_mutex mutex;
  return mutex;
}

const std::string& MetadataName() {
  static const std::string kName(kMetadataFolder);
  return kName;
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

// The types folder of a store folder, empty when there is none (or it is not a real folder).
Fd OpenTypesFolder(int folder) {
  const Fd metadata = OpenFolderAt(folder, MetadataName());
  return metadata ? OpenFolderAt(metadata.get(), kTypesFolder) : Fd();
}

int RecordedType(int types_folder, const std::string& name) {
  if (types_folder >= 0) {
    if (const Fd record = OpenRegularFileAt(types_folder, name)) {
      char text[32];
      const ssize_t got = ::read(record.get(), text, sizeof text);
      if (got > 0) {
        std::string_view digits(text, static_cast<std::size_t>(got));
        while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.back()))) {
          digits.remove_suffix(1);
        }
        int type = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), type);
        if (error == std::errc() && end == digits.data() + digits.size()) return type;
      }
    }
  }
  return TypeFromExtension(name);
}

// The folder name inside parent, created when missing; throws std::system_error when it cannot
// be made or is anything but a real folder (a symbolic link included).
Fd MakeFolderAt(int parent, const std::string& name) {
  if (::mkdirat(parent, name.c_str(), kFolderMode) != 0 && errno != EEXIST) {
    throw std::system_error(errno, std::generic_category(), "mkdir");
  }
  Fd folder = OpenFolderAt(parent, name);
  if (!folder) throw std::system_error(errno, std::generic_category(), "open folder");
  return folder;
}

// A file created in a folder beside its final place and removed again unless committed by a
// rename.
class PendingFile {
 public:
  PendingFile(int folder, std::string_view prefix, const DocumentText& data) : folder_(folder) {
    // Text received into a temporary file on the store's file system is named, not copied.
    if (const auto whole = data.WholeFile();
        whole && ::ftruncate(*whole, static_cast<off_t>(data.size())) == 0) {
      if (auto linked = LinkTemporaryAt(*whole, folder, prefix)) {
        name_ = std::move(*linked);
        if (::fsync(*whole) != 0) {
          const int error = errno;
          ::unlinkat(folder_, name_.c_str(), 0);
          throw std::system_error(error, std::generic_category(), "fsync");
        }
        return;
      }
    }
    auto [file, name] = CreateTemporaryAt(folder, prefix);
    name_ = std::move(name);
    try {
      data.WriteTo(file.get());
      if (::fsync(file.get()) != 0)
        throw std::system_error(errno, std::generic_category(), "fsync");
      if (::close(file.release()) != 0) {
        throw std::system_error(errno, std::generic_category(), "close");
      }
    } catch (...) {
      ::unlinkat(folder_, name_.c_str(), 0);
      throw;
    }
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() {
    if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
  }
  // Renames it over target inside target_folder (atomically replacing any file there).
  void CommitAs(int target_folder, const std::string& target) {
    if (::renameat(folder_, name_.c_str(), target_folder, target.c_str()) != 0) {
      throw std::system_error(errno, std::generic_category(), "rename");
    }
    name_.clear();
  }

 private:
  int folder_;
  std::string name_;
};

// Removes stale upload temporaries below folder; returns how many.
std::size_t RemoveStaleUploadsBelow(int folder) {
  std::size_t removed = 0;
  for (const std::string& name : FolderNames(folder)) {
    const Fd child = OpenFolderAt(folder, name);
    if (!child) continue;
    if (name != kMetadataFolder) {
      removed += RemoveStaleUploadsBelow(child.get());
      continue;
    }
    for (const std::string& item : FolderNames(child.get())) {
      if (!IsTemporaryName(item, kUploadPrefix) && !IsTemporaryName(item, kTypePrefix)) continue;
      struct stat info {};
      if (::fstatat(child.get(), item.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(info.st_mode) && ::unlinkat(child.get(), item.c_str(), 0) == 0) {
        ++removed;
      }
    }
  }
  return removed;
}

}  // namespace

StoredDocument::StoredDocument(StoredDocument&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), type_(other.type_) {}

StoredDocument::~StoredDocument() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t StoredDocument::ReadAt(std::uint64_t offset, char* buffer, std::size_t n) const {
  while (true) {
    const ssize_t got = ::pread(fd_, buffer, n, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "read");
  }
}

DocumentStore::DocumentStore(const fs::path& root) {
  std::error_code error;
  root_ = fs::canonical(root, error);
  if (!error) root_fd_ = Fd(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (error || !root_fd_) {
    throw std::runtime_error("store folder " + root.string() + " is not an existing folder");
  }
}

void DocumentStore::CheckHealth() const {
  struct stat info {};
  if (::fstat(root_fd_.get(), &info) != 0) throw std::runtime_error("the store folder is unusable");
  if (info.st_nlink == 0) throw std::runtime_error("the store folder was removed");
}

Fd DocumentStore::OpenFolder(std::string_view dir) const {
  Fd folder(::openat(root_fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) throw ServerFault("Folder not found: " + Quoted(dir));
  for (const std::string& name : SplitFolderPath(dir)) {
    folder = OpenFolderAt(folder.get(), name);
    if (!folder) throw ServerFault("Folder not found: " + Quoted(dir));
  }
  return folder;
}

std::vector<StoreEntry> DocumentStore::List(std::string_view dir) const {
  const Fd folder = OpenFolder(dir);
  std::vector<StoreEntry> entries;
  std::shared_lock lock(CommitMutex());
  const Fd types = OpenTypesFolder(folder.get());
  for (std::string& name : FolderNames(folder.get())) {
    // Names that are not UTF-8 or hold control characters (files put in by hand) cannot
    // travel in the listing or be asked for again.
    if (name == kMetadataFolder || !norvane::utf8::IsValid(name) ||
        FirstControlCharacter(name) != 0 || name.find('\0') != std::string::npos) {
      continue;
    }
    struct stat info {};
    if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      entries.push_back({std::move(name), kFolderType});
    } else if (S_ISREG(info.st_mode)) {
      const int type = RecordedType(types.get(), name);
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

// Every Repository operation takes (dir, name) in the order of the server's own operations; the
// interface has about 90 call sites (the dialog's tests among them), so the order stays.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void DocumentStore::Delete(std::string_view dir, std::string_view name) {
  CheckEntryName(name);
  const Fd folder = OpenFolder(dir);
  const std::string entry_name(name);
  std::unique_lock lock(CommitMutex());
  struct stat info {};
  const bool exists = ::fstatat(folder.get(), entry_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  try {
    if (exists && S_ISDIR(info.st_mode)) {
      const Fd entry = OpenFolderAt(folder.get(), entry_name);
      if (!entry) throw ServerFault("Not found: " + Quoted(name));
      for (const std::string& item : FolderNames(entry.get())) {
        if (item != kMetadataFolder) throw ServerFault("Folder is not empty: " + Quoted(name));
      }
      RemoveTreeAt(entry.get(), MetadataName());
      if (::unlinkat(folder.get(), entry_name.c_str(), AT_REMOVEDIR) != 0) {
        throw std::system_error(errno, std::generic_category(), "remove");
      }
    } else if (exists && S_ISREG(info.st_mode)) {
      if (::unlinkat(folder.get(), entry_name.c_str(), 0) != 0) {
        throw std::system_error(errno, std::generic_category(), "remove");
      }
      // Absent for files put in by hand.
      if (const Fd types = OpenTypesFolder(folder.get())) {
        ::unlinkat(types.get(), entry_name.c_str(), 0);
      }
    } else {
      throw ServerFault("Not found: " + Quoted(name));
    }
  } catch (const std::system_error& failure) {
    throw ServerFault::StoreError("Could not delete " + Quoted(name) + ": " +
                                  failure.code().message());
  }
}

// Every Repository operation takes (dir, name) in the order of the server's own operations; the
// interface has about 90 call sites (the dialog's tests among them), so the order stays.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void DocumentStore::CreateFolder(std::string_view dir, std::string_view name) {
  CheckEntryName(name);
  const Fd folder = OpenFolder(dir);
  std::unique_lock lock(CommitMutex());
  if (::mkdirat(folder.get(), std::string(name).c_str(), kFolderMode) != 0) {
    if (errno == EEXIST) throw ServerFault("An entry of that name already exists: " + Quoted(name));
    throw ServerFault::StoreError("Could not create the folder " + Quoted(name) + ": " +
                                  std::strerror(errno));
  }
}

// Every Repository operation takes (dir, name) in the order of the server's own operations; the
// interface has about 90 call sites (the dialog's tests among them), so the order stays.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
StoredDocument DocumentStore::Fetch(std::string_view dir, std::string_view name) const {
  CheckEntryName(name);
  const Fd folder = OpenFolder(dir);
  const std::string entry_name(name);
  std::shared_lock lock(CommitMutex());
  Fd file(
      ::openat(folder.get(), entry_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file) throw ServerFault("Document not found: " + Quoted(name));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    throw ServerFault("Not a document: " + Quoted(name));
  }
  const int type = RecordedType(OpenTypesFolder(folder.get()).get(), entry_name);
  return StoredDocument(file.release(), static_cast<std::uint64_t>(info.st_size), type);
}

// Every Repository operation takes (dir, name) in the order of the server's own operations; the
// interface has about 90 call sites (the dialog's tests among them), so the order stays.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void DocumentStore::Store(std::string_view dir, std::string_view name, int type,
                          const DocumentText& text) {
  CheckEntryName(name);
  const Fd folder = OpenFolder(dir);
  const std::string entry_name(name);
  try {
    const Fd metadata = MakeFolderAt(folder.get(), MetadataName());
    const Fd types = MakeFolderAt(metadata.get(), kTypesFolder);
    // The slow writes happen before taking the lock; only the two renames are under it.
    PendingFile document(metadata.get(), kUploadPrefix, text);
    const std::string type_text = std::to_string(type) + "\n";
    PendingFile type_record(metadata.get(), kTypePrefix, DocumentText(type_text));
    std::unique_lock lock(CommitMutex());
    struct stat info {};
    if (::fstatat(folder.get(), entry_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISDIR(info.st_mode)) {
        throw ServerFault("A folder of that name already exists: " + Quoted(name));
      }
      if (!S_ISREG(info.st_mode)) throw ServerFault("Not a document: " + Quoted(name));
    }
    type_record.CommitAs(types.get(), entry_name);
    document.CommitAs(folder.get(), entry_name);
  } catch (const std::system_error& failure) {  // file system errors included
    throw ServerFault::StoreError("Could not store " + Quoted(name) + ": " +
                                  failure.code().message());
  }
}

std::size_t DocumentStore::RemoveStaleUploads() {
  std::unique_lock lock(CommitMutex());
  return RemoveStaleUploadsBelow(root_fd_.get());
}

}  // namespace tavrel
