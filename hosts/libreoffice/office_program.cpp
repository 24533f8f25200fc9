/*
 * Returns the soffice program under the configured office folder when this process may execute it,
 * else "".
 */
#include <unistd.h>

#include <string>

#include "hosts/libreoffice/libreoffice.h"

namespace norvane {

std::string OfficeProgram() {
  const std::string program = std::string(NORVANE_LO_PROGRAM_DIR) + "/soffice";
  return ::access(program.c_str(), X_OK) == 0 ? program : "";
}

}  // namespace norvane
