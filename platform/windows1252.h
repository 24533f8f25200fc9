// Windows-1252 <-> UTF-8. Every byte 0-255 round-trips: the five bytes Windows-1252 leaves
// undefined (0x81 0x8D 0x8F 0x90 0x9D) map to the C1 code points of the same value.
#pragma once

#include <string>
#include <string_view>

namespace norvane {

// Appends the UTF-8 form of Windows-1252 bytes to out.
void AppendWin1252AsUtf8(std::string& out, std::string_view win1252);
// UTF-8 form of Windows-1252 bytes.
std::string Win1252ToUtf8(std::string_view win1252);
// Appends the Windows-1252 form of UTF-8 text to out; a character Windows-1252 lacks, or a byte
// that is not valid UTF-8, becomes '?'. Returns the number of such substitutions.
std::size_t AppendUtf8AsWin1252(std::string& out, std::string_view utf8);
// AppendUtf8AsWin1252 done within text's own buffer (the result is never longer), so a long
// text needs no second one.
std::size_t Utf8ToWin1252InPlace(std::string& text);
// Windows-1252 form of UTF-8 text ('?' for what it cannot hold).
std::string Utf8ToWin1252(std::string_view utf8);

}  // namespace norvane
