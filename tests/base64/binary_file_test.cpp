#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base64/base64.h"
#include "tests/common/temp_folder.h"

namespace norvane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using BinaryFile = testing::TempFolderTest;

TEST_F(BinaryFile, FileGoesThroughBase64AndBackUnchanged) {
  std::string bytes;
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 256));
  Write(dir_ / "deck.ppt", bytes);
  SaveBinaryFile(dir_ / "copy.ppt", FromBase64(ToBase64(LoadBinaryFile(dir_ / "deck.ppt"))));
  EXPECT_EQ(Read(dir_ / "copy.ppt"), bytes);
}

TEST_F(BinaryFile, EmptyFileLoadsEmptyAndSavesEmpty) {
  Write(dir_ / "empty", "");
  EXPECT_EQ(LoadBinaryFile(dir_ / "empty"), "");
  SaveBinaryFile(dir_ / "out", "");
  EXPECT_TRUE(fs::exists(dir_ / "out"));
  EXPECT_EQ(fs::file_size(dir_ / "out"), 0u);
}

TEST_F(BinaryFile, SaveReplacesLongerFileAndKeepsItsPermissions) {
  Write(dir_ / "deck.ppt", std::string(5000, 'x'));
  fs::permissions(dir_ / "deck.ppt",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  SaveBinaryFile(dir_ / "deck.ppt", "new\0bytes"s);
  EXPECT_EQ(Read(dir_ / "deck.ppt"), "new\0bytes"s);
  EXPECT_EQ(fs::status(dir_ / "deck.ppt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names(), std::vector<std::string>{"deck.ppt"});
}

TEST_F(BinaryFile, LoadFailsClearlyForMissingFileOrFolder) {
  try {
    LoadBinaryFile(dir_ / "missing.ppt");
    FAIL() << "no error";
  } catch (const BinaryFileError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.ppt"), std::string::npos) << e.what();
  }
  EXPECT_THROW(LoadBinaryFile(dir_), BinaryFileError);
}

TEST_F(BinaryFile, FailedSaveLeavesTheOldStateAndNoTemporary) {
  EXPECT_THROW(SaveBinaryFile(dir_ / "no-such-folder" / "deck.ppt", "x"), BinaryFileError);
  // A folder in the way: the bytes are written beside it, then the rename fails.
  fs::create_directory(dir_ / "deck.ppt");
  Write(dir_ / "deck.ppt" / "inside", "kept");
  EXPECT_THROW(SaveBinaryFile(dir_ / "deck.ppt", "new"), BinaryFileError);
  EXPECT_EQ(Read(dir_ / "deck.ppt" / "inside"), "kept");
  EXPECT_EQ(Names(), std::vector<std::string>{"deck.ppt"});
}

TEST_F(BinaryFile, SaveIntoReadOnlyFolderFailsAndKeepsTheOldFile) {
  Write(dir_ / "deck.ppt", "old");
  fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::remove);
  if (::access(dir_.c_str(), W_OK) == 0) GTEST_SKIP() << "this user ignores permissions";
  EXPECT_THROW(SaveBinaryFile(dir_ / "deck.ppt", "new"), BinaryFileError);
  EXPECT_EQ(Read(dir_ / "deck.ppt"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"deck.ppt"});
}

}  // namespace
}  // namespace norvane
