// New folders and documents are owner-only whatever the operator's umask allows, and entries
// that exist keep the modes they have.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "server/demo_store.h"
#include "server/document_store.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// umask returns the previous mask, which the destructor restores. The mask is process-wide for as
// long as the object lives.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

class StoreModesTest : public ::testing::Test {
 protected:
  StoreModesTest() {
    std::string pattern = (fs::temp_directory_path() / "tavrel-modes-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself, which is why the pattern is passed as
    // writable data().
    root_ = ::mkdtemp(pattern.data());
  }
  ~StoreModesTest() override { fs::remove_all(root_); }

  static unsigned Mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    // lstat does not follow links. The mask keeps the permission bits together with the setuid,
    // setgid and sticky bits.
    return info.st_mode & 07777;
  }

  // Every folder below top (top included) has folder_mode, every file file_mode; returns how
  // many files there were.
  static int ExpectModes(const fs::path& top, unsigned folder_mode, unsigned file_mode) {
    EXPECT_EQ(Mode(top), folder_mode) << top;
    int files = 0;
    // Anything that is not a directory counts as a file.
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
      const bool folder = entry.is_directory();
      files += folder ? 0 : 1;
      EXPECT_EQ(Mode(entry.path()), folder ? folder_mode : file_mode) << entry.path();
    }
    return files;
  }

  fs::path root_;
};

TEST_F(StoreModesTest, NewEntriesAreOwnerOnlyUnderAnyUmask) {
  // Both the usual 022 and a strict 077 must still give exactly 0700 for folders and 0600 for
  // files.
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    const ScopedUmask scoped(mask);
    const fs::path store_root = root_ / ("store-" + std::to_string(mask)) / "store";
    CreateDemoContent(store_root);
    DocumentStore store(store_root);
    store.CreateFolder("/", "New");
    store.Store("/New", "a.rtf", 100, "first");
    store.Store("/New", "a.rtf", 200, "replaced");
    // Documents and their type records alike, the metadata folders among the folders.
    EXPECT_EQ(ExpectModes(store_root, 0700, 0600), 2 * 5);
    EXPECT_EQ(Mode(store_root / "New" / ".tavrel" / "types" / "a.rtf"), 0600u);
  }
}

// The hand-made folder and document keep 0755 and 0644. A new document inside the old folder, and
// the demo entries created next to them, are owner-only.
TEST_F(StoreModesTest, ExistingEntriesKeepTheirModes) {
  const ScopedUmask scoped(022);
  const fs::path store_root = root_ / "store";
  fs::create_directories(store_root / "Old");
  std::ofstream(store_root / "Old" / "old.rtf") << "by hand";
  fs::permissions(store_root, fs::perms(0755));
  fs::permissions(store_root / "Old", fs::perms(0755));
  fs::permissions(store_root / "Old" / "old.rtf", fs::perms(0644));

  CreateDemoContent(store_root);
  DocumentStore(store_root).Store("/Old", "new.rtf", 100, "x");

  EXPECT_EQ(Mode(store_root), 0755u);
  EXPECT_EQ(Mode(store_root / "Old"), 0755u);
  EXPECT_EQ(Mode(store_root / "Old" / "old.rtf"), 0644u);
  EXPECT_EQ(Mode(store_root / "Old" / "new.rtf"), 0600u);
  EXPECT_EQ(Mode(store_root / "Reports"), 0700u);
  EXPECT_EQ(Mode(store_root / "Welcome.rtf"), 0600u);
}

}  // namespace
}  // namespace tavrel
