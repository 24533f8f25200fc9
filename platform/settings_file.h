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
std::optional<SettingsKey> OpenSettingsKey(const std::string& keyPath);
// The per-user data folder: $XDG_DATA_HOME/norvane, else ~/.local/share/norvane.
std::string UserDataFolder();

}  // namespace norvane
