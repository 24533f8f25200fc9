// The order the file list shows its entries in: the server's order until the user clicks a
// column header, then folders first and the column's texts in natural, case-insensitive order.
#pragma once

#include <QSortFilterProxyModel>

namespace norvane::qtview {

// Natural order of two texts: runs of digits compare as numbers, other letters without regard
// to case ("plan 9" before "Plan 10"); negative, 0 or positive.
int NaturalCompare(const QString& a, const QString& b);

// Item data role holding an entry's listing type (1 a folder).
inline constexpr int kEntryTypeRole = Qt::UserRole + 1;

class FileOrder : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit FileOrder(QObject* parent = nullptr);

  // A click on column's header: sorts by it ascending, or reverses the order when it is the
  // column already sorted by.
  void HeaderClicked(int column);
  // Back to the server's order.
  void ServerOrder();

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

}  // namespace norvane::qtview
