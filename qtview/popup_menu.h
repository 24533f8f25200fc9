// The popup menu of the model's menu items, as the Qt interface shows it.
#pragma once

#include <QMenu>
#include <memory>
#include <vector>

#include "platform/user_interface.h"

namespace norvane::qtview {

// One action per item, in order; a checked item shows a check mark; "&" marks access keys.
std::unique_ptr<QMenu> MakePopupMenu(const std::vector<MenuItem>& items, QWidget* parent);

}  // namespace norvane::qtview
