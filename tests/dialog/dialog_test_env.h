// Common set-up of the dialog tests: a private install folder named by a settings file, a fresh
// shared state with the scripted interface, and helpers to write a history file.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "automation/shared_state.h"
#include "scripted_ui.h"
#include "support/history.h"
#include "support/history_storage.h"

namespace norvane::testing {

struct Entry {
  std::string domain, user, password;
  bool operator==(const Entry&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << e.domain << "|" << e.user << "|" << e.password;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("no_proxy", "*", 1);  // every test talks to 127.0.0.1 directly
    std::string pattern = (std::filesystem::temp_directory_path() / "norvane-dialog-XXXXXX");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    install = root / "install";
    std::filesystem::create_directories(install / "history");
    std::filesystem::create_directories(install / "docs");
    settings = root / "settings.ini";
    WriteSettings("");
    ::setenv("NORVANE_SETTINGS", settings.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);  // built-in folders stay in here
    ConnectionUtils::ForgetToldTrouble();
    ResetShared();
    Shared().UI = &ui;
  }
  void TearDown() override {
    ResetShared();
    ::unsetenv("NORVANE_SETTINGS");
    ::unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // A settings file naming the install folders; extra lines go into the Norvane key.
  void WriteSettings(const std::string& extraNorvaneLines) {
    std::ofstream out(settings);
    out << "[Software\\Belvano\\Norvane]\nInstallPath=" << install.string() << "\n"
        << extraNorvaneLines
        << "[Software\\Belvano\\Norvane\\Quenta]\nInstallPath=" << (install / "quenta").string()
        << "\n[Software\\Belvano\\Norvane\\Ledra]\nInstallPath=" << (install / "ledra").string()
        << "\n[Software\\Belvano\\Norvane\\Vistan]\nInstallPath=" << (install / "vistan").string()
        << "\n";
  }

  std::filesystem::path HistoryPath() const { return ConnectionUtils::HistoryFilePath(); }
  void WriteHistory(const std::vector<Entry>& entries,
                    const std::string& header = ConnectionUtils::HistoryHeader()) {
    std::vector<std::string> d, u, p;
    for (const Entry& e : entries) {
      d.push_back(e.domain);
      u.push_back(e.user);
      p.push_back(e.password);
    }
    std::ofstream(HistoryPath(), std::ios::binary)
        << ConnectionUtils::EncodeHistoryFile(header, "Lantern42", d, u, p);
  }
  std::string ReadHistoryBytes() const {
    std::ifstream in(HistoryPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  ScriptedUI ui;
  std::filesystem::path root, install, settings;
};

}  // namespace norvane::testing
