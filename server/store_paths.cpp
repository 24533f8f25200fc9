/*
 * Checks the entry names and folder paths that arrive in requests, throwing ServerFault with a
 * readable reason when one is refused. Both public checks go in the same order: UTF-8 first, then
 * NUL, then other control characters, and only then the shape of the name.
 */
#include "server/store_paths.h"

#include <cstdio>

#include "platform/utf8.h"
#include "server/server_fault.h"

namespace tavrel {

namespace {

constexpr std::size_t kMaxNameBytes = 255;  // NAME_MAX of the usual file systems

bool IsPlainName(std::string_view name) {
  // The three-character view makes find_first_of also match the NUL byte, which a plain C string
  // literal would cut off.
  return !name.empty() && name != "." && name != ".." && name != kMetadataFolder &&
         name.size() <= kMaxNameBytes &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool IsControl(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E ||
         code == 0x200F || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// "control character U+001B is not allowed", for the fault text (which must not hold it raw).
std::string ControlCharacterRefusal(char32_t code) {
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
  return std::string("control character ") + number + " is not allowed";
}

}  // namespace

char32_t FirstControlCharacter(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto [code, length] = norvane::utf8::DecodeAt(utf8, i);
    if (IsControl(code)) return code;
    // A zero length would stall the loop, so at least one byte is skipped each pass.
    i += length != 0 ? length : 1;
  }
  return 0;
}

void CheckEntryName(std::string_view name) {
  // A name that is not UTF-8 is not quoted back: the fault text itself must stay UTF-8.
  if (!norvane::utf8::IsValid(name)) throw ServerFault("Invalid name: not UTF-8");
  // NUL is tested apart because FirstControlCharacter returns 0 both for NUL and for no control
  // character at all.
  if (name.find('\0') != std::string_view::npos) {
    throw ServerFault("Invalid name: " + ControlCharacterRefusal(0));
  }
  if (const char32_t control = FirstControlCharacter(name)) {
    throw ServerFault("Invalid name: " + ControlCharacterRefusal(control));
  }
  // Quoting the name back is harmless here: the checks above have already shown it is UTF-8 with
  // no control character.
  if (!IsPlainName(name)) throw ServerFault("Invalid name: \"" + std::string(name) + "\"");
}

std::vector<std::string> SplitFolderPath(std::string_view dir) {
  std::vector<std::string> names;
  if (dir == "/") return names;
  if (!norvane::utf8::IsValid(dir)) throw ServerFault("Invalid folder path: not UTF-8");
  if (dir.find('\0') != std::string_view::npos) {
    throw ServerFault("Invalid folder path: " + ControlCharacterRefusal(0));
  }
  if (const char32_t control = FirstControlCharacter(dir)) {
    throw ServerFault("Invalid folder path: " + ControlCharacterRefusal(control));
  }
  auto refuse = [&] { return ServerFault("Invalid folder path: \"" + std::string(dir) + "\""); };
  if (dir.empty() || dir.front() != '/') throw refuse();
  std::string_view rest = dir.substr(1);
  // For "/a/b": rest is "a/b", giving "a", then "b" and a break. For "/a/" the last name is empty
  // and is refused.
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    if (!IsPlainName(name)) throw refuse();
    names.emplace_back(name);
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  return names;
}

}  // namespace tavrel
