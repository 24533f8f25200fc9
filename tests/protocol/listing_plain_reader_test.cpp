// The one-pass reader against the document reader: on every answer it either gives up or leaves
// the very arrays the document reader leaves, and ParseListing always ends as the document
// reader does, failures included.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "protocol/listing.h"
#include "protocol/listing_reader.h"

namespace norvane {
namespace {

// A snapshot of the three arrays after a read, plus the ListingError text if one was thrown. The
// defaulted == compares all four, so two readers match only if they fail with the same message and
// leave the same arrays.
struct Outcome {
  std::vector<std::string> names;
  std::vector<std::int16_t> types, access;
  std::optional<std::string> error;
  bool operator==(const Outcome&) const = default;
};

// Prints at most eight entries, because some answers hold 32767 or 32768 of them. -99 marks an
// index that is missing from the types or access array, so arrays of unequal length still print,
// and the three sizes show any mismatch.
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "{";
  for (std::size_t i = 0; i < o.names.size() && i < 8; ++i) {
    *os << "(" << o.names[i] << "," << (i < o.types.size() ? o.types[i] : -99) << ","
        << (i < o.access.size() ? o.access[i] : -99) << ")";
  }
  *os << " size " << o.names.size() << "/" << o.types.size() << "/" << o.access.size()
      << (o.error ? " error: " + *o.error : "") << "}";
}

// The listing the tests read into.
Listing& Held() {
  // A single function-static listing is shared by every test. Each read starts from SetPrevious,
  // and TearDown resets it.
  static Listing listing;
  return listing;
}

// A previous listing longer than most answers, so that left-over entries would show.
void SetPrevious() {
  Held() = Listing();
  // Three entries with distinct types and access values, so a reader that overwrote entries
  // without first clearing the arrays would leave "old 2" or "old 3" behind.
  Held().FileNames = {"old 1", "old 2", "old 3"};
  Held().FileTypes = {1, 100, 200};
  Held().FileAccess = {5, 6, 7};
}

// Catches only ListingError and copies the arrays whether or not the read threw, so the partial
// arrays a failure leaves are compared as well. Any other exception escapes and fails the test.
template <typename Read>
Outcome Capture(Read read) {
  Outcome o;
  try {
    read();
  } catch (const ListingError& e) {
    o.error = e.what();
  }
  o.names = Held().FileNames;
  o.types = Held().FileTypes;
  o.access = Held().FileAccess;
  return o;
}

struct Case {
  const char* name;
  std::string answer;
  bool read_in_one_pass;  // whether the one-pass reader takes this answer
};

// Builds count self-closed entries named n0, n1 and so on; 32767 and 32768 sit on either side of
// the entry limit.
std::string Entries(int count) {
  std::string answer = "<?xml version=\"1.0\"?>\n<files>\n";
  for (int i = 0; i < count; ++i) {
    answer += "  <file name=\"n" + std::to_string(i) + "\" type=\"100\" access=\"1\"/>\n";
  }
  return answer + "</files>\n";
}

// Prints only the case name, so a failure report does not dump an answer with tens of thousands of
// entries.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class BothReaders : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override { Held() = Listing(); }
};

// Each read starts from the same previous listing. The document reader gives the reference. The
// one-pass reader must take or decline the answer as the case says, and its arrays are compared
// only when it takes the answer. ParseListing must always end as the reference does.
TEST_P(BothReaders, SameArraysAndFailures) {
  const Case& c = GetParam();
  SetPrevious();
  const Outcome document = Capture([&] { ReadListingDocument(c.answer, Held()); });

  SetPrevious();
  bool taken = false;
  const Outcome plain = Capture([&] { taken = ReadPlainListing(c.answer, Held()); });
  EXPECT_EQ(taken, c.read_in_one_pass);
  if (taken) {
    EXPECT_EQ(plain, document);
  }

  SetPrevious();
  EXPECT_EQ(Capture([&] { ParseListing(c.answer, Held()); }), document);
}

// The one-pass reader takes a files root with no attributes; children that are empty elements or
// open/close pairs whose end tag has no blank; at most eight distinct, blank-separated, quoted
// attributes; the five named references and well-formed decimal or lowercase-x numbers; no tab, CR
// or LF in values; signed 16-bit numbers; and at most 32767 entries. It declines comments,
// DOCTYPE, BOM, CDATA, text, nesting and other processing instructions. Case names become test
// names, so they must be unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Listing, BothReaders,
    ::testing::Values(
        // The ordinary form.
        Case{"DeclarationAndIndentedEntries",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<files>\n  <file name=\"Folder 0\" "
             "type=\"1\" access=\"0\"/>\n  <file name=\"a.rtf\" type=\"100\" access=\"3\"/>\n"
             "</files>\n",
             true},
        Case{"NoDeclarationCrLfBlanks", "\r\n<files>\r\n\t<f name=\"x\"/>\r\n</files>\r\n", true},
        Case{"AttributesInAnyOrderSingleQuotesOthersIgnored",
             "<files><entry size='9' access='-2' type=\"400\" Name='X' name='a \"b\"'/>"
             "<folder type='1' name=\"it's\" /></files>",
             true},
        Case{"MissingAttributesAndEmptyName", "<files><f/><f name=\"\"/><f type=\"1\"/></files>",
             true},
        Case{
            "OpenAndCloseTags",
            "<files><x name=\"c\"></x><y name=\"d\">\n  </y><z.1-b_ name=\"e\" ></z.1-b_ ></files>",
            false},
        Case{"OpenAndCloseTagsNoBlankInEndTag",
             "<files><x name=\"c\"></x><y name=\"d\">\n  </y><z.1-b_ name=\"e\" ></z.1-b_></files>",
             true},
        Case{"EmptyRoots", "<files/>", true},
        Case{"EmptyRootWithBlanks", "<?xml version='1.0'?><files >\n \n</files>", true},
        Case{
            "NamedReferences",
            "<files><f name=\"&amp;&lt;&gt;&quot;&apos;x&amp;amp;\" type=\"&#49;&#x30;\"/></files>",
            true},
        Case{"CharacterNumbers",
             "<files><f name=\"&#65;&#233;&#x20AC;&#x1F600;&#1114111;&#xd7ff;&#xE000;&#xFFFD;\"/>"
             "</files>",
             true},
        // A lone surrogate number is written in three bytes, like any other below 0x10000.
        Case{"Surrogate", "<files><f name=\"&#xD800;&#xDFFF;\"/></files>", true},
        Case{"DeclarationContentIsNotRead",
             "<?xml any thing = 'x' <files> ?><files><f name=\"a\"/></files>", true},
        Case{"GreaterThanAndOtherQuoteInValues",
             "<files><f name=\"a>b'c\" xmlns=\"urn:x\"/><files name='d\"e>'/></files>", true},
        Case{"RawUtf8AndHighBytes", "<files><f name=\"Übersicht é €\"/></files>", true},
        Case{"EightAttributes",
             "<files><f a='1' b='2' c='3' d='4' e='5' name='n' type='1' access='2'/></files>",
             true},
        Case{"NumbersWithBlanksAndSigns",
             "<files><f type=\" +12 \" access=\"-32768\"/><f type=\"007\" access=\"32767\"/>"
             "</files>",
             true},
        Case{"MostEntries", Entries(32767), true},
        // Everything else is left to the document reader.
        Case{"RepeatedAttribute", "<files><f name=\"a\" name=\"b\"/></files>", false},
        Case{"RepeatedOtherAttribute", "<files><f x=\"1\" name=\"a\" x=\"2\"/></files>", false},
        Case{"NineAttributes",
             "<files><f a='1' b='2' c='3' d='4' e='5' f='6' name='n' type='1' access='2'/></files>",
             false},
        Case{"OneEntryTooMany", Entries(32768), false},
        Case{"TypeNotANumber", "<files><f name=\"a\" type=\"1\"/><f type=\"x\"/></files>", false},
        Case{"AccessOutOfRange", "<files><f name=\"a\" access=\"32768\"/></files>", false},
        Case{"BadTypeBeforeGoodOne", "<files><f type=\"x\" type=\"1\"/></files>", false},
        Case{"TabInValue", "<files><f name=\"a\tb\" type=\"\t1\"/></files>", false},
        Case{"LineEndsInValue", "<files><f name=\"a\r\nb\rc\nd\"/></files>", false},
        Case{"LessThanInValue", "<files><f name=\"a<b\"/></files>", false},
        Case{"UnknownEntity", "<files><f name=\"a&nbsp;b&c\"/></files>", false},
        Case{"AmpersandAlone", "<files><f name=\"a & b\"/></files>", false},
        Case{"OddCharacterNumbers", "<files><f name=\"&#0;\"/><f name=\"&#X41;\"/></files>", false},
        Case{"CharacterNumberTooLarge", "<files><f name=\"&#x110000;\"/></files>", false},
        Case{"CharacterNumberNoDigits", "<files><f name=\"&#;&#x;\"/></files>", false},
        Case{"CharacterNumberUnended", "<files><f name=\"&#65\"/></files>", false},
        Case{"NulInValue", std::string("<files><f name=\"a\0b\"/></files>", 30), false},
        Case{"NulInDeclaration", std::string("<?xml \0?><files/>", 17), false},
        Case{"CommentChild", "<files><f name=\"a\"/><!-- x --></files>", false},
        Case{"CommentAfterRoot", "<files><f name=\"a\"/></files><!-- x -->", false},
        Case{"CommentBeforeRoot", "<!-- x --><files><f name=\"a\"/></files>", false},
        Case{"ProcessingInstructions", "<?pi x?><files><?pi y?></files>", false},
        Case{"StylesheetInstruction", "<?xml-stylesheet href=\"a\"?><files/>", false},
        Case{"UpperCaseDeclaration", "<?XML version=\"1.0\"?><files/>", false},
        Case{"BlanksBeforeDeclaration", "  <?xml version=\"1.0\"?><files/>", false},
        Case{"Bom", "\xEF\xBB\xBF<files><f name=\"a\"/></files>", false},
        Case{"Doctype", "<!DOCTYPE files><files><f name=\"a\"/></files>", false},
        Case{"CdataChild", "<files><![CDATA[x]]></files>", false},
        Case{"TextBetweenEntries", "<files><f name=\"a\"/>stray<f name=\"b\"/></files>", false},
        Case{"TextInEntry", "<files><f name=\"a\">text</f></files>", false},
        Case{"NestedChild", "<files><f name=\"a\"><g name=\"b\"/></f></files>", false},
        Case{"OtherRoot", "<error>no such folder</error>", false},
        Case{"RootNameCase", "<Files><f name=\"a\"/></Files>", false},
        Case{"LongerRootName", "<filesx><f name=\"a\"/></filesx>", false},
        Case{"RootAttributes", "<files count=\"1\"><f name=\"a\"/></files>", false},
        Case{"UnclosedRoot", "<files><f name=\"a\"/>", false},
        Case{"MismatchedEndTag", "<files><f name=\"a\"></g></files>", false},
        Case{"TrailingText", "<files/>junk", false}, Case{"TwoRoots", "<files/><files/>", false},
        Case{"NotXml", "Access denied", false}, Case{"Empty", "", false},
        Case{"BlanksAroundEquals", "<files><f name = \"a\"/></files>", false},
        Case{"NoBlankBetweenAttributes", "<files><f name=\"a\"type=\"1\"/></files>", false},
        Case{"UnquotedValue", "<files><f name=a/></files>", false},
        Case{"UnendedValue", "<files><f name=\"a/></files>", false},
        Case{"ColonInNames", "<files><x:f a:name=\"a\"/></files>", false},
        Case{"NonAsciiElementName", "<files><é name=\"a\"/></files>", false},
        Case{"AttributeWithoutValue", "<files><f name/></files>", false},
        Case{"BlankInEndTagOfRoot", "<files><f name=\"a\"/></files >", false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace norvane
