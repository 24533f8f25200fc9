#include "qtview/popup_menu.h"

namespace norvane::qtview {

std::unique_ptr<QMenu> MakePopupMenu(const std::vector<MenuItem>& items, QWidget* parent) {
  auto menu = std::make_unique<QMenu>(parent);
  menu->setObjectName(QStringLiteral("PopupMenu"));
  for (const MenuItem& item : items) {
    QAction* action = menu->addAction(QString::fromStdString(item.caption));
    // Only the chosen item is checkable, so the menu shows one check mark and no empty boxes.
    action->setCheckable(item.checked);
    action->setChecked(item.checked);
  }
  return menu;
}

}  // namespace norvane::qtview
