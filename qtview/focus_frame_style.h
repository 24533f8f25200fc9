// A style for push buttons and tool images that shows which one has the keyboard: a dotted
// frame inside the button, also on the default button, whose own outline looks the same
// focused or not in some styles.
#pragma once

#include <QProxyStyle>

namespace norvane::qtview {

class FocusFrameStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
};

// Draws the dotted focus frame inside rect in the colour of text on buttons.
void DrawFocusFrame(QPainter& painter, const QRect& rect, const QPalette& palette);

}  // namespace norvane::qtview
