// The window system the library talks to, made with Qt Widgets: message and input boxes, the
// popup menu, the application-wide pointer, the modal dialog and About box, and a progress
// window for long transfers. Needs a QApplication; runs on its thread.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <chrono>
#include <map>
#include <memory>

#include "dialog/dialog_ui.h"
#include "platform/display.h"

class QWidget;

namespace norvane::qtview {

class AboutView;
class OpenDialogView;

// The title of a message box whose caller gives none.
inline constexpr char kApplicationName[] = "Norvane";

class QtUserInterface : public DialogUI {
 public:
  // A transfer shows its progress window once it has run longer than progress_delay.
  explicit QtUserInterface(
      std::chrono::milliseconds progress_delay = std::chrono::milliseconds(500));
  ~QtUserInterface() override;

  // Style 0: OK; 48: OK with the warning icon; 4: Yes and No. Title "" gives kApplicationName.
  MessageAnswer MessageBox(const std::string& text, int style,
                           const std::string& title = "") override;
  // As MessageBox; details (also written to standard error) behind the box's Show Details.
  MessageAnswer MessageBoxWithDetails(const std::string& text, int style,
                                      const std::string& details,
                                      const std::string& title = "") override;
  // A question box with one button per answer; Enter and Escape press the last answer (the one
  // that changes nothing, by the callers' convention), as does closing the box.
  std::optional<int> AskChoice(const std::string& text, const std::vector<std::string>& answers,
                               const std::string& title = "") override;
  // Starts from text; nullopt when the user cancels.
  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& text = "") override;
  // (x, y) in the dialog window's coordinates, or at the pointer when no dialog is shown.
  std::optional<int> PopupMenu(const std::vector<MenuItem>& items, int x, int y) override;
  // Under control's widget in the dialog's window; without the window, at the pointer.
  std::optional<int> PopupMenuBelow(const Control& control,
                                    const std::vector<MenuItem>& items) override;
  // Busy: the wait pointer over every window of the program, and the window repainted.
  void SetBusyPointer(bool busy) override;
  // Below 0 the pointer is hidden over the program's windows.
  int ShowCursor(int delta) override;
  // xdg-open, detached.
  bool OpenWithDesktop(const std::string& path) override;
  // Runs the dialog's window until the model closes it: centred on the parent window (see
  // SetParentWindow) and kept above it, else centred on the screen; always inside the screen's
  // available area.
  void ShowModal(OpenDialog& dialog) override;
  // The window of another program (an X11 id; 0 none) the dialog belongs to.
  void SetParentWindow(WindowId parent) { parent_window_ = parent; }
  // Brings the dialog's window (and a box open over it) to the front; nothing without one.
  void RaiseDialog();
  // True: the restore of the last connection runs once the window is up.
  bool DefersStartup() const override { return true; }
  void DialogClosed(OpenDialog& dialog) override;
  // Shows (and keeps) the window of about; sets its Visible.
  void ShowAbout(AboutBox& about) override;
  // Redraws the dialog and the About box from their models.
  void ModelChanged() override;
  // Keeps the windows painted; once the operation (from the busy pointer on) has run longer
  // than progress_delay shows the progress window, naming the step, whose Cancel makes this
  // return false (off in a step that cannot stop).
  bool Progress(const TransferProgress& progress) override;

  // The dialog's window while ShowModal runs, else nullptr.
  OpenDialogView* DialogView() const { return dialog_view_; }
  // The About window of about, nullptr before ShowAbout.
  AboutView* AboutWindow(const AboutBox& about) const;
  // The progress window of the transfer in progress, nullptr when none is shown.
  QProgressDialog* ProgressWindow() const { return progress_window_; }

 private:
  MessageAnswer ShowBox(const std::string& text, int style, const std::string& title,
                        const std::string& details);
  void ApplyPointer();
  void EndTransfer();
  QWidget* Owner() const;

  std::chrono::milliseconds progress_delay_;
  OpenDialogView* dialog_view_ = nullptr;
  WindowId parent_window_ = 0;
  std::map<const AboutBox*, std::unique_ptr<AboutView>> about_views_;
  bool busy_ = false;
  int cursor_count_ = 0;
  bool pointer_overridden_ = false;
  QElapsedTimer transfer_clock_;
  QPointer<QProgressDialog> progress_window_;
};

}  // namespace norvane::qtview
