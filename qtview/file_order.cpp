#include "qtview/file_order.h"

namespace norvane::qtview {

int NaturalCompare(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      // Numbers: leading zeros aside, the longer run is the larger number.
      while (i < a.size() && a[i] == QLatin1Char('0')) ++i;
      while (j < b.size() && b[j] == QLatin1Char('0')) ++j;
      qsizetype ei = i, ej = j;
      while (ei < a.size() && a[ei].isDigit()) ++ei;
      while (ej < b.size() && b[ej].isDigit()) ++ej;
      if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
      const int c = QStringView(a).mid(i, ei - i).compare(QStringView(b).mid(j, ej - j));
      if (c != 0) return c;
      i = ei;
      j = ej;
      continue;
    }
    const char16_t x = a[i].toCaseFolded().unicode(), y = b[j].toCaseFolded().unicode();
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  return 0;
}

FileOrder::FileOrder(QObject* parent) : QSortFilterProxyModel(parent) {
  setDynamicSortFilter(true);
}

void FileOrder::HeaderClicked(int column) {
  const Qt::SortOrder order = column == sortColumn() && sortOrder() == Qt::AscendingOrder
                                  ? Qt::DescendingOrder
                                  : Qt::AscendingOrder;
  sort(column, order);
}

void FileOrder::ServerOrder() {
  sort(-1);
}

bool FileOrder::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  // Folders come first in either direction; the proxy reverses the result for a descending
  // order, so the grouping answer is reversed here beforehand.
  const bool left_folder = left.siblingAtColumn(0).data(kEntryTypeRole).toInt() == 1;
  const bool right_folder = right.siblingAtColumn(0).data(kEntryTypeRole).toInt() == 1;
  if (left_folder != right_folder) {
    return sortOrder() == Qt::AscendingOrder ? left_folder : right_folder;
  }
  int c = NaturalCompare(left.data().toString(), right.data().toString());
  if (c == 0 && left.column() != 0) {
    c = NaturalCompare(left.siblingAtColumn(0).data().toString(),
                       right.siblingAtColumn(0).data().toString());
  }
  if (c != 0) return c < 0;
  // Equal texts keep the server's order.
  return left.row() < right.row();
}

}  // namespace norvane::qtview
