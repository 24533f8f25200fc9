/*
 * Makes a widget that draws a named picture and hands its mouse events to three handlers in the
 * model's codes, and lets the keyboard and screen readers press it. Press, move and release each
 * become a MouseEvent with button and shift bit sets and floored coordinates; Space, Return and
 * Enter, and the accessible press action, all go through Press, which imitates a left click at the
 * centre.
 */
#include "qtview/tool_image.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "qtview/focus_frame_style.h"
#include "qtview/picture_book.h"

namespace norvane::qtview {

// Left, right and middle map to bits 1, 2 and 4; left with middle held gives 5, and other buttons
// add nothing.
int ButtonCode(Qt::MouseButtons buttons) {
  return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
         (buttons & Qt::MiddleButton ? 4 : 0);
}

int ShiftCode(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
         (modifiers & Qt::AltModifier ? 4 : 0);
}

namespace {

// Floor, not truncation, so a position of -0.5 gives -1 and a point just left of or above the
// widget stays negative.
int Coordinate(qreal v) {
  return static_cast<int>(std::floor(v));
}

// Screen readers see a tool image as a push button that can be pressed.
class ToolImageAccessible : public QAccessibleWidget {
 public:
  explicit ToolImageAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    if (action == pressAction()) static_cast<ToolImage*>(widget())->Press();
  }
};

// Qt asks the installed factories for each accessible object; this one answers only for ToolImage
// widgets and returns nullptr for the rest.
QAccessibleInterface* ToolImageAccessibility(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String(ToolImage::staticMetaObject.className()) &&
      object->isWidgetType()) {
    return new ToolImageAccessible(static_cast<QWidget*>(object));
  }
  return nullptr;
}

// The model's event of a Qt mouse event, with the buttons given.
MouseEvent EventOf(int buttons, const QMouseEvent& event) {
  return {.button = buttons,
          .shift = ShiftCode(event.modifiers()),
          .x = Coordinate(event.position().x()),
          .y = Coordinate(event.position().y())};
}

}  // namespace

ToolImage::ToolImage(MouseHandler down, MouseHandler move, MouseHandler up, QWidget* parent)
    : QWidget(parent), down_(std::move(down)), move_(std::move(move)), up_(std::move(up)) {
  // The static initialiser installs the factory once per process, however many images are made.
  static const bool kAccessible = [] {
    QAccessible::installFactory(ToolImageAccessibility);
    return true;
  }();
  (void)kAccessible;
  setMouseTracking(true);        // hover pictures need moves without a button held
  setFocusPolicy(Qt::TabFocus);  // reachable with Tab, pressed with Space or Enter
}

void ToolImage::SetPicture(const std::string& name) {
  if (name == picture_) return;
  picture_ = name;
  update();
}

void ToolImage::Press() {
  if (!isEnabled()) return;
  const int x = width() / 2, y = height() / 2;
  if (down_) down_({.button = 1, .shift = 0, .x = x, .y = y});
  if (up_) up_({.button = 1, .shift = 0, .x = x, .y = y});
  if (after_press_) after_press_();
}

void ToolImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!picture_.empty()) p.drawPixmap(0, 0, DrawPicture(picture_, size(), devicePixelRatioF()));
  if (hasFocus()) DrawFocusFrame(p, rect(), palette());
}

void ToolImage::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (down_) down_(EventOf(ButtonCode(event->button()), *event));
}

void ToolImage::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  // Moves pass buttons(), the set held, while press and release pass button(), the one that
  // changed.
  if (move_) move_(EventOf(ButtonCode(event->buttons()), *event));
}

void ToolImage::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (up_) up_(EventOf(ButtonCode(event->button()), *event));
}

void ToolImage::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Auto-repeat is skipped so holding the key presses once; other keys go to QWidget.
  if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
      !event->isAutoRepeat()) {
    Press();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace norvane::qtview
