// A workbook converted piece by piece as its answer arrives gives the file its whole answer
// gives, however the pieces cut its characters.
#include "documents/arriving_answer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/windows1252.h"
#include "tests/common/temp_folder.h"

namespace norvane {
namespace {

using ArrivingAnswer = testing::TempFolderTest;

CallResult WholeAnswer(const std::string& text) {
  CallResult result = CallResult::Of(CallResult::Kind::kAnswer, text);
  result.run_at = 0;
  result.run_size = text.size();
  return result;
}

TEST_F(ArrivingAnswer, AWorkbookInPiecesOfAnySizeIsWrittenAsItsWholeAnswer) {
  // One, two, three and four bytes a character, one Windows-1252 cannot hold, and stray bytes.
  std::string text;
  for (int i = 0; i < 3000; ++i)
    text += "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE4\xB8\xAD\x80\xC3";
  std::string expected = text;
  Utf8ToWin1252InPlace(expected);
  for (const std::size_t piece : {1, 2, 3, 5, 7, 4096}) {
    SCOPED_TRACE(piece);
    ArrivingWorkbook arriving(dir_ / "book.xml");
    for (std::size_t at = 0; at < text.size(); at += piece)
      ASSERT_TRUE(arriving.Take(std::string_view(text).substr(at, piece)));
    ASSERT_TRUE(arriving.Commit(WholeAnswer(text)));
    EXPECT_TRUE(Read(dir_ / "book.xml") == expected + "\r\n");
    EXPECT_EQ(arriving.Digest(), Sha256Hex(text));
  }

  // An answer that is more than what arrived leaves the file as it was, and nothing beside it.
  Write(dir_ / "book.xml", "old copy");
  ArrivingWorkbook partial(dir_ / "book.xml");
  ASSERT_TRUE(partial.Take(std::string(2 << 20, 'x')));
  CallResult longer = WholeAnswer(std::string(2 << 20, 'x'));
  longer.text += "tail";
  EXPECT_FALSE(partial.Commit(longer));
  EXPECT_EQ(Read(dir_ / "book.xml"), "old copy");
  EXPECT_EQ(Names(), std::vector<std::string>{"book.xml"});

  ArrivingDigest digest;
  ASSERT_TRUE(digest.Take("abc"));
  EXPECT_EQ(digest.Of(WholeAnswer("abc")), Sha256Hex("abc"));
  ASSERT_TRUE(digest.Take("abc"));
  EXPECT_EQ(digest.Of(CallResult::Of(CallResult::Kind::kAnswer, "other")), Sha256Hex("other"));
}

}  // namespace
}  // namespace norvane
