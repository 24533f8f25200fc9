// Checks of the folder paths and entry names that arrive in requests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Hidden folder kept in every store folder for document types and uploads in progress.
inline constexpr std::string_view kMetadataFolder = ".tavrel";

// True when text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Throws ServerFault unless name is one plain entry name: UTF-8, not empty, not "." or "..",
// not the metadata folder, no "/", "\" or NUL, at most 255 bytes.
void CheckEntryName(std::string_view name);

// Splits "/" (no components) or "/a/b" into its names; throws ServerFault for anything else
// (relative, trailing or doubled "/", "." or "..", backslash, NUL, the metadata folder).
std::vector<std::string> SplitFolderPath(std::string_view dir);

}  // namespace tavrel
