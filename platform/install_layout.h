// Where the running installation keeps its read-only files, found from the program's own place
// on disk (never from the environment), so that an install under any prefix finds them.
#pragma once

#include <string>

namespace norvane {

// PREFIX/share/norvane of the installation whose code is running: the executable's, or the
// shared library's when Norvane is embedded. "" when that folder does not exist (a build tree).
std::string InstalledDataFolder();

}  // namespace norvane
