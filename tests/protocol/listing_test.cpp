/*
 * Tests ParseListing, ParseListingNumber and the GetFileType and IsInFileList lookups against a
 * function-static listing. Each ParseRules case starts from the one-entry kPrevious and checks the
 * arrays afterwards, and for failure cases also the exact ListingError text. A well-formed files
 * root replaces the arrays with one slot per child, an unreadable answer gives a single blank
 * entry, and a well-formed answer with another root leaves the previous listing. A bad number or a
 * child that is not an element throws after the arrays have been sized to all children and filled
 * up to the failing one.
 */
#include "protocol/listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace norvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The listing the tests read into.
Listing& Held() {
  static Listing listing;
  return listing;
}

// The three arrays of the listing, copied out by Current so that ParseCase can state an expected
// result with a default ==.
struct Seen {
  std::vector<std::string> names;
  std::vector<std::int16_t> types, access;
  bool operator==(const Seen&) const = default;
};

// Prints each entry as a (name,type,access) triple so a failed comparison shows the arrays side by
// side.
void PrintTo(const Seen& l, std::ostream* os) {
  *os << "{";
  for (std::size_t i = 0; i < l.names.size(); ++i) {
    *os << "(" << l.names[i] << "," << l.types[i] << "," << l.access[i] << ")";
  }
  *os << "}";
}

Seen Current() {
  return {Held().FileNames, Held().FileTypes, Held().FileAccess};
}

// One entry with non-zero type and access, so an answer that leaves the listing alone can be told
// apart from one that yields a blank {"", 0, 0} entry.
const Seen kPrevious{{"old"}, {100}, {5}};

struct ParseCase {
  const char* name;
  std::string answer;
  Seen expected;
  // Null means the parse must not throw. Otherwise it must throw a ListingError whose what()
  // equals this text exactly.
  const char* error = nullptr;  // the ListingError text, when the answer is a failure
};

class ParseRules : public ::testing::TestWithParam<ParseCase> {
 protected:
  // Seeds the shared listing with kPrevious so every case shows whether the parse replaced or kept
  // it.
  void SetUp() override {
    Held() = Listing();
    Held().FileNames = kPrevious.names;
    Held().FileTypes = kPrevious.types;
    Held().FileAccess = kPrevious.access;
  }
  void TearDown() override { Held() = Listing(); }
};

// The arrays are compared in both branches, so the state a failure leaves behind is pinned down as
// well. For example, in TypeNotANumber entry 2 keeps its name "b" but not its valid access, and
// entry 3 stays blank.
TEST_P(ParseRules, ListingAfterParse) {
  const ParseCase& c = GetParam();
  if (c.error) {
    try {
      ParseListing(c.answer, Held());
      ADD_FAILURE() << "no ListingError";
    } catch (const ListingError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  } else {
    ParseListing(c.answer, Held());
  }
  EXPECT_EQ(Current(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Listing, ParseRules,
    ::testing::Values(
        ParseCase{"EntriesInOrderWhitespaceBetweenIgnored",
                  "<?xml version=\"1.0\"?>\r\n<files>\n  <file name=\"b\" type=\"100\" "
                  "access=\"1\"/>\n\t<folder name=\"a\" type=\"1\"/>\r\n  <x name=\"c\" "
                  "type=\"400\" access=\"-2\"></x>\n</files>",
                  {{"b", "a", "c"}, {100, 1, 400}, {1, 0, -2}}},
        ParseCase{"DeclaredEncodingIgnoredTextIsUtf8",
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><files><f name=\"Ãœ é\"/>"
                  "</files>",
                  {{"Ãœ é"}, {0}, {0}}},
        ParseCase{"MissingAndOtherAttributesLeaveDefaults",
                  "<files><f/><f Name=\"X\" TYPE=\"1\" size=\"9\" name=\"n\"/></files>",
                  {{"", "n"}, {0, 0}, {0, 0}}},
        ParseCase{"ReferencesAndNormalisationInValues",
                  "<files><f name=\"a&amp;b&#10;c&#9;d\te\" type=\" 12\t\" access=\"+7\"/>"
                  "</files>",
                  {{"a&b\nc\td e"}, {12}, {7}}},
        ParseCase{"ZeroFractionIsAWholeNumber",
                  "<files><f name=\"a\" type=\"100.0\" access=\"0.00\"/><f type=\"1.\"/></files>",
                  {{"a", ""}, {100, 1}, {0, 0}}},
        ParseCase{"NumberLimits",
                  "<files><f type=\"-32768\" access=\"32767\"/><f type=\"-0\" access=\"007\"/>"
                  "</files>",
                  {{"", ""}, {-32768, 0}, {32767, 7}}},
        ParseCase{"NoChildrenGivesNoEntries", "<files>\n  \n</files>", {}},
        ParseCase{"NotXmlGivesOneBlankEntry", "Access denied", {{""}, {0}, {0}}},
        ParseCase{"UnclosedRootGivesOneBlankEntry", "<files><f name=\"a\"/>", {{""}, {0}, {0}}},
        ParseCase{"TextAfterRootGivesOneBlankEntry",
                  "<files><f name=\"a\"/></files>junk",
                  {{""}, {0}, {0}}},
        ParseCase{"TwoRootsGiveOneBlankEntry", "<files/><files/>", {{""}, {0}, {0}}},
        // What a lenient parser takes but XML does not is not well-formed either.
        ParseCase{"RepeatedAttributeGivesOneBlankEntry",
                  "<files><f name=\"a\" name=\"b\" type=\"1\"/></files>",
                  {{""}, {0}, {0}}},
        ParseCase{"RepeatedAttributeOfAnyElement",
                  "<files><f name=\"a\"><g x=\"1\" x=\"1\"/></f></files>",
                  {{""}, {0}, {0}}},
        ParseCase{"LessThanInValueGivesOneBlankEntry",
                  "<files><f name=\"a<b\" type=\"1\"/></files>",
                  {{""}, {0}, {0}}},
        ParseCase{"UndefinedEntityGivesOneBlankEntry",
                  "<files><f name=\"a&nbsp;b\" type=\"1\"/></files>",
                  {{""}, {0}, {0}}},
        ParseCase{"UndefinedEntityInTextGivesOneBlankEntry",
                  "<files><f name=\"a\">&foo;</f></files>",
                  {{""}, {0}, {0}}},
        ParseCase{"LoneAmpersandGivesOneBlankEntry",
                  "<files><f name=\"a & b\"/></files>",
                  {{""}, {0}, {0}}},
        ParseCase{"MalformedCharacterNumbersGiveOneBlankEntry",
                  "<files><f name=\"&#X41;&#65\"/></files>",
                  {{""}, {0}, {0}}},
        ParseCase{"CommentsAroundTheRootAreFine",
                  "<!-- listing --><files><f name=\"a\"/></files><!-- end -->\n",
                  {{"a"}, {0}, {0}}},
        ParseCase{"CommentOnlyGivesOneBlankEntry", "<!-- nothing -->", {{""}, {0}, {0}}},
        ParseCase{"OtherRootLeavesTheListing", "<error>no such folder</error>", kPrevious},
        ParseCase{"RootNameIsCaseSensitive", "<Files><f name=\"a\"/></Files>", kPrevious},
        ParseCase{"TypeNotANumber",
                  "<files><f name=\"a\" type=\"1\"/><f name=\"b\" type=\"1.5\" access=\"3\"/>"
                  "<f name=\"c\"/></files>",
                  {{"a", "b", ""}, {1, 0, 0}, {0, 0, 0}},
                  "Entry 2 has type=\"1.5\", which is not a whole number from -32768 to 32767."},
        ParseCase{"AccessOutOfRange",
                  "<files><f name=\"a\" access=\"32768\" type=\"1\"/></files>",
                  {{"a"}, {0}, {0}},
                  "Entry 1 has access=\"32768\", which is not a whole number from -32768 to "
                  "32767."},
        ParseCase{"EmptyType",
                  "<files><f type=\"\"/></files>",
                  {{""}, {0}, {0}},
                  "Entry 1 has type=\"\", which is not a whole number from -32768 to 32767."},
        ParseCase{"HexType",
                  "<files><f type=\"&amp;H10\"/></files>",
                  {{""}, {0}, {0}},
                  "Entry 1 has type=\"&H10\", which is not a whole number from -32768 to 32767."},
        ParseCase{"CommentChild",
                  "<files><f name=\"a\"/><!-- x --><f name=\"b\"/></files>",
                  {{"a", "", ""}, {0, 0, 0}, {0, 0, 0}},
                  "Entry 2 of the listing is not an element."},
        ParseCase{"TextChild",
                  "<files>\n<f name=\"a\"/>\nstray\n<f name=\"b\"/></files>",
                  {{"a", "", ""}, {0, 0, 0}, {0, 0, 0}},
                  "Entry 2 of the listing is not an element."},
        ParseCase{"CdataChild",
                  "<files><![CDATA[x]]></files>",
                  {{""}, {0}, {0}},
                  "Entry 1 of the listing is not an element."},
        ParseCase{"ProcessingInstructionChild",
                  "<files><?pi x?><f name=\"a\"/></files>",
                  {{"", ""}, {0, 0}, {0, 0}},
                  "Entry 1 of the listing is not an element."}),
    [](const auto& test) { return std::string(test.param.name); });

// Accepts blanks and tabs around the number, one sign, leading zeros, and a fraction made only of
// zeros, even an empty one as in "300.". It rejects a leading newline, a non-ASCII digit,
// exponents, hex, empty or repeated fractions, and anything outside -32768..32767, including
// "32768.0".
TEST(ListingNumber, ReadsAsTheListingDefines) {
  EXPECT_EQ(ParseListingNumber(" \t-12 "), -12);
  EXPECT_EQ(ParseListingNumber("+32767"), 32767);
  EXPECT_EQ(ParseListingNumber("000000000000000000000001"), 1);
  // A fraction of zeros is the same whole number.
  EXPECT_EQ(ParseListingNumber("100.0"), 100);
  EXPECT_EQ(ParseListingNumber(" -7.000 "), -7);
  EXPECT_EQ(ParseListingNumber("300."), 300);
  for (const char* bad :
       {"", " ", "-", "+-1", "1 2", "1e3", "0x1", "-32769", "99999999999999999999", "\n1", "٣",
        "100.5", "100.01", ".0", "1.0.0", "32768.0", "1,0"}) {
    EXPECT_EQ(ParseListingNumber(bad), std::nullopt) << bad;
  }
}

// Children are self-closed and carry no access attribute, so every access is left at 0.
std::string FilesWith(int count) {
  std::string answer = "<files>";
  for (int i = 0; i < count; ++i) answer += "<f name=\"" + std::to_string(i) + "\" type=\"100\"/>";
  return answer + "</files>";
}

// 32767 children are the most that are read in full; the last one, named "32766", is also
// reachable through lookup.
TEST(ListingSize, At32767EntriesEveryEntryIsRead) {
  Held() = Listing();
  ParseListing(FilesWith(32767), Held());
  EXPECT_EQ(Held().FileNames.size(), 32767u);
  EXPECT_EQ(Held().FileNames.back(), "32766");
  EXPECT_EQ(GetFileType(Held(), "32766"), 100);
}

// With one child too many, the parse throws only after the arrays have been sized to all 32768
// children. Indices up to 32766 are filled, while the last slot keeps a blank name even though its
// element has one.
TEST(ListingSize, The32768thEntryIsAFailure) {
  Held() = Listing();
  EXPECT_THROW(ParseListing(FilesWith(32768), Held()), ListingError);
  ASSERT_EQ(Held().FileNames.size(), 32768u);
  EXPECT_EQ(Held().FileNames[32766], "32766");
  EXPECT_EQ(Held().FileNames[32767], "");
  EXPECT_EQ(Held().FileTypes[32767], 0);
}

class Lookups : public ::testing::Test {
 protected:
  void SetUp() override { Held() = Listing(); }
  void TearDown() override { Held() = Listing(); }
};

// GetFileType returns the type of the first exact, case-sensitive match, so "Report" gives 200 and
// not the later duplicate's 1. An unknown name and an untyped entry both give 0, so only
// IsInFileList tells them apart. A trailing blank is not trimmed.
TEST_F(Lookups, FirstExactCaseSensitiveMatch) {
  ParseListing(
      "<files><f name=\"Report\" type=\"200\"/><f name=\"report\" type=\"300\"/>"
      "<f name=\"Report\" type=\"1\"/><f name=\"untyped\"/></files>",
      Held());
  EXPECT_EQ(GetFileType(Held(), "Report"), 200);
  EXPECT_EQ(GetFileType(Held(), "report"), 300);
  EXPECT_EQ(GetFileType(Held(), "REPORT"), 0);
  EXPECT_FALSE(IsInFileList(Held(), "REPORT"));
  EXPECT_FALSE(IsInFileList(Held(), "Report "));
  EXPECT_TRUE(IsInFileList(Held(), "untyped"));
  EXPECT_EQ(GetFileType(Held(), "untyped"), 0);
}

// A fresh listing and an empty files root both hold no entries, so even the empty name is not
// found.
TEST_F(Lookups, NoEntriesAnswerNothing) {
  EXPECT_FALSE(IsInFileList(Held(), ""));  // never listed
  ParseListing("<files/>", Held());
  EXPECT_THAT(Held().FileNames, IsEmpty());
  EXPECT_FALSE(IsInFileList(Held(), ""));
  EXPECT_EQ(GetFileType(Held(), ""), 0);
}

// An unreadable answer yields one blank entry, so the empty name is listed, with type 0.
TEST_F(Lookups, BlankEntryOfAnUnreadableAnswer) {
  ParseListing("<<not xml", Held());
  EXPECT_THAT(Held().FileNames, ElementsAre(""));
  EXPECT_TRUE(IsInFileList(Held(), ""));
  EXPECT_EQ(GetFileType(Held(), ""), 0);
  EXPECT_EQ(GetFileType(Held(), "x"), 0);
}

}  // namespace
}  // namespace norvane
