// norvane-screenshots: logs in to a Tavrel server with the real dialog on the offscreen
// platform and saves pictures of its pages and of the About box as PNG files.
#include <CLI/CLI.hpp>
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <string>

#include "dialog/about_box.h"
#include "dialog/context.h"
#include "dialog/open_dialog.h"
#include "documents/session.h"
#include "qtview/about_view.h"
#include "qtview/open_dialog_view.h"
#include "qtview/picture_book.h"
#include "qtview/popup_menu.h"
#include "qtview/qt_user_interface.h"

namespace {

using norvane::qtview::OpenDialogView;

// Appended to every file name before ".png" ("@2x", "-dark").
QString g_suffix;

QString FileName(const char* name) {
  QString file = QString::fromLatin1(name);
  file.insert(file.lastIndexOf(QLatin1Char('.')), g_suffix);
  return file;
}

// A dark desktop theme, as the palettes of dark desktop themes set it.
QPalette DarkPalette() {
  QPalette p;
  const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230), button(60, 60, 64);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::ToolTipBase, window);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Highlight, QColor(61, 126, 204));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
  p.setColor(QPalette::Light, QColor(80, 80, 84));
  p.setColor(QPalette::Midlight, QColor(70, 70, 74));
  p.setColor(QPalette::Mid, QColor(50, 50, 54));
  p.setColor(QPalette::Dark, QColor(25, 25, 27));
  p.setColor(QPalette::Shadow, Qt::black);
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(140, 140, 140));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(140, 140, 140));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(140, 140, 140));
  return p;
}

// Lets the views lay out and paint, then writes the window to out/name.
bool Save(QWidget& window, const QString& out, const char* name) {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  const QString path = QDir(out).filePath(FileName(name));
  if (!window.grab().save(path, "PNG")) {
    std::cerr << "norvane-screenshots: cannot write " << path.toStdString() << "\n";
    return false;
  }
  std::cout << path.toStdString() << "\n";
  return true;
}

// Every picture of the image lists in a row per list, at its own size and four times larger.
bool SavePictureSheet(const norvane::OpenDialog& d, const QString& out) {
  const norvane::ImageList* lists[] = {&d.largeImageList, &d.smallImageList, &d.changesImageList,
                                       &d.propsImageList};
  constexpr int kZoom = 4, kGap = 8;
  int width = 0, height = kGap;
  for (const auto* list : lists) {
    width = std::max(
        width, static_cast<int>(list->pictures.size()) * (list->image_width * kZoom + kGap) + kGap);
    height += list->image_height * (kZoom + 1) + 3 * kGap;
  }
  QPixmap sheet(width, height);
  sheet.fill(QColor(236, 234, 217));
  QPainter p(&sheet);
  int y = kGap;
  for (const auto* list : lists) {
    const QSize size(list->image_width, list->image_height);
    for (std::size_t i = 0; i < list->pictures.size(); ++i) {
      const int x = kGap + static_cast<int>(i) * (size.width() * kZoom + kGap);
      p.drawPixmap(x, y, norvane::qtview::DrawPicture(list->pictures[i], size, 1.0));
      p.drawPixmap(QRect(QPoint(x, y + size.height() + kGap), size * kZoom),
                   norvane::qtview::DrawPicture(list->pictures[i], size, kZoom));
    }
    y += size.height() * (kZoom + 1) + 3 * kGap;
  }
  p.end();
  const QString path = QDir(out).filePath(FileName("pictures.png"));
  if (!sheet.save(path, "PNG")) return false;
  std::cout << path.toStdString() << "\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Pictures of the Norvane dialog for the documentation"};
  std::string domain, user, password, out = ".";
  cli.add_option("--domain", domain, "Server domain, host:port")->required();
  cli.add_option("--user", user, "User name")->required();
  cli.add_option("--password", password, "Password");
  cli.add_option("--out", out, "Folder for the PNG files")->capture_default_str();
  std::string suffix;
  bool dark = false, everything = true;
  cli.add_option("--suffix", suffix, "Added to every file name before .png, e.g. @2x");
  cli.add_flag("--dark", dark, "Use a dark desktop palette");
  cli.add_flag("!--pages-only", everything, "Only the Connection and File pages");
  CLI11_PARSE(cli, argc, argv);
  g_suffix = QString::fromStdString(suffix);

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(norvane::qtview::kApplicationName));
  QApplication::setStyle(QStringLiteral("Fusion"));
  if (dark) QApplication::setPalette(DarkPalette());
  norvane::qtview::QtUserInterface ui;
  norvane::SetUserInterface(&ui);
  norvane::Session().CurDocType = norvane::doctype::kNone;  // every document type
  const QString out_dir = QString::fromStdString(out);
  QDir().mkpath(out_dir);

  norvane::OpenDialog& dialog = norvane::LoadDialog();
  dialog.caption = "Tavrel Open";
  dialog.OpenButton.caption = "Open";
  OpenDialogView view(dialog);
  view.show();
  // Active at once, not when the platform gets to it: the keyboard focus then shows the same way
  // in every run.
  QApplication::setActiveWindow(&view);

  // The Connection page as the user has filled it in.
  dialog.UrlDomainCombo.text = domain;
  dialog.UsernameText.text = user;
  dialog.PasswordText.text = password;
  view.Refresh();
  bool ok = Save(view, out_dir, "connection-page.png");

  dialog.LogInButton_Click();
  view.Refresh();
  if (!dialog.OpenFileFrame.visible) {
    std::cerr << "norvane-screenshots: the login to " << domain << " failed\n";
    return 1;
  }
  ok = Save(view, out_dir, "file-page-large-icons.png") && ok;
  if (everything) {
    // The views popup as a left press on PropsImage opens it: its own picture laid over the
    // window at the place the view opens it.
    {
      dialog.PropsImage.picture = 3;
      view.Refresh();
      const std::vector<norvane::MenuItem> items = {
          {dialog.menuIcons.caption, dialog.menuIcons.checked},
          {dialog.menuSmallIcons.caption, dialog.menuSmallIcons.checked},
          {dialog.menuList.caption, dialog.menuList.checked},
          {dialog.menuReport.caption, dialog.menuReport.checked}};
      const auto menu = norvane::qtview::MakePopupMenu(items, &view);
      menu->popup(view.mapToGlobal(view.PointBelow(dialog.PropsImage)));
      for (int i = 0; i < 5; ++i) QApplication::processEvents();
      const QPoint menu_at = view.mapFromGlobal(menu->pos());
      const QRect canvas = view.rect().united(QRect(menu_at, menu->size()));
      QPixmap picture(canvas.size());
      picture.fill(Qt::transparent);
      QPainter p(&picture);
      p.drawPixmap(0, 0, view.grab());
      p.drawPixmap(menu_at, menu->grab());
      p.end();
      menu->close();
      const QString path = QDir(out_dir).filePath(FileName("file-page-views-menu.png"));
      ok = picture.save(path, "PNG") && ok;
      std::cout << path.toStdString() << "\n";
    }
  }
  // The report view one level down, where the folder chain and a PDF document show.
  dialog.menuReport_Click();
  dialog.FilenameText.text = "Reports";
  dialog.OpenButton_Click();
  view.Refresh();
  ok = Save(view, out_dir, "file-page-report.png") && ok;

  if (everything) {
    norvane::AboutBox about;
    norvane::qtview::AboutView about_view(about);
    about.visible = true;
    about_view.Refresh();
    ok = Save(about_view, out_dir, "about-box.png") && ok;
    ok = SavePictureSheet(dialog, out_dir) && ok;
  }

  dialog.Unload();
  norvane::Dialogs().dialog.reset();
  norvane::SetUserInterface(nullptr);
  return ok ? 0 : 1;
}
