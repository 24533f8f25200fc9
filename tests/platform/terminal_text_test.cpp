/*
 * Checks EscapeForTerminal in its three modes. kName escapes every control, including line breaks,
 * and doubles backslashes. kMessage keeps LF, turns CRLF into LF and a lone CR into \r, and leaves
 * backslashes alone. kServerMessage escapes every line break but also leaves backslashes alone.
 * Controls with C names keep those names. Other control bytes, the bytes of C1, bidirectional and
 * line-separator characters, and bytes that are not UTF-8 become three-digit octal escapes.
 * Printable UTF-8 passes unchanged.
 */
#include "platform/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace norvane {
namespace {

using namespace std::string_literals;

// One input and its expected escaping in each of the two table-tested modes; name becomes the
// suffix of the instance's test name.
struct EscapeCase {
  const char* name;
  std::string text;
  std::string as_name;
  std::string as_message;
};

class TerminalTextTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(TerminalTextTest, EscapesWhatWouldSteerTheTerminal) {
  EXPECT_EQ(EscapeForTerminal(GetParam().text, TerminalText::kName), GetParam().as_name);
  EXPECT_EQ(EscapeForTerminal(GetParam().text, TerminalText::kMessage), GetParam().as_message);
}

// For example, in OtherControlsInOctal the escape byte 0x1b becomes \033, NUL \000 and DEL \177.
// The s suffix keeps the embedded NUL inside the string. In C1Controls the third two-byte
// character is not a control and stays raw, while the two before it are escaped byte by byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalTextTest,
    ::testing::Values(
        EscapeCase{"PlainTextUnchanged", "Budget 2027 (final).xml", "Budget 2027 (final).xml",
                   "Budget 2027 (final).xml"},
        EscapeCase{"PrintableUnicodeUnchanged",
                   "Gr\xC3\xBC\xC3\x9F"
                   "e \xE2\x82\xAC \xF0\x9F\x93\x84",
                   "Gr\xC3\xBC\xC3\x9F"
                   "e \xE2\x82\xAC \xF0\x9F\x93\x84",
                   "Gr\xC3\xBC\xC3\x9F"
                   "e \xE2\x82\xAC \xF0\x9F\x93\x84"},
        EscapeCase{"NamedControls", "\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r",
                   "\\a\\b\\t\n\\v\\f\\r"},
        EscapeCase{"OtherControlsInOctal", "\x1b[2J\0\x01\x1f\x7f"s, "\\033[2J\\000\\001\\037\\177",
                   "\\033[2J\\000\\001\\037\\177"},
        EscapeCase{"LineBreaksOfMessages", "one\r\ntwo\nthree\rfour", "one\\r\\ntwo\\nthree\\rfour",
                   "one\ntwo\nthree\\rfour"},
        EscapeCase{"Backslash", "a\\b", "a\\\\b", "a\\b"},
        EscapeCase{"C1Controls", "\xC2\x80\xC2\x9B\xC2\xA0", "\\302\\200\\302\\233\xC2\xA0",
                   "\\302\\200\\302\\233\xC2\xA0"},
        EscapeCase{
            "BidirectionalControls",
            "\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xAA\xE2\x80\xAE\xE2\x81\xA6\xE2\x81\xA9",
            "\\330\\234\\342\\200\\216\\342\\200\\217\\342\\200\\252\\342\\200\\256"
            "\\342\\201\\246\\342\\201\\251",
            "\\330\\234\\342\\200\\216\\342\\200\\217\\342\\200\\252\\342\\200\\256"
            "\\342\\201\\246\\342\\201\\251"},
        EscapeCase{"LineSeparators",
                   "a\xE2\x80\xA8"
                   "b\xE2\x80\xA9",
                   "a\\342\\200\\250b\\342\\200\\251", "a\\342\\200\\250b\\342\\200\\251"},
        EscapeCase{"BytesThatAreNotUtf8", "\xE9t\xC3\xE2\x80\xED\xA0\x80\xF8",
                   "\\351t\\303\\342\\200\\355\\240\\200\\370",
                   "\\351t\\303\\342\\200\\355\\240\\200\\370"}),
    [](const auto& test) { return std::string(test.param.name); });

// The server's own messages cannot break the line they are shown on: a forged second line stays
// on the first, escaped; a backslash is its own, as in a message.
TEST(TerminalText, ServerMessagesEscapeTheirLineBreaks) {
  // The CRLF becomes the four characters \r\n, so the forged text stays on the first line of the
  // message.
  EXPECT_EQ(EscapeForTerminal("Denied\r\nFAKE: logged in as root", TerminalText::kServerMessage),
            "Denied\\r\\nFAKE: logged in as root");
  // Unlike kName, the backslash of C:\Docs is not doubled. Tab, escape and the bidirectional
  // character are escaped, and the final printable character is kept.
  EXPECT_EQ(EscapeForTerminal("C:\\Docs\nx\ry\t\x1b[2J\xE2\x80\xAE\xC3\xA9",
                              TerminalText::kServerMessage),
            "C:\\Docs\\nx\\ry\\t\\033[2J\\342\\200\\256\xC3\xA9");
}

}  // namespace
}  // namespace norvane
