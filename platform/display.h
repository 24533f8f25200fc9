// Whether the user has a window system to show windows on.
#pragma once

namespace norvane {

// True when a window system can be reached: $WAYLAND_DISPLAY or $DISPLAY is set, or
// $QT_QPA_PLATFORM names a platform other than "offscreen" and "minimal" (xcb and wayland still
// need their display variable).
bool DisplayAvailable();

}  // namespace norvane
