// Text from outside (names a server sends, its fault texts) as it may be shown on a terminal:
// characters that would steer the terminal or reorder what it shows are written as visible
// escapes, the way `ls --escape` writes file names.
#pragma once

#include <string>
#include <string_view>

namespace norvane {

enum class TerminalText {
  kName,     // one name on one line: every control character escaped, backslash as "\\"
  kMessage,  // a message: LF and CR LF kept as line breaks (CR LF as LF), backslash kept
  // a message written by the server: every control character escaped, CR and LF too, so that
  // it cannot forge a line of its own; backslash kept
  kServerMessage,
};

// text (UTF-8) with C0 and C1 controls and DEL, bidirectional controls (U+061C, U+200E,
// U+200F, U+202A-U+202E, U+2066-U+2069), the line and paragraph separators U+2028 and U+2029,
// and bytes that are not UTF-8 escaped: "\a \b \t \n \v \f \r" for those controls, else "\"
// and three octal digits per byte ("\033" for ESC, "\342\200\256" for U+202E).
std::string EscapeForTerminal(std::string_view text, TerminalText kind);

}  // namespace norvane
