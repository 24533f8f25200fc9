// The installation settings: an INI file whose sections are key paths
// ("[Software\Belvano\Norvane]") and whose entries are value names. Values are text, or 32-bit
// numbers written "dword:0000002a" (hexadecimal, as in registry exports). Key paths and value
// names compare without regard to ASCII letter case, as the registry's do.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace norvane {

// A settings value: absent, text, or 32-bit number.
using RegValue = std::variant<std::monostate, std::string, std::int32_t>;

// The values of one key path.
class SettingsKey {
 public:
  // The value named name, or nullptr.
  const RegValue* Find(const std::string& name) const;
  void Set(const std::string& name, RegValue value);

 private:
  std::map<std::string, RegValue> values_;  // by lower-case name
};

// The settings file in force: $NORVANE_SETTINGS, else /etc/norvane/settings.ini; "" when neither
// names an existing file (the built-in per-user defaults apply then).
std::string SettingsFilePath();
// Opens a key path; nullopt when the key does not exist or the file cannot be read.
std::optional<SettingsKey> OpenSettingsKey(const std::string& key_path);
// The per-user data folder: $XDG_DATA_HOME/norvane, else ~/.local/share/norvane.
std::string UserDataFolder();

// An install folder and where it came from.
struct InstallFolder {
  std::string path;
  bool defaulted = false;  // the settings file in force gives none: this is the built-in one
};
// The value "InstallPath" of keyPath. Where a settings file is in force but has no such value,
// or an empty or unreadable one, the built-in per-user folder of that key (defaulted set), so
// that nothing lands in folders under "/"; "" for a key without a built-in folder.
InstallFolder InstallPathOf(const std::string& key_path);

}  // namespace norvane
