// The Qt interface of the model: its boxes are answered by a person (here by a timer that
// presses their buttons), its pointer, its progress window and its windows' life.
#include <QAbstractButton>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "base64/base64.h"
#include "dialog/about_box.h"
#include "dialog/context.h"
#include "dialog/open_dialog.h"
#include "documents/routines.h"
#include "documents/session.h"
#include "harness/scratch_server.h"
#include "hosts/memory_office.h"
#include "qt_test_env.h"
#include "qtview/about_view.h"
#include "qtview/open_dialog_view.h"
#include "qtview/qt_session.h"
#include "qtview/view_preferences.h"
#include "support/history.h"

namespace norvane::qttest {
namespace {

using qtview::QtUserInterface;

// The caption used by the save-name test, set together with a Save button caption and a file name.
std::string SaveAsCaptionForTest() {
  return "Kestrelle SaveAs... (www.belvano.example)";
}

class UserInterfaceTest : public QtViewTest {
 protected:
  // Runs person once the next modal window or popup is up.
  static void Then(const std::function<void(QWidget*)>& person) {
    // A zero-time single shot runs only once an event loop turns, which is inside the modal call
    // the test makes next. So Then must be called before that call, not after it.
    QTimer::singleShot(0, [person] {
      // Popups are looked for first, so a menu opened over a modal window is the one handed on.
      QWidget* w = QApplication::activePopupWidget();
      if (!w) w = QApplication::activeModalWidget();
      // A failed ASSERT returns from this lambda only; person is not run.
      ASSERT_NE(w, nullptr) << "no box is up";
      person(w);
    });
  }
  // The loaded dialog with server's domain, user and password typed in.
  static OpenDialog& DialogFor(const tavrel::ScratchServer& server) {
    // Fills the model's fields directly, so the dialog's next server calls go to this server.
    OpenDialog& dialog = LoadDialog();
    dialog.UrlDomainCombo.text = server.domain();
    dialog.UsernameText.text = server.user();
    dialog.PasswordText.text = server.password();
    return dialog;
  }
};

TEST_F(UserInterfaceTest, MessageBoxesShowTheirStyleAndReturnThePersonsAnswer) {
  QtUserInterface ui;
  // pressed: the button the person clicks; NoButton: the person presses Enter.
  struct Case {
    int style;
    std::string title;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton pressed;
    MessageAnswer answer;
    QString window_title;
  };
  // An empty title gives the window title "Norvane". Only the destructive question shows the
  // warning icon and makes No the button that Enter presses.
  const Case cases[] = {
      {kOkOnly, "", QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok, MessageAnswer::kOk,
       "Norvane"},
      {kExclamation, "", QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok, MessageAnswer::kOk,
       "Norvane"},
      {kYesNo, "", QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
       MessageAnswer::kYes, "Norvane"},
      {kYesNo, "Norvane Files", QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No,
       QMessageBox::No, MessageAnswer::kNo, "Norvane Files"},
      // A plain question: Enter says Yes.
      {kYesNo, "", QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton,
       MessageAnswer::kYes, "Norvane"},
      // A question whose Yes destroys something: the warning icon, and Enter says No.
      {kDestructiveQuestion, "", QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
       QMessageBox::NoButton, MessageAnswer::kNo, "Norvane"},
      {kDestructiveQuestion, "", QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
       QMessageBox::Yes, MessageAnswer::kYes, "Norvane"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.style << " " << c.pressed);
    QString text, title;
    QMessageBox::Icon icon{};
    QMessageBox::StandardButtons buttons{};
    bool button_pictures = false;
    // The box is read before any button is pressed, because pressing closes it.
    Then([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      text = box->text();
      title = box->windowTitle();
      icon = box->icon();
      buttons = box->standardButtons();
      // Records whether any button carries a picture; every case expects none.
      for (QAbstractButton* b : box->buttons()) button_pictures |= !b->icon().isNull();
      if (c.pressed == QMessageBox::NoButton) {
        // With no button named, Return presses the box's default button, which decides the answer.
        QTest::keyClick(box, Qt::Key_Return);
      } else {
        box->button(c.pressed)->click();
      }
    });
    // MessageBox blocks in the box's own loop, and the timer queued by Then runs inside it.
    EXPECT_EQ(ui.MessageBox("Delete Plan from Tavrel server?", c.style, c.title), c.answer);
    EXPECT_EQ(text, "Delete Plan from Tavrel server?");
    EXPECT_EQ(title, c.window_title);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_FALSE(button_pictures);
  }
}

// A question with answers of its own: the index of the button pressed; Enter, Escape and
// closing the box press the last answer, the one that changes nothing.
TEST_F(UserInterfaceTest, AChoiceReturnsThePressedAnswerAndEnterOrEscapeTheLast) {
  QtUserInterface ui;
  const std::vector<std::string> answers = {"&Replace Theirs", "Save &As...", "Cancel"};
  // click: the button's caption to click; else the key pressed.
  struct Case {
    QString click;
    Qt::Key key;
    std::optional<int> answer;
  };
  // Answers are indexes into answers; Return and Escape both give 2, the last one.
  const Case cases[] = {{"&Replace Theirs", Qt::Key_unknown, 0},
                        {"Save &As...", Qt::Key_unknown, 1},
                        {"", Qt::Key_Return, 2},
                        {"", Qt::Key_Escape, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click.toStdString() + " " + std::to_string(c.key));
    QStringList captions;
    QString text, title;
    Then([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      text = box->text();
      title = box->windowTitle();
      // Captions are gathered before any press and sorted below, so the check does not depend on
      // how the box lays its buttons out.
      for (QAbstractButton* b : box->buttons()) captions << b->text();
      for (QAbstractButton* b : box->buttons()) {
        // A matching caption is clicked and the lambda ends; only when nothing matches is the
        // case's key pressed.
        if (b->text() == c.click) return b->click();
      }
      QTest::keyClick(box, c.key);
    });
    EXPECT_EQ(ui.AskChoice("Someone else has saved \"a.rtf\".", answers, "Norvane"), c.answer);
    EXPECT_EQ(text, "Someone else has saved \"a.rtf\".");
    EXPECT_EQ(title, "Norvane");
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"&Replace Theirs", "Cancel", "Save &As..."}));
  }
}

TEST_F(UserInterfaceTest, InputBoxAndPopupMenuReturnWhatThePersonChose) {
  QtUserInterface ui;
  Then([](QWidget* w) {
    auto* box = qobject_cast<QInputDialog*>(w);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Create Folder");
    EXPECT_EQ(box->labelText(), "Folder Name: ");
    // The text comes back exactly as typed, with its spaces.
    box->setTextValue("  My  folder ");
    box->accept();
  });
  EXPECT_EQ(ui.InputBox("Folder Name: ", "Create Folder"), "  My  folder ");
  // Rejecting the box gives nullopt rather than an empty string.
  Then([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  EXPECT_EQ(ui.InputBox("Folder Name: ", "Create Folder"), std::nullopt);

  std::vector<bool> checks;
  QStringList captions;
  Then([&](QWidget* w) {
    auto* menu = qobject_cast<QMenu*>(w);
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions()) {
      captions << a->text();
      checks.push_back(a->isChecked());
    }
    // The third action, "&List", is made active and Return chooses it, so PopupMenu returns its
    // index, 2.
    menu->setActiveAction(menu->actions().at(2));
    QTest::keyClick(menu, Qt::Key_Return);
  });
  const std::vector<MenuItem> items = {
      {"&Icons", false}, {"&Small Icons", true}, {"&List", false}, {"&Report", false}};
  EXPECT_EQ(ui.PopupMenu(items, 420, 68), 2);
  EXPECT_EQ(captions, QStringList({"&Icons", "&Small Icons", "&List", "&Report"}));
  EXPECT_EQ(checks, (std::vector<bool>{false, true, false, false}));
  // Escape closes the menu with nothing chosen.
  Then([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
  EXPECT_EQ(ui.PopupMenu(items, 0, 0), std::nullopt);
}

TEST_F(UserInterfaceTest, PointerFollowsBusyAndTheShowCursorCounter) {
  QtUserInterface ui;
  // nullopt means no override cursor is set at all.
  const auto shape = [] {
    const QCursor* c = QApplication::overrideCursor();
    return c ? std::optional<Qt::CursorShape>(c->shape()) : std::nullopt;
  };
  ui.SetBusyPointer(true);
  EXPECT_EQ(shape(), Qt::WaitCursor);
  // ShowCursor is a counter. -1 takes it to -1 and blanks the pointer; +1 brings it back to 0,
  // where the wait pointer shows again.
  EXPECT_EQ(ui.ShowCursor(-1), -1);
  EXPECT_EQ(shape(), Qt::BlankCursor);
  EXPECT_EQ(ui.ShowCursor(+1), 0);
  EXPECT_EQ(shape(), Qt::WaitCursor);
  ui.SetBusyPointer(true);  // the pointer is one setting, not a count
  // A single false clears the pointer completely, even after two trues.
  ui.SetBusyPointer(false);
  EXPECT_EQ(shape(), std::nullopt);
}

TEST_F(UserInterfaceTest, LongTransferShowsProgressWindowWhoseCancelStopsIt) {
  // A zero delay lets the window appear at the first report.
  QtUserInterface quick{std::chrono::milliseconds(0)};
  quick.SetBusyPointer(true);
  // 1000 of 4000 bytes sent: the label reads kB, and the bar stands at a quarter of its range.
  EXPECT_TRUE(quick.Progress({1000, 4000, 0, 0}));
  QProgressDialog* window = quick.ProgressWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->labelText(), "Sending 1.0 kB of 4.0 kB");
  EXPECT_EQ(window->value() * 4, window->maximum());
  // With all 4000 sent and 500 received but no total known, the label switches to receiving, and a
  // maximum of 0 turns the Qt bar into a busy bar.
  EXPECT_TRUE(quick.Progress({4000, 4000, 500, 0}));
  EXPECT_EQ(window->labelText(), "Receiving 500 bytes");  // size not known yet
  EXPECT_EQ(window->maximum(), 0);
  // A document sent counts in its own size, not in its larger wire form.
  TransferProgress document{750, 1000, 0, 0};
  // 750 of 1000 wire bytes is three quarters, and three quarters of the document's 600 bytes gives
  // "450 bytes of 600 bytes".
  document.document_size = 600;
  EXPECT_TRUE(quick.Progress(document));
  EXPECT_EQ(window->labelText(), "Sending 450 bytes of 600 bytes");
  // A document arriving counts what has come of it; its whole size is only known at the end.
  TransferProgress arriving{0, 0, 400, 1000};
  // 400 of 1000 reply bytes have come, holding 300 document bytes; scaling 300 by 1000/400 gives
  // the "about 750" estimate.
  arriving.receiving_document = true;
  arriving.document_received = 300;
  EXPECT_TRUE(quick.Progress(arriving));
  EXPECT_EQ(window->labelText(), "Receiving 300 bytes of about 750 bytes");
  EXPECT_EQ(window->value() * 1000, window->maximum() * 400) << "the share of the reply";
  // Once all 1000 reply bytes are in, the 748 document bytes received are the whole size, so the
  // estimate gives way to the real figure.
  arriving.received = 1000;
  arriving.document_received = 748;
  EXPECT_TRUE(quick.Progress(arriving));
  EXPECT_EQ(window->labelText(), "Receiving 748 bytes of 748 bytes");
  // The steps around the transfer are named; one that cannot stop has no Cancel.
  TransferProgress writing;
  writing.step = ProgressStep::kWriting;
  // can_cancel set to false is what turns the dialog's Cancel button off.
  writing.can_cancel = false;
  EXPECT_TRUE(quick.Progress(writing));
  EXPECT_EQ(window->labelText(), "Writing the document...");
  EXPECT_FALSE(window->findChild<QPushButton*>()->isEnabled());
  TransferProgress preparing;
  preparing.step = ProgressStep::kPreparing;
  EXPECT_TRUE(quick.Progress(preparing));
  EXPECT_EQ(window->labelText(), "Preparing the document...");
  EXPECT_TRUE(window->findChild<QPushButton*>()->isEnabled());
  // After Cancel is pressed, the next report returns false, which tells the caller to stop.
  window->findChild<QPushButton*>()->click();  // the person presses Cancel
  EXPECT_FALSE(quick.Progress({4000, 4000, 600, 0}));
  quick.SetBusyPointer(false);  // the operation ends
  // Ending the busy pointer also removes the window.
  EXPECT_EQ(quick.ProgressWindow(), nullptr);

  // A transfer that ends before the delay never shows the window.
  QtUserInterface usual;
  // Built with its default delay and no busy pointer set, a quick report shows no window.
  EXPECT_TRUE(usual.Progress({0, 100, 0, 0}));
  EXPECT_EQ(usual.ProgressWindow(), nullptr);

  // The delay counts from the start of the operation: a slow first step (the office program's
  // own save) shows the window at the first report after it.
  QtUserInterface delayed{std::chrono::milliseconds(100)};
  delayed.SetBusyPointer(true);
  // Sleeping past the 100 ms delay before the first report shows that the delay is timed from
  // SetBusyPointer(true), not from the first report.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  TransferProgress first;
  first.step = ProgressStep::kPreparing;
  EXPECT_TRUE(delayed.Progress(first));
  EXPECT_NE(delayed.ProgressWindow(), nullptr);
  delayed.SetBusyPointer(false);
  EXPECT_EQ(delayed.ProgressWindow(), nullptr);
}

// Watches the windows that appear: progress windows (pressing their Cancel when asked to) and
// message boxes (closed at once).
class WindowWatcher : public QObject {
 public:
  bool cancel = false;
  int progress_windows = 0;
  QStringList messages;

 protected:
  // Installed on the application, the filter sees the Show event of every object; returning false
  // lets each event go on as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    if (auto* progress = qobject_cast<QProgressDialog*>(watched)) {
      ++progress_windows;
      // Cancelling as the window shows makes the running call's next progress report return false.
      if (cancel) progress->cancel();
    } else if (auto* box = qobject_cast<QMessageBox*>(watched)) {
      messages << box->text();
      // With the box as context, the queued reject is dropped if the box is destroyed first.
      QTimer::singleShot(0, box, &QMessageBox::reject);
    }
    return false;
  }
};

TEST_F(UserInterfaceTest, ServerCallsShowTheirProgressAndCancelStopsThemQuietly) {
  QtUserInterface ui{std::chrono::milliseconds(0)};
  SetUserInterface(&ui);
  tavrel::ScratchServerOptions options;
  options.demo_content = true;
  tavrel::ScratchServer server(options);
  OpenDialog& dialog = DialogFor(server);
  WindowWatcher watcher;
  // The filter must be installed before the server calls, so it sees their windows appear.
  QApplication::instance()->installEventFilter(&watcher);

  EXPECT_TRUE(dialog.RedrawFiles("/"));
  // At least one window is expected, because a listing may open more than one.
  EXPECT_GE(watcher.progress_windows, 1);
  EXPECT_EQ(ui.ProgressWindow(), nullptr);  // gone with the busy pointer
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  watcher.cancel = true;
  // The cancelled listing returns false and leaves the list empty rather than half filled.
  EXPECT_FALSE(dialog.RedrawFiles("/Reports"));
  EXPECT_TRUE(dialog.ListView.items.empty());
  EXPECT_EQ(watcher.messages, QStringList());  // a cancelled call reports nothing
  EXPECT_EQ(ui.ProgressWindow(), nullptr);
  QApplication::instance()->removeEventFilter(&watcher);
}

// The office program's own save runs beside the window: a slow one brings up the progress
// window while the program is still saving, named "Preparing" and with Cancel off (the save
// cannot stop halfway), and the document still reaches the server.
TEST_F(UserInterfaceTest, ASlowOfficeSaveShowsThePreparingStepWhileTheProgramSaves) {
  QtUserInterface ui{std::chrono::milliseconds(100)};
  SetUserInterface(&ui);
  tavrel::ScratchServer server;
  OpenDialog& dialog = DialogFor(server);
  // Creates the work folder that the routine is given.
  std::filesystem::create_directories(dialog.WORDWORKDIR);
  MemoryOffice office;
  Session().office.hosts = office.Factories();
  office.word->Create("Document1", "{\\rtf1 a long letter}");
  std::atomic<bool> saving = false;
  // The save sleeps 600 ms, six times the delay. saving is atomic because the timer reads it on
  // the interface's thread while the save sets it.
  office.word->on_save = [&saving] {
    saving = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    saving = false;
  };
  // What the window shows each time the user interface's thread runs a timer during the save.
  QStringList seen;
  QTimer watch;
  // Samples every 20 ms, so several readings fall within the 600 ms save.
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // Readings are taken only while the save is running, so windows from the later transfer are
    // not counted.
    if (!saving) return;
    const QProgressDialog* window = ui.ProgressWindow();
    if (!window) {
      seen << "no window";
      return;
    }
    const bool cancel = window->findChild<QPushButton*>()->isEnabled();
    seen << window->labelText() + (cancel ? " [Cancel]" : "");
  });
  watch.start();
  Session().CurServerDir = "/";
  Session().CurDocName = "letter.rtf";
  // The timer fires while RunRoutine runs, because the interface's thread keeps handling events
  // during the save.
  dialog.RunRoutine(SaveWordFile, dialog.WORDWORKDIR);
  watch.stop();

  EXPECT_TRUE(seen.contains("Preparing the document...")) << seen.join(", ").toStdString();
  // The Preparing step must never be seen with Cancel on.
  EXPECT_FALSE(seen.contains("Preparing the document... [Cancel]"));
  EXPECT_TRUE(std::filesystem::exists(server.store() / "letter.rtf"));
  EXPECT_FALSE(dialog.IsLoaded()) << "a stored document closes the dialog";
  EXPECT_EQ(ui.ProgressWindow(), nullptr);
}

// An arriving presentation counts in its own size: 300 kB, not the 400 kB of its Base64 form.
TEST_F(UserInterfaceTest, AnOpenCountsTheDocumentInItsOwnSize) {
  struct Recording : QtUserInterface {
    Recording() : QtUserInterface(std::chrono::milliseconds(0)) {}
    QStringList labels;
    bool Progress(const TransferProgress& p) override {
      const bool go_on = QtUserInterface::Progress(p);
      // A label is added only when it differs from the last one, so repeated reports at the same
      // label are recorded once.
      if (ProgressWindow() && (labels.empty() || labels.back() != ProgressWindow()->labelText()))
        labels << ProgressWindow()->labelText();
      return go_on;
    }
  } ui;
  SetUserInterface(&ui);
  tavrel::ScratchServer server;
  OpenDialog& dialog = DialogFor(server);
  std::filesystem::create_directories(dialog.PPTWORKDIR);
  MemoryOffice office;
  Session().office.hosts = office.Factories();
  // 300000 bytes of content. Base64 turns every 3 bytes into 4, so the stored form is 400000
  // bytes, the figure that must not be shown.
  const std::string deck(300000, '\x5A');
  std::ofstream(server.store() / "deck.ppt", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>" << ToBase64(deck) << "</ppt>";
  Session().CurServerDir = "/";
  Session().CurDocName = "deck.ppt";
  dialog.RunRoutine(OpenPPTFile, dialog.PPTWORKDIR);

  ASSERT_EQ(office.presentation->Documents().size(), 1u);
  EXPECT_EQ(office.presentation->Documents()[0]->content, deck);
  const QStringList receiving = ui.labels.filter(QStringLiteral("Receiving"));
  ASSERT_FALSE(receiving.empty()) << ui.labels.join(", ").toStdString();
  // 300000 bytes shows as 300.0 kB, so a kB here is 1000 bytes.
  EXPECT_EQ(receiving.back(), "Receiving 300.0 kB of 300.0 kB");
  EXPECT_TRUE(ui.labels.filter(QStringLiteral("400.")).empty())
      << ui.labels.join(", ").toStdString();
}

TEST_F(UserInterfaceTest, ShowModalRunsTheDialogUntilTheModelClosesIt) {
  QtUserInterface ui;
  SetUserInterface(&ui);
  OpenDialog& dialog = LoadDialog();
  dialog.caption = "Tavrel Open";
  Session().CurDocName = "Kept.rtf";
  QString title;
  QWidget* shown_list = nullptr;
  Then([&](QWidget* w) {
    title = w->windowTitle();
    EXPECT_EQ(w, ui.DialogView());
    // The list view the window shows must follow this model change while the window is open.
    dialog.menuReport_Click();  // a model change the window learns of through ModelChanged
    shown_list = w->findChild<QStackedWidget*>(QStringLiteral("ListView"))->currentWidget();
    w->close();  // the close box: closes, keeps CurDocName
  });
  ui.ShowModal(dialog);
  EXPECT_EQ(title, "Tavrel Open");
  ASSERT_NE(shown_list, nullptr);
  EXPECT_EQ(shown_list->objectName(), "ListView.report");
  EXPECT_FALSE(dialog.IsLoaded());
  EXPECT_EQ(Session().CurDocName, "Kept.rtf");
  EXPECT_EQ(ui.DialogView(), nullptr);
  // Drops the closed dialog, so the second run begins with a new one.
  Dialogs().dialog.reset();

  OpenDialog& again = LoadDialog();
  // Cancel closes the dialog and, unlike the close box, clears CurDocName.
  Then([&](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("Cancel"))->click(); });
  ui.ShowModal(again);
  EXPECT_FALSE(again.IsLoaded());
  EXPECT_EQ(Session().CurDocName, "");
}

TEST_F(UserInterfaceTest, AFailedRestoreSpeaksOverTheWindowAndTheKeyboardGoesToThePassword) {
  AnsweringUI ui;
  SetUserInterface(&ui);
  tavrel::ScratchServerOptions options;
  options.demo_content = true;
  tavrel::ScratchServer server(options);
  {
    // A kept password the server no longer takes: the next restore has to fail.
    ConnectionUtils::History history;
    ConnectionUtils::HistoryTrouble trouble;  // a set-up: nothing to tell
    ConnectionUtils::UpdateHistory(history, server.domain(), server.user(), "changed since",
                                   trouble);
    ConnectionUtils::SaveHistory(history, trouble);
  }

  OpenDialog& dialog = LoadDialog();
  EXPECT_TRUE(ui.boxes.empty()) << "the restore waits for the window";
  EXPECT_EQ(dialog.UsernameText.text, "");
  bool window_up_at_message = false;
  QString selected;
  QString focus;
  // Runs as the refusal box would show, which is the moment to check that the window is already
  // visible.
  ui.on_box = [&] {
    qtview::OpenDialogView* window = ui.DialogView();
    window_up_at_message = window != nullptr && window->isVisible();
    if (!window) return;
    // Once the restore has ended: where the keyboard is, then the close box.
    QTimer::singleShot(0, window, [&, window] {
      if (QWidget* f = window->focusWidget()) focus = f->objectName();
      if (auto* edit = qobject_cast<QLineEdit*>(window->focusWidget()))
        selected = edit->selectedText();
      window->close();
    });
  };
  ui.ShowModal(dialog);
  EXPECT_EQ(ui.boxes.size(), 1u);  // the server's refusal
  EXPECT_TRUE(window_up_at_message);
  EXPECT_EQ(dialog.UsernameText.text, server.user());  // restored, then refused
  EXPECT_EQ(focus, "PasswordText");
  // 13 characters, the length of the kept password, are selected, so the whole password is
  // selected.
  EXPECT_EQ(selected.size(), QString::fromLatin1("changed since").size()) << "typing replaces it";
}

TEST_F(UserInterfaceTest, TheSaveNameSurvivesTheRestoreAfterTheWindowIsUp) {
  QtUserInterface ui;
  SetUserInterface(&ui);
  tavrel::ScratchServerOptions options;
  options.demo_content = true;
  tavrel::ScratchServer server(options);
  // The correct password is saved, so the restore succeeds and could reset the fields.
  ConnectionUtils::History history;
  ConnectionUtils::HistoryTrouble trouble;  // a set-up: nothing to tell
  ConnectionUtils::UpdateHistory(history, server.domain(), server.user(), server.password(),
                                 trouble);
  ConnectionUtils::SaveHistory(history, trouble);

  OpenDialog& dialog = LoadDialog();
  dialog.caption = SaveAsCaptionForTest();
  dialog.OpenButton.caption = "Save";
  dialog.FilenameText.text = "Quarterly report.rtf";  // as XMLSaveAs fills it in
  QString shown_name;
  bool file_page = false;
  Then([&](QWidget* w) {
    // After the restore, which runs once the window is up.
    file_page = QTest::qWaitFor([&] { return dialog.OpenFileFrame.visible; });
    shown_name = w->findChild<QLineEdit*>(QStringLiteral("FilenameText"))->text();
    w->close();
  });
  ui.ShowModal(dialog);
  EXPECT_TRUE(file_page);
  EXPECT_EQ(shown_name, "Quarterly report.rtf");
}

TEST_F(UserInterfaceTest, AWindowKeptLargerThanTheScreenIsClampedToItsAvailableArea) {
  // Saves a 5000 by 4000 window size, which the next dialog opens with unless it is clamped.
  qtview::SaveViewPreferences({QSize(5000, 4000), 0});
  QtUserInterface ui;
  SetUserInterface(&ui);
  OpenDialog& dialog = LoadDialog();
  QRect frame, available;
  Then([&](QWidget* w) {
    frame = w->frameGeometry();
    available = w->screen()->availableGeometry();
    w->close();
  });
  ui.ShowModal(dialog);
  ASSERT_FALSE(available.isEmpty());
  // The whole frame, borders included, must lie within the available area.
  EXPECT_TRUE(available.contains(frame))
      << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  EXPECT_LT(frame.width(), 5000);
}

TEST_F(UserInterfaceTest, TheDialogBelongsToItsParentWindowAndComesForwardOnSigusr1) {
  QWidget office;
  office.setWindowTitle(QStringLiteral("Budget.xml - LibreOffice Calc"));
  office.setGeometry(40, 30, 700, 520);
  office.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&office));
  // The native id of this window is given to RunWithQt as the parent window.
  const WId office_id = office.winId();
  QWindow* transient_parent = nullptr;
  QPoint centre_offset;
  bool active_after_signal = false;
  qtview::RunWithQt(
      [&] {
        OpenDialog& dialog = LoadDialog();
        dialog.caption = "Tavrel Open";
        Then([&](QWidget* w) {
          transient_parent = w->windowHandle()->transientParent();
          centre_offset = w->frameGeometry().center() - office.frameGeometry().center();
          // The office comes to the front (a click on its document), then a second command
          // sends the signal.
          office.activateWindow();
          ASSERT_TRUE(QTest::qWaitForWindowActive(&office));
          ::raise(SIGUSR1);
          active_after_signal = QTest::qWaitForWindowActive(w);
          w->close();
        });
        UI().ModelChanged();
        dynamic_cast<DialogUI&>(UI()).ShowModal(dialog);
      },
      static_cast<WindowId>(office_id));
  ASSERT_NE(transient_parent, nullptr);
  EXPECT_EQ(transient_parent, office.windowHandle());
  // Centred on the parent to within one pixel, which allows for rounding when the sizes are
  // halved.
  EXPECT_LE(std::abs(centre_offset.x()), 1);
  EXPECT_LE(std::abs(centre_offset.y()), 1);
  EXPECT_TRUE(active_after_signal);
}

TEST_F(UserInterfaceTest, TechnicalDetailIsShownApartFromTheMessage) {
  QtUserInterface ui;
  QString text, details;
  Then([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    text = box->text();
    details = box->detailedText();
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(ui.MessageBoxWithDetails("LibreOffice closed its connection while the document was "
                                     "being opened.",
                                     kExclamation, "Binary URP bridge already disposed"),
            MessageAnswer::kOk);
  EXPECT_EQ(text, "LibreOffice closed its connection while the document was being opened.");
  EXPECT_EQ(details, "Binary URP bridge already disposed");

  std::optional<int> choice;
  Then([&](QWidget* w) {
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
      if (b->text() == "Save under &another name") b->click();
  });
  choice = ui.AskChoice("Someone saved this document since you opened it.",
                        {"&Replace theirs", "Save under &another name", "&Cancel"});
  EXPECT_EQ(choice, 1);
}

TEST_F(UserInterfaceTest, AboutBoxShowsTheModelAndOkHidesIt) {
  QtUserInterface ui;
  AboutBox about;
  about.notice1 = "First notice.";
  about.notice2 = "Second notice.";
  ui.ShowAbout(about);
  qtview::AboutView* window = ui.AboutWindow(about);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isModal());
  EXPECT_TRUE(about.visible);
  EXPECT_EQ(window->windowTitle(), "About Norvane");
  QStringList texts;
  for (QLabel* label : window->findChildren<QLabel*>()) texts << label->text();
  for (const char* expected : {"Norvane", "First notice.", "Second notice."}) {
    EXPECT_TRUE(texts.contains(QString::fromLatin1(expected))) << expected;
  }
  EXPECT_TRUE(texts.contains("Version " + QString::fromStdString(about.version)));

  QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Aboutok")), Qt::LeftButton);
  EXPECT_FALSE(about.visible);
  EXPECT_FALSE(window->isVisible());
  ui.ShowAbout(about);
  EXPECT_EQ(ui.AboutWindow(about), window);  // the same instance again
  EXPECT_TRUE(window->isVisible());
}

TEST_F(UserInterfaceTest, CommandLineUsesTheWindowsOnlyWithADisplay) {
  struct Case {
    const char* platform;
    const char* display;
    const char* wayland;
    bool available;
  };
  // Offscreen and minimal never count, even with DISPLAY set. With no platform named, either
  // DISPLAY or WAYLAND_DISPLAY is enough. xcb needs DISPLAY, and eglfs needs neither.
  const Case cases[] = {{"offscreen", ":0", nullptr, false},  // the tests' own platform
                        {"minimal", nullptr, nullptr, false}, {nullptr, nullptr, nullptr, false},
                        {nullptr, ":0", nullptr, true},       {nullptr, nullptr, "wayland-0", true},
                        {"xcb", nullptr, nullptr, false},     {"xcb", ":1", nullptr, true},
                        {"eglfs", nullptr, nullptr, true}};
  // The values are saved so the process's environment can be restored at the end.
  const QByteArray saved_platform = qgetenv("QT_QPA_PLATFORM");
  const QByteArray saved_display = qgetenv("DISPLAY");
  const QByteArray saved_wayland = qgetenv("WAYLAND_DISPLAY");
  const auto set = [](const char* name, const char* value) {
    if (value) {
      qputenv(name, value);
    } else {
      qunsetenv(name);
    }
  };
  for (const Case& c : cases) {
    set("QT_QPA_PLATFORM", c.platform);
    set("DISPLAY", c.display);
    set("WAYLAND_DISPLAY", c.wayland);
    EXPECT_EQ(qtview::DisplayAvailable(), c.available)
        << (c.platform ? c.platform : "-") << " " << (c.display ? c.display : "-") << " "
        << (c.wayland ? c.wayland : "-");
  }
  set("QT_QPA_PLATFORM", "offscreen");
  bool ran = false;
  // On the offscreen platform the function is never run, and the call returns false.
  EXPECT_FALSE(qtview::RunWithQtIfDisplay([&] { ran = true; }));
  EXPECT_FALSE(ran);

  // With the windows, the library's interface is the Qt one for the time of the call only.
  UserInterface* before = InstalledUserInterface();
  qtview::RunWithQt([&] {
    ran = true;
    EXPECT_NE(dynamic_cast<QtUserInterface*>(&UI()), nullptr);
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(InstalledUserInterface(), before);

  set("QT_QPA_PLATFORM", saved_platform.isNull() ? nullptr : saved_platform.constData());
  set("DISPLAY", saved_display.isNull() ? nullptr : saved_display.constData());
  set("WAYLAND_DISPLAY", saved_wayland.isNull() ? nullptr : saved_wayland.constData());
}

}  // namespace
}  // namespace norvane::qttest
