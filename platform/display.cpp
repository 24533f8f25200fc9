/*
 * Reads window ids given as text, and tells from environment variables whether a window system can
 * be reached. Set treats an unset variable and an empty one alike. DisplayAvailable lets an
 * explicit Qt platform decide before the display variables are looked at.
 */
#include "platform/display.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace norvane {
namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

std::optional<WindowId> ParseWindowId(const std::string& text) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  // At most 10 digits keeps strtoull from overflowing; the check below then caps the value at 32
  // bits. "0x" alone is not taken as hex (size 2) and fails the decimal digit check.
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  const std::string allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (digits.find_first_not_of(allowed) != std::string::npos) return std::nullopt;
  const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  if (value == 0 || value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<WindowId>(value);
}

bool DisplayAvailable() {
  if (Set("QT_QPA_PLATFORM")) {
    const std::string platform = std::getenv("QT_QPA_PLATFORM");
    // The match is on the prefix, so "offscreen" followed by options also means no display; xcb
    // and wayland fall through to their display variables.
    if (platform.rfind("offscreen", 0) == 0 || platform.rfind("minimal", 0) == 0) return false;
    if (platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0) return true;
  }
  return Set("WAYLAND_DISPLAY") || Set("DISPLAY");
}

}  // namespace norvane
