// Opening a file with the desktop's default application.
#pragma once

#include <string>

namespace norvane {

// Starts xdg-open on path (no shell, detached); false when it could not be started.
bool OpenWithDefaultApplication(const std::string& path);

}  // namespace norvane
