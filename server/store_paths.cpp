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

void CheckEntryName(std::string_view name) {
  if (!IsPlainName(name)) throw ServerFault("Invalid name: \"" + std::string(name) + "\"");
}

std::vector<std::string> SplitFolderPath(std::string_view dir) {
  std::vector<std::string> names;
  if (dir == "/") return names;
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
