/*
 * Runs a piece of work with the Qt interface installed as the current user interface, creating a
 * QApplication only when none exists yet. RunWithQt sets the parent window and arms a handler that
 * raises the dialog. It installs the interface for the length of body and puts the previous one
 * back afterwards. RunWithQtIfDisplay skips all of this when DisplayAvailable reports no display.
 */
#include "qtview/qt_session.h"

#include <QApplication>
#include <memory>

#include "dialog/context.h"
#include "platform/user_interface.h"
#include "qtview/picture_book.h"
#include "qtview/qt_user_interface.h"
#include "qtview/raise_on_signal.h"

namespace norvane::qtview {
namespace {

// Puts the previous user interface back when the scope ends.
class InterfaceScope {
 public:
  // SetUserInterface returns the interface it replaces, which the destructor restores.
  explicit InterfaceScope(UserInterface* ui) : previous_(SetUserInterface(ui)) {}
  ~InterfaceScope() { SetUserInterface(previous_); }
  InterfaceScope(const InterfaceScope&) = delete;
  InterfaceScope& operator=(const InterfaceScope&) = delete;

 private:
  UserInterface* previous_;
};

}  // namespace

void RunWithQt(const std::function<void()>& body, WindowId parent_window) {
  // Declared first, so an application made here is destroyed after the scope, the raiser and the
  // interface.
  std::unique_ptr<QApplication> app;
  if (!QApplication::instance()) {
    // Static because QApplication keeps referring to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "norvane";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QApplication::setWindowIcon(PictureIcon("logo", QSize(64, 64)));
  }
  QtUserInterface ui;
  ui.SetParentWindow(parent_window);
  const RaiseOnSignal raise([&ui] { ui.RaiseDialog(); });
  InterfaceScope scope(&ui);
  body();
}

bool RunWithQtIfDisplay(const std::function<void()>& body, WindowId parent_window) {
  // Returns false without running body.
  if (!DisplayAvailable()) return false;
  RunWithQt(body, parent_window);
  return true;
}

}  // namespace norvane::qtview
