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
    root_ = pattern;
    install_ = root_ / "install";
    std::filesystem::create_directories(install_ / "history");
    std::filesystem::create_directories(install_ / "docs");
    settings_ = root_ / "settings.ini";
    WriteSettings("");
    ::setenv("NORVANE_SETTINGS", settings_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);  // built-in folders stay in here
    ResetState();
    SetUserInterface(&ui_);
  }
  void TearDown() override {
    ResetState();
    SetUserInterface(nullptr);
    ::unsetenv("NORVANE_SETTINGS");
    ::unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Resets the state of the layers under test (the context in use).
  virtual void ResetState() = 0;

  // A settings file naming the install folder and those of addins (by default all three);
  // extra lines go into the Norvane key.
  void WriteSettings(const std::string& extra_norvane_lines,
                     const std::vector<std::string>& addins = {"Quenta", "Ledra", "Vistan"}) {
    std::ofstream out(settings_);
    out << "[Software\\Belvano\\Norvane]\nInstallPath=" << install_.string() << "\n"
        << extra_norvane_lines;
    for (const std::string& addin : addins) {
      std::string folder = addin;
      for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out << "[Software\\Belvano\\Norvane\\" << addin
          << "]\nInstallPath=" << (install_ / folder).string() << "\n";
    }
  }

  ScriptedUI ui_;
  std::filesystem::path root_, install_, settings_;
};

}  // namespace norvane::testing
