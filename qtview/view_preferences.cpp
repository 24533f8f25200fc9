/*
 * Keeps the dialog window's size and list view mode in an INI file next to the connection history
 * file. ViewPreferencesPath derives that file's name. LoadViewPreferences accepts only values
 * within bounds. SaveViewPreferences creates the folder first, then writes only the values that
 * were set.
 */
#include "qtview/view_preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "support/history.h"

namespace norvane::qtview {

QString ViewPreferencesPath() {
  const QFileInfo history(QString::fromStdString(ConnectionUtils::HistoryFilePath()));
  QString name = history.fileName();
  // A history file named "history.user" yields "view.user". A name without that prefix keeps its
  // whole name after "view.".
  if (name.startsWith(QLatin1String("history."))) name.remove(0, 8);
  return history.dir().filePath(QLatin1String("view.") + name);
}

ViewPreferences LoadViewPreferences() {
  ViewPreferences kept;
  const QString path = ViewPreferencesPath();
  if (!QFileInfo::exists(path)) return kept;
  QSettings file(path, QSettings::IniFormat);
  // Bounded: a damaged file never makes a window larger than any screen.
  const int width = file.value(QStringLiteral("Window/Width")).toInt();
  const int height = file.value(QStringLiteral("Window/Height")).toInt();
  // A missing or non-numeric key reads as 0, so the size stays invalid unless both sides are in
  // 1..16384.
  if (width > 0 && height > 0 && width <= 16384 && height <= 16384) kept.size = {width, height};
  bool ok = false;
  const int view = file.value(QStringLiteral("List/View")).toInt(&ok);
  // ok separates a missing key from a stored 0, which means large icons.
  if (ok && view >= 0 && view <= 3) kept.view = view;
  return kept;
}

void SaveViewPreferences(const ViewPreferences& preferences) {
  const QString path = ViewPreferencesPath();
  // If the folder cannot be made, nothing is written and no error is raised.
  if (!QDir().mkpath(QFileInfo(path).path())) return;
  QSettings file(path, QSettings::IniFormat);
  if (preferences.size.isValid()) {
    file.setValue(QStringLiteral("Window/Width"), preferences.size.width());
    file.setValue(QStringLiteral("Window/Height"), preferences.size.height());
  }
  // Keys left unset keep whatever the existing file already holds.
  if (preferences.view >= 0) file.setValue(QStringLiteral("List/View"), preferences.view);
  file.sync();
}

}  // namespace norvane::qtview
