#include "platform/whole_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/temp_folder.h"

namespace norvane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class WholeFileTest : public testing::TempFolderTest {
 protected:
  mode_t ModeOf(const std::string& name) const {
    struct stat info {};
    EXPECT_EQ(::stat(PathOf(name).c_str(), &info), 0);
    return info.st_mode & 07777;
  }
};

TEST_F(WholeFileTest, ReadsEveryByteOfLargeEmptyAndSizelessFiles) {
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 256));
  Write("large", bytes);
  EXPECT_EQ(ReadEntireFile(PathOf("large")), bytes);
  Write("empty", "");
  EXPECT_EQ(ReadEntireFile(PathOf("empty")), "");
  // The kernel reports size 0 for this file: it is read to its end all the same.
  EXPECT_TRUE(ReadEntireFile("/proc/self/status").starts_with("Name:"));
}

TEST_F(WholeFileTest, ReadFailuresNameTheFile) {
  try {
    ReadEntireFile(PathOf("missing.rtf"));
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find(PathOf("missing.rtf")), std::string::npos) << e.what();
  }
  EXPECT_THROW(ReadEntireFile(dir_.string()), FileError);
}

TEST_F(WholeFileTest, ReplaceSetsPermissionBitsAsAsked) {
  struct Case {
    std::optional<mode_t> old_mode;  // unset: no old file
    std::optional<mode_t> asked;
    mode_t expected;
  };
  const mode_t umask_before = ::umask(022);
  for (const Case& c : {Case{0640, std::nullopt, 0640}, Case{0644, 0600, 0600},
                        Case{std::nullopt, std::nullopt, 0644}, Case{std::nullopt, 0600, 0600}}) {
    fs::remove(dir_ / "file");
    if (c.old_mode) {
      Write("file", std::string(5000, 'x'));
      ASSERT_EQ(::chmod(PathOf("file").c_str(), *c.old_mode), 0);
    }
    ReplaceFile(PathOf("file"), "new\0bytes"s, {.mode = c.asked});
    EXPECT_EQ(Read("file"), "new\0bytes"s);
    EXPECT_EQ(ModeOf("file"), c.expected)
        << std::oct << c.old_mode.value_or(0) << " " << c.asked.value_or(0);
    EXPECT_EQ(Names(), std::vector<std::string>{"file"});
  }
  ::umask(umask_before);
}

TEST_F(WholeFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  Write("file", "old");
  // Files may grow to 1000 bytes only: the write of the new bytes fails half-way.
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(ReplaceFile(PathOf("file"), std::string(5000, 'n')), FileError);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
  EXPECT_EQ(Read("file"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"file"});
}

TEST_F(WholeFileTest, FailedCreateOrRenameKeepsTheOldStateAndLeavesNoTemporary) {
  try {
    ReplaceFile(PathOf("no-such-folder/file"), "x");
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("no-such-folder/file"), std::string::npos) << e.what();
  }
  // A folder in the way: the bytes are written beside it, then the rename fails.
  fs::create_directory(dir_ / "file");
  Write("file/inside", "kept");
  EXPECT_THROW(ReplaceFile(PathOf("file"), "new"), FileError);
  EXPECT_EQ(Read("file/inside"), "kept");
  EXPECT_EQ(Names(), std::vector<std::string>{"file"});
}

TEST_F(WholeFileTest, ReplaceInReadOnlyFolderFailsAndKeepsTheOldFile) {
  Write("file", "old");
  fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::remove);
  if (::access(dir_.c_str(), W_OK) == 0) GTEST_SKIP() << "this user ignores permissions";
  EXPECT_THROW(ReplaceFile(PathOf("file"), "new"), FileError);
  EXPECT_EQ(Read("file"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"file"});
}

TEST_F(WholeFileTest, WriterFillsTheNewFileByNameAndCommitPutsItInPlace) {
  Write("file", "old");
  ASSERT_EQ(::chmod(PathOf("file").c_str(), 0640), 0);
  {
    FileReplacement replacement(PathOf("file"));
    std::ofstream(replacement.path(), std::ios::binary) << "new";
    EXPECT_EQ(Read("file"), "old");
    replacement.Commit();
  }
  EXPECT_EQ(Read("file"), "new");
  EXPECT_EQ(ModeOf("file"), 0640u);
  EXPECT_EQ(Names(), std::vector<std::string>{"file"});
}

TEST_F(WholeFileTest, UncommittedOrUnwrittenReplacementLeavesTheTargetAlone) {
  Write("file", "old");
  {
    FileReplacement abandoned(PathOf("file"));
    std::ofstream(abandoned.path(), std::ios::binary) << "new";
  }
  EXPECT_EQ(Read("file"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"file"});

  FileReplacement unwritten(PathOf("file"));
  EXPECT_THROW(unwritten.Commit(), FileError);
  EXPECT_EQ(Read("file"), "old");
}

// A process killed while writing leaves its new file behind; the next writer removes it, but
// not the one a live writer is filling, nor anything else.
TEST_F(WholeFileTest, StaleReplacementsOfAGoneWriterAreRemoved) {
  // No process has the number pid_max; a finished child's number could be reused at once by a
  // busy machine.
  pid_t gone = 0;
  std::ifstream("/proc/sys/kernel/pid_max") >> gone;
  ASSERT_GT(gone, 0);
  const std::string dead = "history.anna.tmp-" + std::to_string(gone) + "-0";
  const std::string live = "history.anna.tmp-" + std::to_string(::getpid()) + "-3";
  for (const std::string& name :
       {dead, live, std::string("history.anna"),
        "history.annabel.tmp-" + std::to_string(gone) + "-0", std::string("history.anna.tmp-x-1"),
        std::string("history.anna.tmp-12")}) {
    Write(name, "bytes");
  }
  RemoveStaleReplacements(PathOf("history.anna"));
  std::vector<std::string> kept = {"history.anna", "history.anna.tmp-12", live,
                                   "history.anna.tmp-x-1",
                                   "history.annabel.tmp-" + std::to_string(gone) + "-0"};
  std::sort(kept.begin(), kept.end());  // where the live one sorts depends on its number
  EXPECT_EQ(Names(), kept);
  RemoveStaleReplacements(PathOf("no-such-folder/history.anna"));  // nothing to do, no failure
}

}  // namespace
}  // namespace norvane
