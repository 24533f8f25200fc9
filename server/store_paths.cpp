#include "server/store_paths.h"

#include "server/server_fault.h"

namespace tavrel {

namespace {

constexpr std::size_t kMaxNameBytes = 255;  // NAME_MAX of the usual file systems

bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name != kMetadataFolder &&
         name.size() <= kMaxNameBytes &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace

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
  if (!IsPlainName(name)) throw ServerFault("Invalid name: \"" + std::string(name) + "\"");
}

std::vector<std::string> SplitFolderPath(std::string_view dir) {
  std::vector<std::string> names;
  if (dir == "/") return names;
  if (!IsValidUtf8(dir)) throw ServerFault("Invalid folder path: not UTF-8");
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
