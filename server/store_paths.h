// Checks of the folder paths and entry names that arrive in requests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Hidden folder kept in every store folder for document types and uploads in progress.
inline constexpr std::string_view kMetadataFolder = ".tavrel";

// The first control character of UTF-8 text (C0, DEL, C1, or a bidirectional formatting mark
// such as U+202E), or 0 when there is none. Such characters in a name would let it forge lines
// or reorder text on the terminals and screens of other users. A byte that is not UTF-8 counts
// as the character of its own value.
char32_t FirstControlCharacter(std::string_view utf8);

// Throws ServerFault unless name is one plain entry name: UTF-8, no control character, not
// empty, not "." or "..", not the metadata folder, no "/" or "\", at most 255 bytes.
void CheckEntryName(std::string_view name);

// Splits "/" (no components) or "/a/b" into its names; throws ServerFault for anything else
// (relative, trailing or doubled "/", "." or "..", backslash, control characters, the metadata
// folder).
std::vector<std::string> SplitFolderPath(std::string_view dir);

}  // namespace tavrel
