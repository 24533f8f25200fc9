/*
 * Adds a dotted focus frame to push buttons: each control is drawn as the base style draws it,
 * then a focused button gets a frame 4 pixels inside its edges.
 */
#include "qtview/focus_frame_style.h"

#include <QPainter>
#include <QStyleOption>

namespace norvane::qtview {

void DrawFocusFrame(QPainter& painter, const QRect& rect, const QPalette& palette) {
  painter.save();
  QPen pen(palette.color(QPalette::ButtonText), 1, Qt::DotLine);
  pen.setCosmetic(true);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A 1-pixel drawRect reaches one pixel past the right and bottom edges, so the rectangle shrinks
  // by one to stay inside.
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  painter.restore();
}

void FocusFrameStyle::drawControl(ControlElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
  QProxyStyle::drawControl(element, option, painter, widget);
  if (element == CE_PushButton && (option->state & State_HasFocus)) {
    DrawFocusFrame(*painter, option->rect.adjusted(4, 4, -4, -4), option->palette);
  }
}

}  // namespace norvane::qtview
