/*
 * Checks the settings reader through its public calls only. The fixture points NORVANE_SETTINGS at
 * an INI file in a temporary folder for each process. Each test either writes that file or points
 * the variable at an absent one, then opens keys by their backslash path. OpenSettingsKey gives a
 * handle that tests false when the section is absent. Its Find returns a pointer to a variant of
 * text, 32-bit number or monostate, or null when there is no value. InstallPathOf uses the same
 * lookup and reports in defaulted whether the built-in folder under XDG_DATA_HOME stood in for a
 * missing or unusable value.
 */
#include "platform/settings_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace norvane {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test binaries that run at the same time out of each other's folder. The
    // tests of one process reuse the folder, which works because TearDown removes it after each
    // test.
    dir_ = fs::temp_directory_path() / ("norvane-settings-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    path_ = (dir_ / "settings.ini").string();
    ::setenv("NORVANE_SETTINGS", path_.c_str(), 1);
  }
  // Both variables are cleared because tests repoint NORVANE_SETTINGS and set XDG_DATA_HOME, and
  // either would otherwise carry over into the next test.
  void TearDown() override {
    ::unsetenv("NORVANE_SETTINGS");
    ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(dir_);
  }
  // Binary mode keeps the \r\n endings exactly as given, so the reader's own handling of CRLF
  // lines is what gets tested.
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

  fs::path dir_;
  std::string path_;
};

TEST_F(SettingsFileTest, ReadsTextAndNumbersBySectionIgnoringLetterCase) {
  // Mixes CRLF and LF lines with a comment line, a quoted value with blanks, and hex dword values.
  // 0000002a reads as 42 and ffffffff as -1 in 32 bits. The second section's name extends the
  // first one's.
  Write(
      "; installation\r\n"
      "[Software\\Belvano\\Norvane]\r\n"
      "InstallPath=/opt/norvane\r\n"
      "Quoted = \" spaced \"\r\n"
      "Count=dword:0000002a\r\n"
      "Negative=dword:ffffffff\r\n"
      "Broken=dword:xyz\r\n"
      "[Software\\Belvano\\Norvane\\Quenta]\n"
      "InstallPath=/opt/norvane/quenta\n");
  // Section names and value names match whatever their letter case.
  const auto key = OpenSettingsKey("software\\BELVANO\\norvane");
  ASSERT_TRUE(key);
  EXPECT_EQ(std::get<std::string>(*key->Find("installpath")), "/opt/norvane");
  // The quotes are removed and the blanks inside them kept, while the blanks around '=' are
  // dropped.
  EXPECT_EQ(std::get<std::string>(*key->Find("Quoted")), " spaced ");
  EXPECT_EQ(std::get<std::int32_t>(*key->Find("Count")), 42);
  EXPECT_EQ(std::get<std::int32_t>(*key->Find("Negative")), -1);
  // A dword that isn't hex still gives a present value, holding monostate, whereas a name that is
  // absent gives nullptr.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(*key->Find("Broken")));
  EXPECT_EQ(key->Find("Missing"), nullptr);
  // A section named by a longer path is a key of its own, so its InstallPath never mixes with its
  // parent's.
  const auto quenta = OpenSettingsKey("Software\\Belvano\\Norvane\\Quenta");
  ASSERT_TRUE(quenta);
  EXPECT_EQ(std::get<std::string>(*quenta->Find("InstallPath")), "/opt/norvane/quenta");
  EXPECT_FALSE(OpenSettingsKey("Software\\Belvano\\Other"));
}

TEST_F(SettingsFileTest, WithoutAFileTheInstallPathsLieInTheUsersDataFolder) {
  ::setenv("NORVANE_SETTINGS", (dir_ / "absent.ini").c_str(), 1);
  ::setenv("XDG_DATA_HOME", "/home/someone/.data", 1);
  // SettingsFilePath is empty only when no settings file is found at all. If a machine-wide file
  // takes over from the absent one, the expected built-in keys can't hold, so the test is skipped.
  if (!SettingsFilePath().empty()) GTEST_SKIP() << "a machine-wide settings file is installed";
  // With no file, the main key and known subkeys still open, and their InstallPath is built from
  // XDG_DATA_HOME. A subkey adds its lowercased name, so Ledra gives .../ledra.
  const auto main = OpenSettingsKey("Software\\Belvano\\Norvane");
  const auto ledra = OpenSettingsKey("Software\\Belvano\\Norvane\\Ledra");
  ASSERT_TRUE(main && ledra);
  EXPECT_EQ(std::get<std::string>(*main->Find("InstallPath")), "/home/someone/.data/norvane");
  EXPECT_EQ(std::get<std::string>(*ledra->Find("InstallPath")),
            "/home/someone/.data/norvane/ledra");
  // Only known subkeys exist without a file, so an unknown name still opens nothing.
  EXPECT_FALSE(OpenSettingsKey("Software\\Belvano\\Norvane\\Unknown"));
}

// A settings file without the install folders must not send the history and work folders to
// "/history" and "/work": the built-in folders stand in, marked as such.
TEST_F(SettingsFileTest, MissingInstallPathFallsBackToTheBuiltInFolder) {
  ::setenv("XDG_DATA_HOME", "/home/someone/.data", 1);
  // The main key has no InstallPath, Quenta has an empty one and Ledra a number instead of text.
  // Only Vistan gives a usable path.
  Write(
      "[Software\\Belvano\\Norvane]\nCAFile=/etc/ca.pem\n"
      "[Software\\Belvano\\Norvane\\Quenta]\nInstallPath=\n"
      "[Software\\Belvano\\Norvane\\Ledra]\nInstallPath=dword:00000001\n"
      "[Software\\Belvano\\Norvane\\Vistan]\nInstallPath=/opt/vistan\n");
  const InstallFolder main = InstallPathOf("Software\\Belvano\\Norvane");
  EXPECT_EQ(main.path, "/home/someone/.data/norvane");
  EXPECT_TRUE(main.defaulted);
  // An empty value falls back like a missing one, to the lowercased key name under the main
  // built-in folder.
  EXPECT_EQ(InstallPathOf("Software\\Belvano\\Norvane\\Quenta").path,
            "/home/someone/.data/norvane/quenta");
  EXPECT_TRUE(InstallPathOf("Software\\Belvano\\Norvane\\Ledra").defaulted);
  const InstallFolder vistan = InstallPathOf("Software\\Belvano\\Norvane\\Vistan");
  EXPECT_EQ(vistan.path, "/opt/vistan");
  EXPECT_FALSE(vistan.defaulted);

  // Without any settings file the built-in folders are simply the folders, not a fallback.
  ::setenv("NORVANE_SETTINGS", (dir_ / "absent.ini").c_str(), 1);
  if (!SettingsFilePath().empty()) GTEST_SKIP() << "a machine-wide settings file is installed";
  // With no file at all, the same built-in folder is reported, but defaulted stays false.
  EXPECT_FALSE(InstallPathOf("Software\\Belvano\\Norvane").defaulted);
  EXPECT_EQ(InstallPathOf("Software\\Belvano\\Norvane").path, "/home/someone/.data/norvane");
}

}  // namespace
}  // namespace norvane
