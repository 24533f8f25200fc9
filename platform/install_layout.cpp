#include "platform/install_layout.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <system_error>

namespace norvane {
namespace {

// The file this code was loaded from: the executable, or the shared library holding it.
std::filesystem::path LoadedFile() {
  Dl_info info{};
  link_map* map = nullptr;
  if (::dladdr1(reinterpret_cast<void*>(&InstalledDataFolder), &info,
                reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
      map == nullptr) {
    return {};
  }
  std::error_code error;
  // The executable's own entry has no name.
  const std::filesystem::path file = map->l_name != nullptr && map->l_name[0] != '\0'
                                         ? std::filesystem::path(map->l_name)
                                         : std::filesystem::path("/proc/self/exe");
  std::filesystem::path resolved = std::filesystem::canonical(file, error);
  return error ? std::filesystem::path() : resolved;
}

}  // namespace

std::string InstalledDataFolder() {
  const std::filesystem::path file = LoadedFile();
  if (file.empty()) return "";
  // The relative paths from the install's program and library folders to its data folder.
  for (const char* relative : {NORVANE_DATA_FROM_BINDIR, NORVANE_DATA_FROM_LIBDIR}) {
    std::error_code error;
    const std::filesystem::path folder = (file.parent_path() / relative).lexically_normal();
    if (std::filesystem::is_directory(folder, error)) return folder.string();
  }
  return "";
}

}  // namespace norvane
