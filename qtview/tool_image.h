// An image that acts as a button by forwarding its mouse events, as the dialog's tool images
// do: the model decides which picture shows; this widget draws it and reports the mouse.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "dialog/controls.h"

namespace norvane::qtview {

// Takes the event in the model's codes.
using MouseHandler = std::function<void(const MouseEvent& event)>;

class ToolImage : public QWidget {
  Q_OBJECT

 public:
  // Any handler may be empty; a disabled image receives no mouse events.
  ToolImage(MouseHandler down, MouseHandler move, MouseHandler up, QWidget* parent = nullptr);

  // Shows picture name; "" shows nothing.
  void SetPicture(const std::string& name);
  const std::string& Picture() const { return picture_; }
  // Presses the image for the keyboard or a screen reader: a left-button press and release at
  // its centre, then the after-press handler; nothing when disabled.
  void Press();
  // Runs after every Press (there is no pointer move to put the pictures back).
  void SetAfterPress(std::function<void()> after) { after_press_ = std::move(after); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  MouseHandler down_, move_, up_;
  std::function<void()> after_press_;
  std::string picture_;
};

// The model's code of one Qt button, and of a set of buttons held.
int ButtonCode(Qt::MouseButtons buttons);
// The model's Shift code of the keyboard modifiers.
int ShiftCode(Qt::KeyboardModifiers modifiers);

}  // namespace norvane::qtview
