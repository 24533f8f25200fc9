// The install fixture: a private install folder named by a settings file in a fresh temporary
// folder, fresh per-thread state, and the scripted user interface in place. Each layer's tests
// say which state they reset.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/user_interface.h"
#include "tests/common/scripted_ui.h"

namespace norvane::testing {

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("no_proxy", "*", 1);  // every test talks to 127.0.0.1 directly
    std::string pattern = (std::filesystem::temp_directory_path() / "norvane-install-XXXXXX");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    install = root / "install";
    std::filesystem::create_directories(install / "history");
    std::filesystem::create_directories(install / "docs");
    settings = root / "settings.ini";
    WriteSettings("");
    ::setenv("NORVANE_SETTINGS", settings.c_str(), 1);
    ResetState();
    SetUserInterface(&ui);
  }
  void TearDown() override {
    ResetState();
    SetUserInterface(nullptr);
    ::unsetenv("NORVANE_SETTINGS");
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // Resets the per-thread state of the layers under test.
  virtual void ResetState() = 0;

  // A settings file naming the install folder and those of addins (by default the word
  // processor's and the spreadsheet's: "Quenta", "Ledra"); extra lines go into the Norvane key.
  void WriteSettings(const std::string& extraNorvaneLines,
                     const std::vector<std::string>& addins = {"Quenta", "Ledra"}) {
    std::ofstream out(settings);
    out << "[Software\\Belvano\\Norvane]\nInstallPath=" << install.string() << "\n"
        << extraNorvaneLines;
    for (const std::string& addin : addins) {
      std::string folder = addin;
      for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out << "[Software\\Belvano\\Norvane\\" << addin
          << "]\nInstallPath=" << (install / folder).string() << "\n";
    }
  }

  ScriptedUI ui;
  std::filesystem::path root, install, settings;
};

}  // namespace norvane::testing
