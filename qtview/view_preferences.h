// What the dialog's window remembers per user between showings: its size and the list's view
// mode. Kept in a small file beside the connection history, never in it.
#pragma once

#include <QSize>
#include <QString>

namespace norvane::qtview {

struct ViewPreferences {
  QSize size;     // invalid when none was kept
  int view = -1;  // 0 large icons, 1 small icons, 2 list, 3 report; -1 none kept
};

// The file: the history's folder, "view." + the login user name.
QString ViewPreferencesPath();
// What the file holds; an unreadable or missing file gives nothing kept.
ViewPreferences LoadViewPreferences();
// Writes the file; a failure to write is not reported (the window then starts as designed).
void SaveViewPreferences(const ViewPreferences& preferences);

}  // namespace norvane::qtview
