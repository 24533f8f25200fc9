// Running library calls with the Qt windows: the entry the command-line tool uses to show the
// real dialog when the user has a display.
#pragma once

#include <functional>

#include "platform/display.h"

namespace norvane::qtview {

using norvane::DisplayAvailable;
// With a display: creates the QApplication (unless one exists), installs the Qt user interface
// as UI() of the context in use on this thread, runs body and puts the previous interface back
// (also when body throws); returns true. Without a display returns false and does not run body. The
// dialog belongs to parent_window (0 none; see QtUserInterface::SetParentWindow), and SIGUSR1
// brings it to the front while body runs.
bool RunWithQtIfDisplay(const std::function<void()>& body, WindowId parent_window = 0);
// Like RunWithQtIfDisplay but without the display check (for the offscreen platform).
void RunWithQt(const std::function<void()>& body, WindowId parent_window = 0);

}  // namespace norvane::qtview
