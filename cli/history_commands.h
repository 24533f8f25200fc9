// The connection history on the command line: what `login` records and the server commands
// fall back on.
#pragma once

#include <optional>
#include <string>

namespace norvane::cli {

struct SavedConnection {
  std::string domain, user, password;  // password "" when none was saved
};

// The most recent entry of the history file; nullopt when there is none ("Corrupt history
// file!!" is shown on standard error for a file of another user or machine).
std::optional<SavedConnection> MostRecentConnection();

}  // namespace norvane::cli
