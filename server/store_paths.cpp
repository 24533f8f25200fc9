#include "server/store_paths.h"

#include <cstdio>

#include "server/server_fault.h"

namespace tavrel {

namespace {

constexpr std::size_t kMaxNameBytes = 255;  // NAME_MAX of the usual file systems

bool IsPlainName(std::string_view name) {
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

// Decodes the UTF-8 sequence at text[i] (known to be valid) and advances i past it.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  const std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x06 ? 2
                             : (lead >> 4) == 0x0E ? 3
                                                   : 4;
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  }
  i += length;
  return code;
}

}  // namespace

char32_t FirstControlCharacter(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t code = NextCodePoint(utf8, i);
    if (IsControl(code)) return code;
  }
  return 0;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x06 ? 2
                               : (lead >> 4) == 0x0E ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || text.size() - i < length) return false;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

void CheckEntryName(std::string_view name) {
  // A name that is not UTF-8 is not quoted back: the fault text itself must stay UTF-8.
  if (!IsValidUtf8(name)) throw ServerFault("Invalid name: not UTF-8");
  if (name.find('\0') != std::string_view::npos) {
    throw ServerFault("Invalid name: " + ControlCharacterRefusal(0));
  }
  if (const char32_t control = FirstControlCharacter(name)) {
    throw ServerFault("Invalid name: " + ControlCharacterRefusal(control));
  }
  if (!IsPlainName(name)) throw ServerFault("Invalid name: \"" + std::string(name) + "\"");
}

std::vector<std::string> SplitFolderPath(std::string_view dir) {
  std::vector<std::string> names;
  if (dir == "/") return names;
  if (!IsValidUtf8(dir)) throw ServerFault("Invalid folder path: not UTF-8");
  if (dir.find('\0') != std::string_view::npos) {
    throw ServerFault("Invalid folder path: " + ControlCharacterRefusal(0));
  }
  if (const char32_t control = FirstControlCharacter(dir)) {
    throw ServerFault("Invalid folder path: " + ControlCharacterRefusal(control));
  }
  auto refuse = [&] { return ServerFault("Invalid folder path: \"" + std::string(dir) + "\""); };
  if (dir.empty() || dir.front() != '/') throw refuse();
  std::string_view rest = dir.substr(1);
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
