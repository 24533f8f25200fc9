#include "qtview/qt_user_interface.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <iostream>

#include "dialog/about_box.h"
#include "dialog/open_dialog.h"
#include "platform/desktop_open.h"
#include "qtview/about_view.h"
#include "qtview/open_dialog_view.h"
#include "qtview/popup_menu.h"

namespace norvane::qtview {
namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

QString Size(std::uint64_t bytes) {
  return QLocale().formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeSIFormat);
}

// "Preparing...", "Sending 1.2 MB of 3.4 MB", "Receiving 800 kB", "Writing...", or the wait
// before the answer. A document is counted in its own size, not in its larger wire form: one
// sent scales its wire count to the size it has; one arriving counts what has come of it, and
// its whole size, not known before it has all come, is the size that part's share of the reply
// makes ("about"), so that done / total stays the exact share of the reply received.
QString Describe(const TransferProgress& p, std::uint64_t* done, std::uint64_t* total) {
  *done = *total = 0;
  switch (p.step) {
    case ProgressStep::kPreparing:
      return QObject::tr("Preparing the document...");
    case ProgressStep::kWriting:
      return QObject::tr("Writing the document...");
    case ProgressStep::kTransfer:
      break;
  }
  const bool sending = p.send_total > 0 && p.sent < p.send_total;
  *done = sending ? p.sent : p.received;
  *total = sending ? p.send_total : p.receive_total;
  if (!sending && p.received == 0 && p.receive_total == 0) {
    return QObject::tr("Waiting for the server's answer...");
  }
  if (sending && p.document_size > 0) {
    *done = static_cast<std::uint64_t>(static_cast<long double>(*done) * p.document_size / *total);
    *total = p.document_size;
  }
  if (!sending && p.receiving_document) {
    const std::uint64_t received = p.received;
    *done = p.document_received;
    if (*done == 0 || received == 0 || *total == 0) {
      *total = 0;
    } else if (received < *total) {
      *total = static_cast<std::uint64_t>(static_cast<long double>(*done) * *total / received);
      return QObject::tr("Receiving %1 of about %2").arg(Size(*done), Size(*total));
    } else {
      *total = *done;
    }
  }
  const QString verb = sending ? QObject::tr("Sending") : QObject::tr("Receiving");
  if (*total == 0) return QObject::tr("%1 %2").arg(verb, Size(*done));
  return QObject::tr("%1 %2 of %3").arg(verb, Size(*done), Size(*total));
}

// Buttons with their captions only, as the desktop draws dialog buttons (some styles add
// pictures of their own fallback theme to OK, Cancel, Yes and No).
void PlainButtons(QWidget& box) {
  for (QAbstractButton* button : box.findChildren<QAbstractButton*>()) button->setIcon(QIcon());
}

}  // namespace

QtUserInterface::QtUserInterface(std::chrono::milliseconds progress_delay)
    : progress_delay_(progress_delay) {}

QtUserInterface::~QtUserInterface() {
  EndTransfer();
  if (pointer_overridden_) QApplication::restoreOverrideCursor();
}

QWidget* QtUserInterface::Owner() const {
  if (dialog_view_) return dialog_view_;
  return QApplication::activeWindow();
}

MessageAnswer QtUserInterface::MessageBox(const std::string& text, int style,
                                          const std::string& title) {
  return ShowBox(text, style, title, {});
}

MessageAnswer QtUserInterface::MessageBoxWithDetails(const std::string& text, int style,
                                                     const std::string& details,
                                                     const std::string& title) {
  if (details.empty()) return MessageBox(text, style, title);
  std::cerr << details << '\n';
  return ShowBox(text, style, title, details);
}

MessageAnswer QtUserInterface::ShowBox(const std::string& text, int style, const std::string& title,
                                       const std::string& details) {
  EndTransfer();
  const bool yes_no = (style & 0x0F) == kYesNo;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (style & 0xF0) {
    case 16:
      icon = QMessageBox::Critical;
      break;
    case 32:
      icon = QMessageBox::Question;
      break;
    case kExclamation:
      icon = QMessageBox::Warning;
      break;
    case 64:
      icon = QMessageBox::Information;
      break;
    default:
      break;
  }
  QMessageBox box(icon, title.empty() ? QString::fromLatin1(kApplicationName) : Q(title), Q(text),
                  yes_no ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, Owner());
  box.setObjectName(QStringLiteral("MessageBox"));
  box.setTextFormat(Qt::PlainText);
  if (!details.empty()) box.setDetailedText(Q(details));
  // A question whose Yes destroys something answers No to Enter and to Escape.
  if (yes_no) {
    const bool no_first = (style & kDefaultButton2) != 0;
    box.setDefaultButton(no_first ? QMessageBox::No : QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  }
  PlainButtons(box);
  if (pointer_overridden_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  const int pressed = box.exec();
  if (pointer_overridden_) QApplication::restoreOverrideCursor();
  if (!yes_no) return MessageAnswer::kOk;
  return pressed == QMessageBox::Yes ? MessageAnswer::kYes : MessageAnswer::kNo;
}

std::optional<int> QtUserInterface::AskChoice(const std::string& text,
                                              const std::vector<std::string>& answers,
                                              const std::string& title) {
  if (answers.empty()) return std::nullopt;
  EndTransfer();
  QMessageBox box(QMessageBox::Question,
                  title.empty() ? QString::fromLatin1(kApplicationName) : Q(title), Q(text),
                  QMessageBox::NoButton, Owner());
  box.setObjectName(QStringLiteral("ChoiceBox"));
  box.setTextFormat(Qt::PlainText);
  std::vector<QPushButton*> buttons;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const bool last = i + 1 == answers.size();
    buttons.push_back(
        box.addButton(Q(answers[i]), last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
  }
  box.setDefaultButton(buttons.back());
  box.setEscapeButton(buttons.back());
  PlainButtons(box);
  if (pointer_overridden_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  box.exec();
  if (pointer_overridden_) QApplication::restoreOverrideCursor();
  const auto pressed = std::find(buttons.begin(), buttons.end(), box.clickedButton());
  if (pressed == buttons.end()) return std::nullopt;
  return static_cast<int>(pressed - buttons.begin());
}

std::optional<std::string> QtUserInterface::InputBox(const std::string& prompt,
                                                     const std::string& title,
                                                     const std::string& text) {
  QInputDialog box(Owner());
  box.setObjectName(QStringLiteral("InputBox"));
  box.setWindowTitle(title.empty() ? QString::fromLatin1(kApplicationName) : Q(title));
  box.setLabelText(Q(prompt));
  box.setInputMode(QInputDialog::TextInput);
  box.setTextValue(Q(text));
  // The box makes its buttons as it shows.
  QTimer::singleShot(0, &box, [&box] { PlainButtons(box); });
  if (pointer_overridden_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  const int result = box.exec();
  if (pointer_overridden_) QApplication::restoreOverrideCursor();
  if (result != QDialog::Accepted) return std::nullopt;
  return box.textValue().toStdString();
}

std::optional<int> QtUserInterface::PopupMenu(const std::vector<MenuItem>& items, int x, int y) {
  const std::unique_ptr<QMenu> menu = MakePopupMenu(items, Owner());
  const QPoint at = dialog_view_ ? dialog_view_->mapToGlobal(QPoint(x, y)) : QCursor::pos();
  QAction* chosen = menu->exec(at);
  const QList<QAction*> actions = menu->actions();
  const auto index = actions.indexOf(chosen);
  if (!chosen || index < 0) return std::nullopt;
  return static_cast<int>(index);
}

std::optional<int> QtUserInterface::PopupMenuBelow(const Control& control,
                                                   const std::vector<MenuItem>& items) {
  // The window that draws control: the one shown, else any the program has open.
  const OpenDialogView* view =
      dialog_view_ && dialog_view_->WidgetOf(control) ? dialog_view_ : nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (view) break;
    const auto* candidate = qobject_cast<const OpenDialogView*>(w);
    if (candidate && candidate->WidgetOf(control)) view = candidate;
  }
  const QPoint at = view ? view->PointBelow(control) : QPoint(0, 0);
  return PopupMenu(items, at.x(), at.y());
}

void QtUserInterface::ApplyPointer() {
  std::optional<Qt::CursorShape> shape;
  if (cursor_count_ < 0) {
    shape = Qt::BlankCursor;
  } else if (busy_) {
    // With the progress window up its Cancel button stays clickable: arrow and hourglass.
    shape = progress_window_ ? Qt::BusyCursor : Qt::WaitCursor;
  }
  if (!shape) {
    if (pointer_overridden_) QApplication::restoreOverrideCursor();
    pointer_overridden_ = false;
  } else if (pointer_overridden_) {
    QApplication::changeOverrideCursor(QCursor(*shape));
  } else {
    QApplication::setOverrideCursor(QCursor(*shape));
    pointer_overridden_ = true;
  }
}

void QtUserInterface::SetBusyPointer(bool busy) {
  busy_ = busy;
  // The operation's clock starts with it, so a slow first step (the office program's save, an
  // encoding) counts toward showing the progress window.
  if (busy && !transfer_clock_.isValid()) transfer_clock_.start();
  if (!busy) EndTransfer();
  ApplyPointer();
  if (dialog_view_) dialog_view_->SetBusy(busy);
  // Paint what the last handler changed before the server call blocks the thread.
  if (busy) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int QtUserInterface::ShowCursor(int delta) {
  cursor_count_ += delta;
  ApplyPointer();
  return cursor_count_;
}

bool QtUserInterface::OpenWithDesktop(const std::string& path) {
  return OpenWithDefaultApplication(path);
}

void QtUserInterface::ShowModal(OpenDialog& dialog) {
  if (!dialog.IsLoaded()) return;
  // The parent: a window of this program, else the other program's (kept until the dialog's
  // window is gone: destroyed in reverse order).
  QWindow* parent = nullptr;
  std::unique_ptr<QWindow> foreign;
  if (parent_window_ != 0) {
    const auto id = static_cast<WId>(parent_window_);
    for (QWindow* window : QGuiApplication::allWindows())
      if (window->handle() && window->winId() == id) parent = window;
    if (!parent) {
      foreign.reset(QWindow::fromWinId(id));
      parent = foreign.get();
    }
  }
  OpenDialogView view(dialog);
  view.winId();  // the native window: its frame is known, and it can be made transient
  QRect area;
  if (parent) {
    if (QWindow* own = view.windowHandle()) own->setTransientParent(parent);
    area = QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
  }
  view.PlaceCentred(area);
  OpenDialogView* previous = dialog_view_;
  dialog_view_ = &view;
  view.SetBusy(busy_);
  // Start-up work that may show a message runs once the window is up, so the message shows
  // over it.
  QTimer::singleShot(0, &view, [&dialog] { dialog.Form_Activate(); });
  view.exec();
  dialog_view_ = previous;
}

void QtUserInterface::RaiseDialog() {
  if (!dialog_view_) return;
  if (dialog_view_->isMinimized()) dialog_view_->showNormal();
  dialog_view_->raise();
  dialog_view_->activateWindow();
  // A message box up over the dialog is what waits for the person.
  if (QWidget* box = QApplication::activeModalWidget(); box && box != dialog_view_) {
    box->raise();
    box->activateWindow();
  }
}

void QtUserInterface::DialogClosed(OpenDialog& dialog) {
  if (dialog_view_ && &dialog_view_->Model() == &dialog) dialog_view_->done(QDialog::Accepted);
}

void QtUserInterface::ShowAbout(AboutBox& about) {
  auto& view = about_views_[&about];
  if (!view) view = std::make_unique<AboutView>(about);
  about.visible = true;
  view->Refresh();
  view->raise();
  view->activateWindow();
}

AboutView* QtUserInterface::AboutWindow(const AboutBox& about) const {
  const auto found = about_views_.find(&about);
  return found == about_views_.end() ? nullptr : found->second.get();
}

void QtUserInterface::ModelChanged() {
  if (dialog_view_) dialog_view_->Refresh();
  for (auto& [model, view] : about_views_) view->Refresh();
}

bool QtUserInterface::Progress(const TransferProgress& progress) {
  if (!transfer_clock_.isValid()) transfer_clock_.start();
  if (!progress_window_ &&
      transfer_clock_.elapsed() >= static_cast<qint64>(progress_delay_.count())) {
    progress_window_ = new QProgressDialog(Owner());
    progress_window_->setObjectName(QStringLiteral("ProgressWindow"));
    progress_window_->setWindowTitle(QString::fromLatin1(kApplicationName));
    progress_window_->setCancelButtonText(QObject::tr("Cancel"));
    progress_window_->setWindowModality(Qt::ApplicationModal);
    progress_window_->setAutoClose(false);
    progress_window_->setAutoReset(false);
    progress_window_->setMinimumDuration(0);
    progress_window_->setMinimumWidth(340);
    progress_window_->show();
    ApplyPointer();
  }
  if (progress_window_) {
    std::uint64_t done = 0, total = 0;
    progress_window_->setLabelText(Describe(progress, &done, &total));
    if (QPushButton* cancel = progress_window_->findChild<QPushButton*>()) {
      cancel->setEnabled(progress.can_cancel);
    }
    if (total == 0) {
      progress_window_->setRange(0, 0);  // size unknown: a moving bar
    } else {
      progress_window_->setRange(0, 1000);
      progress_window_->setValue(
          static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total));
    }
  }
  // With the progress window up, only it takes input (it is modal), so Cancel can be pressed;
  // otherwise the windows are only repainted.
  QApplication::processEvents(progress_window_ ? QEventLoop::AllEvents
                                               : QEventLoop::ExcludeUserInputEvents);
  return !(progress_window_ && progress_window_->wasCanceled());
}

void QtUserInterface::EndTransfer() {
  transfer_clock_.invalidate();
  if (progress_window_) {
    delete progress_window_.data();
    ApplyPointer();
  }
}

}  // namespace norvane::qtview
