// The install fixture: a private install folder named by a settings file in a fresh temporary
// folder, a fresh context, and the scripted user interface in place. Each layer's tests
// say which state they reset.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialog/context.h"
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
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);  // built-in folders stay in here
    ResetState();
    SetUserInterface(&ui);
  }
  void TearDown() override {
    ResetState();
    SetUserInterface(nullptr);
    ::unsetenv("NORVANE_SETTINGS");
    ::unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // Resets the state of the layers under test (the context in use).
  virtual void ResetState() = 0;

  // A settings file naming the install folder and those of addins (by default all three);
  // extra lines go into the Norvane key.
  void WriteSettings(const std::string& extraNorvaneLines,
                     const std::vector<std::string>& addins = {"Quenta", "Ledra", "Vistan"}) {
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
