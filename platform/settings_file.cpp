/*
 * Reads installation settings from an INI file laid out like a registry export, and supplies
 * per-user defaults when no file is in force. OpenSettingsKey scans the file line by line for
 * sections naming the wanted key path, collecting their entries into a SettingsKey through
 * ParseValue. Without a file it falls back to DefaultKey. InstallPathOf combines both, preferring
 * a non-empty text InstallPath from the file over the built-in folder table. The file is read
 * again on every call.
 */
#include "platform/settings_file.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace norvane {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
    // ASCII only: other bytes, UTF-8 included, pass unchanged, so lookups fold only A to Z.
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  return s;
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

RegValue ParseValue(const std::string& raw) {
  if (Lower(raw.substr(0, 6)) == "dword:") {
    const std::string digits = raw.substr(6);
    char* end = nullptr;
    const unsigned long v = std::strtoul(digits.c_str(), &end, 16);
    // Takes up to 8 hexadecimal digits, all of them consumed. "dword:ffffffff" gives -1 through
    // the unsigned 32-bit cast, while "dword:" and "dword:1x" give monostate.
    if (!digits.empty() && digits.size() <= 8 && end && *end == '\0') {
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }
    return std::monostate{};  // malformed number: unreadable, like a value of another type
  }
  // A value is unquoted only when it has quotes at both ends; inner quotes stay as written, and an
  // unquoted value is kept as it is.
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
    return raw.substr(1, raw.size() - 2);
  }
  return raw;
}

// The built-in install folder of a key: a folder in the user's own data folder.
std::optional<std::string> DefaultInstallPath(const std::string& key_path) {
  // The keys are lower case because lookups pass Lower(key_path); the top key maps to the data
  // folder itself.
  static const std::map<std::string, std::string> kInstallPaths = {
      {"software\\belvano\\norvane", ""},
      {"software\\belvano\\norvane\\quenta", "/quenta"},
      {"software\\belvano\\norvane\\ledra", "/ledra"},
      {"software\\belvano\\norvane\\vistan", "/vistan"},
  };
  const auto it = kInstallPaths.find(Lower(key_path));
  if (it == kInstallPaths.end()) return std::nullopt;
  return UserDataFolder() + it->second;
}

// Built-in defaults for a machine without a settings file: every install path is a folder in
// the user's own data folder.
std::optional<SettingsKey> DefaultKey(const std::string& key_path) {
  const std::optional<std::string> folder = DefaultInstallPath(key_path);
  if (!folder) return std::nullopt;
  SettingsKey key;
  key.Set("InstallPath", *folder);
  return key;
}

}  // namespace

const RegValue* SettingsKey::Find(const std::string& name) const {
  const auto it = values_.find(Lower(name));
  return it == values_.end() ? nullptr : &it->second;
}

void SettingsKey::Set(const std::string& name, RegValue value) {
  values_[Lower(name)] = std::move(value);
}

std::string SettingsFilePath() {
  // The environment variable wins only when it names an existing regular file; otherwise the
  // system file is tried.
  if (const char* env = std::getenv("NORVANE_SETTINGS"); env && IsFile(env)) return env;
  if (IsFile("/etc/norvane/settings.ini")) return "/etc/norvane/settings.ini";
  return "";
}

std::string UserDataFolder() {
  // A relative XDG_DATA_HOME is ignored, and the home folder is used instead.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    return std::string(xdg) + "/norvane";
  }
  std::string home;
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  // When neither HOME nor the password entry gives a folder, the result is
  // "/.local/share/norvane".
  return home + "/.local/share/norvane";
}

InstallFolder InstallPathOf(const std::string& key_path) {
  const std::optional<SettingsKey> key = OpenSettingsKey(key_path);
  if (key) {
    if (const RegValue* value = key->Find("InstallPath")) {
      // A number, or empty text, counts as absent and falls through to the built-in folder.
      if (const auto* text = std::get_if<std::string>(value); text && !text->empty()) {
        return {*text, false};
      }
    }
  }
  const std::optional<std::string> folder = DefaultInstallPath(key_path);
  return folder ? InstallFolder{*folder, true} : InstallFolder{};
}

std::optional<SettingsKey> OpenSettingsKey(const std::string& key_path) {
  const std::string path = SettingsFilePath();
  // Without a settings file, only the keys of the built-in table exist.
  if (path.empty()) return DefaultKey(key_path);
  std::ifstream in(path, std::ios::binary);
  // An unreadable file gives nullopt, not the built-in defaults.
  if (!in) return std::nullopt;
  const std::string wanted = Lower(key_path);
  std::optional<SettingsKey> key;
  bool inside = false;
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // A line counts as a section only with brackets at both ends; the name inside is trimmed and
    // case-folded.
    if (line.front() == '[' && line.back() == ']') {
      inside = Lower(Trim(line.substr(1, line.size() - 2))) == wanted;
      // A section repeated later in the file is merged into the same key, and later entries
      // overwrite earlier ones of the same name.
      if (inside && !key) key.emplace();
      continue;
    }
    const auto eq = line.find('=');
    // Entries before any section, in other sections, or without '=' are skipped; key is always
    // engaged while inside is true.
    if (!inside || eq == std::string::npos) continue;
    key->Set(Trim(line.substr(0, eq)), ParseValue(Trim(line.substr(eq + 1))));
  }
  return key;
}

}  // namespace norvane
