// Whether the user has a window system to show windows on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace norvane {

// A window of the window system (on X11 its XID); 0 none.
using WindowId = std::uint64_t;
// The window id written in text, decimal or "0x" hexadecimal; nullopt for anything else,
// 0 and values beyond 32 bits (X11 ids are 29 bits) included.
std::optional<WindowId> ParseWindowId(const std::string& text);

// True when a window system can be reached: $WAYLAND_DISPLAY or $DISPLAY is set, or
// $QT_QPA_PLATFORM names a platform other than "offscreen" and "minimal" (xcb and wayland still
// need their display variable).
bool DisplayAvailable();

}  // namespace norvane
