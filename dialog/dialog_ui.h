// The windows of the dialogs: what a window system adds to the user interface to show the
// open/save dialog and the About box. The Qt view, the command-line tool and the tests
// implement it beside UserInterface.
#pragma once

#include <optional>
#include <vector>

#include "dialog/controls.h"
#include "platform/user_interface.h"

namespace norvane {

class OpenDialog;
class AboutBox;

class DialogUI : public virtual UserInterface {
 public:
  // Shows the dialog modally; returns when the dialog has been closed. An interface whose
  // DefersStartup() is true runs dialog.Form_Activate() once the window is up.
  virtual void ShowModal(OpenDialog& dialog) = 0;
  // True when the dialog appears as a window: start-up work that may tell the user something
  // (the restore of the last connection) then waits until the window is up, so its messages
  // show over it. Default: false, the work runs at once.
  virtual bool DefersStartup() const { return false; }
  // Pops up a menu of items just below control, where the view has put it; the index chosen,
  // nullopt when the menu was dismissed. Default: PopupMenu at the window's corner.
  virtual std::optional<int> PopupMenuBelow(const Control& control,
                                            const std::vector<MenuItem>& items) {
    (void)control;
    return PopupMenu(items, 0, 0);
  }
  // The dialog closed itself (after its shutdown ran); a view hides its window.
  virtual void DialogClosed(OpenDialog& dialog) = 0;
  // Shows the About box without blocking.
  virtual void ShowAbout(AboutBox& about) = 0;
};

// The dialog windows of the context's user interface (UI()); nullptr when it has none, as the
// console has not: the dialogs are then never shown.
DialogUI* DialogWindows();

}  // namespace norvane
