#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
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

// Read in pieces, a file gives the text of its whole bytes, whatever its length around a piece's
// edge (3 MiB) and whether it is a file or a pipe; the room asked behind the text is there.
TEST_F(BinaryFile, FileAppendedAsBase64PieceByPiece) {
  const std::size_t piece = std::size_t{3} << 20;
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{5}, piece - 1, piece,
                                 piece + 1, 2 * piece + 2}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    Write(dir_ / "deck.ppt", bytes);
    std::string text = "<ppt>";
    AppendFileAsBase64(text, dir_ / "deck.ppt", 6);
    EXPECT_TRUE(text == "<ppt>" + ToBase64(bytes));
    EXPECT_GE(text.capacity(), text.size() + 6);
  }
  // A pipe has no size to go by: it is read to its end all the same.
  const std::string bytes(piece + 4, 'p');
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(dir_ / "pipe", std::ios::binary) << bytes; });
  std::string from_pipe;
  AppendFileAsBase64(from_pipe, dir_ / "pipe");
  writer.join();
  EXPECT_TRUE(from_pipe == ToBase64(bytes));
  EXPECT_THROW(AppendFileAsBase64(from_pipe, dir_ / "missing.ppt"), BinaryFileError);
  EXPECT_THROW(AppendFileAsBase64(from_pipe, dir_), BinaryFileError);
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

namespace norvane {
namespace {

// Decoding straight into the file writes what decoding in memory and saving writes, across the
// pieces it decodes at a time, and refuses what FromBase64 refuses, leaving the old file.
TEST_F(BinaryFile, SaveFromBase64WritesWhatDecodingAndSavingWrites) {
  std::string bytes;
  for (int i = 0; i < (7 << 20); ++i) bytes.push_back(static_cast<char>(i * 13 + i / 4099));
  const std::string text = ToBase64(bytes);
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3},
                                 std::size_t{3} << 20, bytes.size()}) {
    const std::string_view expected = std::string_view(bytes).substr(0, size);
    SaveBinaryFileFromBase64(dir_ / "deck.ppt", ToBase64(expected));
    EXPECT_TRUE(Read(dir_ / "deck.ppt") == expected) << size;
  }
  SaveBinaryFileFromBase64(dir_ / "lines.ppt", text.substr(0, 76) + "\r\n" + text.substr(76, 76));
  EXPECT_EQ(Read(dir_ / "lines.ppt"), FromBase64(text.substr(0, 152)));

  Write(dir_ / "deck.ppt", "old copy");
  const std::string four_mib_padded = ToBase64(std::string((3 << 20) - 1, 'x'));  // ends "="
  ASSERT_EQ(four_mib_padded.size(), std::size_t{4} << 20);
  for (const std::string& bad : {text.substr(0, 5), text.substr(0, 8) + "*" + text.substr(9),
                                 four_mib_padded + "QUJD", text + "QQ=="}) {
    EXPECT_THROW(FromBase64(bad), Base64Error);
    EXPECT_THROW(SaveBinaryFileFromBase64(dir_ / "deck.ppt", bad), Base64Error);
    EXPECT_EQ(Read(dir_ / "deck.ppt"), "old copy");
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"deck.ppt", "lines.ppt"}));
  EXPECT_THROW(SaveBinaryFileFromBase64(dir_ / "no-such-folder" / "x", "QUJD"), BinaryFileError);
}

// Text handed over in pieces of every size from 1 byte decodes as the whole text does, and what
// the whole text refuses, pieces refuse too, leaving the old file.
TEST_F(BinaryFile, TextArrivingInPiecesWritesWhatTheWholeTextWrites) {
  std::string bytes;
  for (int i = 0; i < (3 << 20) + 2; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 251));
  const std::string text = ToBase64(bytes);  // ends in "="
  const auto write_in_pieces = [&](std::string_view whole, std::size_t piece) {
    Base64FileWriter writer(dir_ / "deck.ppt");
    for (std::size_t at = 0; at < whole.size(); at += piece) writer.Append(whole.substr(at, piece));
    writer.Commit();
  };
  for (const std::size_t piece : {1, 2, 3, 4, 5, 7, 16384, 1 << 20, 3 << 20}) {
    const std::string_view whole = piece < 16 ? std::string_view(text).substr(0, 4000) : text;
    write_in_pieces(whole, piece);
    EXPECT_TRUE(Read(dir_ / "deck.ppt") == FromBase64(whole)) << piece;
  }
  write_in_pieces("", 1);
  EXPECT_EQ(Read(dir_ / "deck.ppt"), "");

  Write(dir_ / "deck.ppt", "old copy");
  for (const std::string& bad :
       {text.substr(0, 5), text.substr(0, 8) + "*" + text.substr(9), text + "QUJD",
        "QQ==" + text.substr(0, 4000), text.substr(0, 76) + "\n" + text.substr(76, 76)}) {
    EXPECT_THROW(write_in_pieces(bad, 3), Base64Error);
    EXPECT_THROW(write_in_pieces(bad, 1 << 20), Base64Error);
    EXPECT_EQ(Read(dir_ / "deck.ppt"), "old copy");
  }

  // Starting again forgets what came before.
  Base64FileWriter writer(dir_ / "deck.ppt");
  writer.Append("////");
  writer.Restart();
  writer.Append("QUJD");
  writer.Commit();
  EXPECT_EQ(Read(dir_ / "deck.ppt"), "ABC");
  EXPECT_EQ(Names(), (std::vector<std::string>{"deck.ppt"}));
}

}  // namespace
}  // namespace norvane
