// The dialog's window: it shows the model's state and hands every user event to the model's
// handler (observed through the handler's effect on the model and on the screen).
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <memory>

#include "dialog/context.h"
#include "dialog/open_dialog.h"
#include "harness/scratch_server.h"
#include "qt_test_env.h"
#include "qtview/open_dialog_view.h"
#include "qtview/tool_image.h"
#include "qtview/view_preferences.h"
#include "support/history.h"

namespace norvane::qttest {
namespace {

using qtview::OpenDialogView;
using qtview::ToolImage;

// Each test gets a new scratch server with demo content, a dialog model loaded with a set caption,
// and an OpenDialogView built over that model, shown and made the active window.
class DialogViewTest : public QtViewTest {
 protected:
  void SetUp() override {
    QtViewTest::SetUp();
    // The answering interface is installed before the model loads, so every message box, input,
    // popup and opened page in a test goes through ui_.
    SetUserInterface(&ui_);
    Session().CurDocType = 0;
    tavrel::ScratchServerOptions options;
    options.demo_content = true;
    server_ = std::make_unique<tavrel::ScratchServer>(options);
    // LoadDialog hands back the model by reference; the fixture keeps a pointer, and a test that
    // replaces the dialog must load it again.
    model_ = &LoadDialog();
    model_->caption = "Tavrel Open";
    // Tests that change model fields directly call Refresh afterwards so the screen shows the
    // change.
    view_ = std::make_unique<OpenDialogView>(*model_);
    view_->show();
    QApplication::setActiveWindow(view_.get());
  }
  void TearDown() override {
    // The view, built over the model, goes first; the server is dropped only after the base
    // teardown.
    view_.reset();
    QtViewTest::TearDown();
    server_.reset();
  }

  template <typename W = QWidget>
  W* Find(const char* name) {
    // findChild searches all descendants by object name; a missing widget fails the test with its
    // name, and the null pointer is still returned.
    W* w = view_->findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QAbstractItemView* ShownList() {
    // ListView is a stacked widget whose current page is the item view for the mode in use: the
    // icon list or the report tree.
    return qobject_cast<QAbstractItemView*>(Find<QStackedWidget>("ListView")->currentWidget());
  }
  QRect ItemRect(const std::string& text) {
    QAbstractItemView* list = ShownList();
    // Matches the display text exactly and stops at the first hit; the rectangle is in the
    // viewport's coordinates, which is where the tests click, and is empty when the name is not
    // shown.
    const auto found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole,
                                            QString::fromStdString(text), 1, Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1) << text;
    return found.isEmpty() ? QRect() : list->visualRect(found.front());
  }
  int ItemIndex(const std::string& text) const {
    // Positions here are in the model's items, not in the shown rows, which are sorted; -1 means
    // the name is absent.
    const auto& items = model_->ListView.items;
    const auto at =
        std::find_if(items.begin(), items.end(), [&](const ListItem& i) { return i.text == text; });
    return at == items.end() ? -1 : static_cast<int>(at - items.begin());
  }
  // Logs in the way a person does: typing into the Connection page and pressing Login.
  void LogIn() {
    QLineEdit* domain = Find<QComboBox>("UrlDomainCombo")->lineEdit();
    // Selecting first makes the typed domain replace whatever the box shows.
    domain->selectAll();
    QTest::keyClicks(domain, QString::fromStdString(server_->domain()));
    QTest::keyClicks(Find<QLineEdit>("UsernameText"), QString::fromStdString(server_->user()));
    QTest::keyClicks(Find<QLineEdit>("PasswordText"), QString::fromStdString(server_->password()));
    QTest::mouseClick(Find<QPushButton>("LogInButton"), Qt::LeftButton);
    // An ASSERT inside this helper ends only LogIn; callers go on, so a failed login is reported
    // here first.
    ASSERT_TRUE(model_->OpenFileFrame.visible) << "login failed";
  }

  AnsweringUI ui_;
  std::unique_ptr<tavrel::ScratchServer> server_;
  OpenDialog* model_ = nullptr;
  std::unique_ptr<OpenDialogView> view_;
};

TEST_F(DialogViewTest, ShowsTheModelsState) {
  // The window at start-up, without a history: the Connection page.
  EXPECT_EQ(view_->windowTitle(), "Tavrel Open");
  auto* tabs = Find<QTabBar>("TabStrip");
  // Two pages; before a login the Connection page is current and the tab strip is disabled.
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), "File");
  EXPECT_EQ(tabs->tabToolTip(0), "View list of files on the server.");
  EXPECT_EQ(tabs->tabText(1), "Connection");
  EXPECT_EQ(tabs->tabToolTip(1), "Connection information to Server.");
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_FALSE(tabs->isEnabled());
  EXPECT_TRUE(Find("ConnectionFrame")->isVisible());
  EXPECT_FALSE(Find("OpenFileFrame")->isVisible());
  // The Connection page has its own background colour, while the File page uses the theme's window
  // colour.
  EXPECT_EQ(Find("ConnectionFrame")->palette().color(QPalette::Window), QColor(255, 255, 192));
  // The File page's classic dialog colour is the theme's window colour here.
  EXPECT_EQ(Find("OpenFileFrame")->palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::Window));
  EXPECT_EQ(Find("ConnectionFrame")->palette().color(QPalette::WindowText), QColor(Qt::black));
  EXPECT_EQ(view_->findChild<QMenuBar*>(), nullptr);  // the dialog has no menu bar
  // The model takes a release as on a tool image when it lies on the image's picture.
  for (const char* tool : {"ReloadImage", "UpOneLevelImage", "CreateFolderImage", "DeleteImage"})
    EXPECT_EQ(Find(tool)->size(), QSize(24, 24)) << tool;
  auto* domain = Find<QComboBox>("UrlDomainCombo");
  EXPECT_TRUE(domain->isEditable());
  // The domain box starts with its design text.
  EXPECT_EQ(domain->currentText(), "Tavrel server name");
  EXPECT_EQ(Find<QLabel>("LookInLabel")->text(), "Look &In:");
  EXPECT_EQ(Find<QLabel>("LookInLabel")->buddy(), Find("ImageCombo"));
  EXPECT_EQ(Find<QLabel>("FilenameLabel")->text(), "File &name:");
  EXPECT_EQ(Find<QLabel>("FilenameLabel")->buddy(), Find("FilenameText"));
  EXPECT_EQ(Find<QLineEdit>("FilenameText")->text(), "Text1");
  EXPECT_EQ(Find<QPushButton>("OpenButton")->text(), "Open");
  // On the Connection page Login is the default button, so Enter presses it.
  EXPECT_TRUE(Find<QPushButton>("LogInButton")->isDefault());
  // The view maps the model's picture values to named pictures; Up one level starts disabled at
  // the root.
  EXPECT_EQ(Find<ToolImage>("UpOneLevelImage")->Picture(), "up-disabled");
  EXPECT_FALSE(Find("UpOneLevelImage")->isEnabled());
  // The tooltip carries the shortcut key, and the accessible name carries only the action.
  EXPECT_EQ(Find<ToolImage>("ReloadImage")->toolTip(), "Refresh (F5)");
  EXPECT_EQ(Find<ToolImage>("ReloadImage")->accessibleName(), "Refresh");
  auto* report = Find<QTreeView>("ListView.report");
  // The report has only the two columns the listing fills.
  ASSERT_EQ(report->model()->columnCount(), 2);
  EXPECT_EQ(report->model()->headerData(1, Qt::Horizontal).toString(), "Type");
  EXPECT_EQ(Find<QPushButton>("HelpButton.connection")->text(), "Help");
  EXPECT_TRUE(Find("HelpButton.connection")->isVisible());

  auto* password = Find<QLineEdit>("PasswordText");
  QTest::keyClicks(password, "abc");
  // The field echoes asterisks while the model receives the typed text as it is.
  EXPECT_EQ(password->displayText(), "***");
  EXPECT_EQ(model_->PasswordText.text, "abc");

  // Screen readers: every control a person can reach has a name.
  for (const char* name :
       {"TabStrip", "UrlDomainCombo", "UsernameText", "PasswordText", "SavePwdCheck", "LogInButton",
        "ImageCombo", "ConnectionText", "ReloadImage", "UpOneLevelImage", "CreateFolderImage",
        "DeleteImage", "PropsImage", "ListView", "ListView.icons", "ListView.report",
        "FilenameText", "OpenButton", "Cancel"}) {
    // Each name is checked only for being non-empty; the two below also have fixed texts.
    EXPECT_FALSE(Find(name)->accessibleName().isEmpty()) << name;
  }
  EXPECT_EQ(Find("PasswordText")->accessibleName(), "Password");
  EXPECT_EQ(Find("ImageCombo")->accessibleName(), "Look In");

  // A changed model is drawn as it now is.
  model_->OpenButton.caption = "Save";
  // These model fields are changed directly, so nothing is drawn until the Refresh below.
  model_->UrlDomainCombo.items = {"one.example", "two.example"};
  model_->ListView.items = {
      {"Welcome.rtf", 1, 1, 100, ""}, {"Reports", 2, 2, 1, ""}, {"Plan.pdf", 8, 8, 400, ""}};
  // Index 1 of the model's items is Reports.
  model_->ListView.selected_index = 1;
  model_->DeleteImage.picture = changes::kDeleteDisabled;
  model_->DeleteImage.enabled = false;
  model_->ConnectionFrame.visible = false;
  model_->OpenFileFrame.visible = true;
  view_->Refresh();
  EXPECT_EQ(Find<QPushButton>("OpenButton")->text(), "Save");
  // With the File page shown, OpenButton is the default button instead of Login.
  EXPECT_TRUE(Find<QPushButton>("OpenButton")->isDefault());
  EXPECT_EQ(domain->count(), 2);
  EXPECT_EQ(domain->itemText(1), "two.example");
  EXPECT_EQ(Find<ToolImage>("DeleteImage")->Picture(), "delete-disabled");
  EXPECT_FALSE(Find("DeleteImage")->isEnabled());
  auto* icons = Find<QListView>("ListView.icons");
  // Sorted, the folder Reports comes first, then Plan.pdf before Welcome.rtf, so row 1 holds
  // Plan.pdf and not the model's second item.
  ASSERT_EQ(icons->model()->rowCount(), 3);
  // Folders first, then names in natural order.
  EXPECT_EQ(icons->model()->index(1, 0).data().toString(), "Plan.pdf");
  EXPECT_FALSE(icons->model()->index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
  // The current row follows the selected model item, Reports, even though sorting moved it to row
  // 0.
  EXPECT_EQ(icons->currentIndex().data().toString(), "Reports");

  struct ViewCase {
    int view;
    QAbstractItemView* shown;
    QListView::ViewMode mode;
    QListView::Flow flow;
    int icon_side;
  };
  // Modes 0 to 2 reuse the icon list with a different mode, flow and icon size, with 32 pixels
  // only in mode 0; mode 3 switches the stack to the report tree.
  const ViewCase cases[] = {{0, icons, QListView::IconMode, QListView::LeftToRight, 32},
                            {1, icons, QListView::ListMode, QListView::LeftToRight, 16},
                            {2, icons, QListView::ListMode, QListView::TopToBottom, 16},
                            {3, report, QListView::ListMode, QListView::TopToBottom, 16}};
  for (const ViewCase& c : cases) {
    model_->ListView.view = c.view;
    view_->Refresh();
    EXPECT_EQ(ShownList(), c.shown) << "view " << c.view;
    EXPECT_EQ(c.shown->iconSize(), QSize(c.icon_side, c.icon_side)) << "view " << c.view;
    // Mode and flow exist only on the list view, so the report row checks just the page and the
    // icon size.
    if (c.shown == icons) {
      EXPECT_EQ(icons->viewMode(), c.mode) << "view " << c.view;
      EXPECT_EQ(icons->flow(), c.flow) << "view " << c.view;
    }
  }
}

TEST_F(DialogViewTest, ForwardsUserEventsToTheirHandlers) {
  // Rows run in the listed order on one logged-in dialog and build on each other. Delete removes
  // the folder the CreateFolder row made, and the Up, Open and Look In rows start from the folder
  // the double click entered, so moving a row changes what later rows see.
  LogIn();  // typing and Login already go through the view
  EXPECT_TRUE(Find("OpenFileFrame")->isVisible());
  EXPECT_TRUE(Find<QTabBar>("TabStrip")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>("OpenButton")->isDefault());

  const auto press = [](QWidget* w, Qt::MouseButton b, QPoint at = QPoint(5, 5)) {
    // The default point (5,5) lies inside the 24 by 24 tool images.
    QTest::mousePress(w, b, {}, at);
  };
  const auto release = [](QWidget* w, QPoint at = QPoint(5, 5)) {
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
  };
  const auto click = [&](QWidget* w) {
    press(w, Qt::LeftButton);
    release(w);
  };
  const auto move = [](QWidget* w, QPoint at = QPoint(6, 6)) { QTest::mouseMove(w, at); };
  // Prepares a hover picture so that a move elsewhere can show the pictures going back to rest.
  const auto hover_reload = [&] { model_->ReloadImage.picture = changes::kReloadHover; };
  // Clicks go to the viewport of whichever list is shown, since item rectangles are in its
  // coordinates.
  const auto list_viewport = [&] { return ShownList()->viewport(); };

  // One row per control and event, in the order a person might use them; each row's check
  // observes what its handler does.
  struct Row {
    const char* what;
    std::function<void()> prepare;
    std::function<void()> act;
    std::function<void()> check;
  };
  const std::vector<Row> rows = {
      {"ReloadImage move: hover picture", nullptr, [&] { move(Find("ReloadImage")); },
       [&] {
         EXPECT_EQ(model_->ReloadImage.picture, changes::kReloadHover);
         // The model's picture value and the picture name the view draws must agree.
         EXPECT_EQ(Find<ToolImage>("ReloadImage")->Picture(), "reload-hover");
       }},
      {"OpenFileFrame move: resting pictures", hover_reload,
       [&] { move(Find("OpenFileFrame"), QPoint(250, 335)); },
       [&] { EXPECT_EQ(model_->ReloadImage.picture, changes::kReload); }},
      {"ListView move: resting pictures", hover_reload, [&] { move(list_viewport()); },
       [&] { EXPECT_EQ(model_->ReloadImage.picture, changes::kReload); }},
      {"ReloadImage press: pressed picture", nullptr,
       [&] { press(Find("ReloadImage"), Qt::LeftButton, QPoint(3, 4)); },
       [&] {
         // Pressing at (3,4) keeps both the press and the later release on the picture, so the
         // release counts as a click.
         EXPECT_EQ(model_->ReloadImage.picture, changes::kReloadPressed);
         // The press records which tool image is held until the release.
         EXPECT_EQ(model_->PressedButton, kReloadButton);
       }},
      {"ReloadImage release: lists again", [&] { model_->FilenameText.text = "typed"; },
       [&] { release(Find("ReloadImage"), QPoint(3, 4)); },
       [&] {
         EXPECT_EQ(model_->PressedButton, kNoButton);
         EXPECT_EQ(model_->FilenameText.text, "");  // every listing empties it
         EXPECT_EQ(Find<QLineEdit>("FilenameText")->text(), "");
       }},
      {"ReloadImage pressed by a screen reader: lists again",
       [&] { model_->FilenameText.text = "typed"; },
       [&] {
         QAccessibleInterface* button = QAccessible::queryAccessibleInterface(Find("ReloadImage"));
         ASSERT_NE(button, nullptr);
         EXPECT_EQ(button->role(), QAccessible::Button);
         EXPECT_EQ(button->text(QAccessible::Name), "Refresh");
         ASSERT_NE(button->actionInterface(), nullptr);
         // The accessibility press action reaches the same handler as a release on the image.
         button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
       },
       [&] { EXPECT_EQ(model_->FilenameText.text, ""); }},
      {"CreateFolderImage click: creates the folder", [&] { ui_.inputs.push_back("Drafts"); },
       [&] { click(Find("CreateFolderImage")); },
       [&] {
         // The folder name comes from the input queued in prepare; the folder must appear both in
         // the list and in the server's store.
         EXPECT_GE(ItemIndex("Drafts"), 0);
         EXPECT_TRUE(std::filesystem::is_directory(server_->store() / "Drafts"));
       }},
      {"DeleteImage click: asks, then deletes",
       [&] {
         model_->ListView.selected_index = ItemIndex("Drafts");
         // Drafts is selected through the model, and the queued Yes answers the confirmation box
         // whose text is checked below.
         ui_.answers.push_back(MessageAnswer::kYes);
       },
       [&] { click(Find("DeleteImage")); },
       [&] {
         ASSERT_FALSE(ui_.boxes.empty());
         EXPECT_EQ(ui_.boxes.back().text, "Delete \"Drafts\" from Tavrel server?");
         EXPECT_EQ(ItemIndex("Drafts"), -1);
       }},
      {"PropsImage move: hover picture", nullptr, [&] { move(Find("PropsImage")); },
       [&] {
         // The model's picture values for this image are plain numbers, checked against the
         // picture name drawn.
         EXPECT_EQ(model_->PropsImage.picture, 2);
         EXPECT_EQ(Find<ToolImage>("PropsImage")->Picture(), "views-hover");
       }},
      {"PropsImage right press: pressed, no popup", nullptr,
       [&] { press(Find("PropsImage"), Qt::RightButton); },
       [&] {
         EXPECT_EQ(model_->PropsImage.picture, 3);
         // A right press changes the picture but opens no popup.
         EXPECT_TRUE(ui_.popups.empty());
       }},
      {"PropsImage left press: the view popup", [&] { ui_.popup_choices.push_back(3); },
       [&] { press(Find("PropsImage"), Qt::LeftButton); },
       [&] {
         // The queued choice 3 picks the fourth item, &Report, so the report tree is shown once
         // the popup closes.
         ASSERT_EQ(ui_.popups.size(), 1u);
         const auto& popup = ui_.popups.front();
         // Just below the Views image.
         const QWidget* props = Find("PropsImage");
         // The popup is placed at the image's bottom-left corner, mapped into the window.
         EXPECT_EQ(QPoint(popup.x, popup.y), props->mapTo(view_.get(), QPoint(0, props->height())));
         ASSERT_EQ(popup.items.size(), 4u);
         EXPECT_EQ(popup.items[3].caption, "&Report");
         EXPECT_TRUE(model_->menuReport.checked);
         EXPECT_EQ(ShownList(), Find<QTreeView>("ListView.report"));
       }},
      {"ListView click: the name into FilenameText", nullptr,
       [&] { QTest::mouseClick(list_viewport(), Qt::LeftButton, {}, ItemRect("Shared").center()); },
       [&] {
         // A single click chooses the item: its model index becomes the selection and its name
         // fills FilenameText.
         EXPECT_EQ(model_->ListView.selected_index, ItemIndex("Shared"));
         EXPECT_EQ(Find<QLineEdit>("FilenameText")->text(), "Shared");
       }},
      {"ListView double click: enters the folder", nullptr,
       [&] {
         // A double click starts as a click; QTest sends only its second half.
         const QPoint at = ItemRect("Reports").center();
         QTest::mouseClick(list_viewport(), Qt::LeftButton, {}, at);
         QTest::mouseDClick(list_viewport(), Qt::LeftButton, {}, at);
       },
       [&] {
         EXPECT_EQ(model_->ImageCombo.SelectedText(), "/Reports");
         EXPECT_EQ(Find<QComboBox>("ImageCombo")->currentText(), "/Reports");
         // Inside a folder Up one level becomes enabled.
         EXPECT_TRUE(Find("UpOneLevelImage")->isEnabled());
       }},
      {"UpOneLevelImage click: back to the parent", nullptr,
       [&] { click(Find("UpOneLevelImage")); },
       [&] {
         // Up leaves only the root in the Look In list.
         EXPECT_EQ(model_->ImageCombo.items, std::vector<std::string>{"/"});
         EXPECT_EQ(Find<QComboBox>("ImageCombo")->count(), 1);
       }},
      {"OpenButton click: enters the typed folder", nullptr,
       [&] {
         // Up selected the folder it came from: its name is in the box, and typing replaces it.
         EXPECT_EQ(Find<QLineEdit>("FilenameText")->text(), "Reports");
         // Typing "Reports" over the selected offer keeps the same text, and Open on a folder name
         // enters that folder instead of choosing a file.
         Find<QLineEdit>("FilenameText")->selectAll();
         QTest::keyClicks(Find("FilenameText"), "Reports");
         QTest::mouseClick(Find("OpenButton"), Qt::LeftButton);
       },
       [&] { EXPECT_EQ(model_->ImageCombo.SelectedText(), "/Reports"); }},
      {"ImageCombo arrow key: opens its list, goes nowhere", nullptr,
       [&] { QTest::keyClick(Find("ImageCombo"), Qt::Key_Home); },
       [&] {
         // Home on the closed combo opens its list without changing the folder; hidePopup leaves
         // the next row with the list closed.
         EXPECT_EQ(model_->ImageCombo.SelectedText(), "/Reports");
         auto* combo = Find<QComboBox>("ImageCombo");
         EXPECT_TRUE(combo->view()->isVisible());
         combo->hidePopup();
       }},
      {"ImageCombo choice: back to that folder", nullptr,
       [&] {
         auto* combo = Find<QComboBox>("ImageCombo");
         combo->showPopup();
         // In the open list Home moves to the first entry, the root, and Return chooses it.
         QTest::keyClick(combo->view(), Qt::Key_Home);
         QTest::keyClick(combo->view(), Qt::Key_Return);
       },
       [&] {
         EXPECT_EQ(model_->ImageCombo.items, std::vector<std::string>{"/"});
         EXPECT_GE(ItemIndex("Reports"), 0);
         EXPECT_FALSE(Find("UpOneLevelImage")->isEnabled());  // at once, not on a pointer move
       }},
      {"TabStrip click: the Connection page", nullptr,
       [&] {
         auto* tabs = Find<QTabBar>("TabStrip");
         // Tab 1 is the Connection page; going there disables the tab strip again, as before the
         // login.
         QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
       },
       [&] {
         EXPECT_TRUE(model_->ConnectionFrame.visible);
         EXPECT_TRUE(Find("ConnectionFrame")->isVisible());
         EXPECT_FALSE(Find("OpenFileFrame")->isVisible());
         EXPECT_FALSE(Find("TabStrip")->isEnabled());
       }},
      {"UrlDomainCombo loses focus: the user part goes",
       [&] { model_->UrlDomainCombo.text = server_->domain() + std::string(14, ' ') + "tester"; },
       [&] {
         // The domain, the blanks and a user part are drawn first, so the focus-out works on the
         // text as shown.
         view_->Refresh();
         QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
         QApplication::sendEvent(Find("UrlDomainCombo"), &out);
       },
       [&] {
         // On focus out the model keeps only the domain, and the box shows the same.
         EXPECT_EQ(model_->UrlDomainCombo.text, server_->domain());
         EXPECT_EQ(Find<QComboBox>("UrlDomainCombo")->currentText(),
                   QString::fromStdString(server_->domain()));
       }},
      {"UrlDomainCombo choice: fills the page from the history",
       [&] {
         model_->UsernameText.text = "";
         view_->Refresh();
       },
       [&] {
         auto* combo = Find<QComboBox>("UrlDomainCombo");
         ASSERT_GE(combo->count(), 1);
         // With no current entry, Down chooses the first entry, here the server logged in to, and
         // the page is filled from the history.
         combo->setCurrentIndex(-1);
         QTest::keyClick(combo, Qt::Key_Down);  // chooses the first entry of the list
       },
       [&] {
         EXPECT_EQ(model_->UsernameText.text, server_->user());
         EXPECT_EQ(Find<QLineEdit>("UsernameText")->text(),
                   QString::fromStdString(server_->user()));
       }},
      {"SavePwdCheck click", nullptr,
       [&] { QTest::mouseClick(Find("SavePwdCheck"), Qt::LeftButton); },
       [&] { EXPECT_EQ(model_->SavePwdCheck.value, 1); }},
      {"Cancel click: closes without a choice", [&] { Session().CurDocName = "Old.rtf"; },
       [&] {
         // Cancel unloads the dialog and empties the session's document name set in prepare, so no
         // choice is handed back.
         model_->RedrawTabStrip(true);
         view_->Refresh();
         QTest::mouseClick(Find("Cancel"), Qt::LeftButton);
       },
       [&] {
         EXPECT_FALSE(model_->IsLoaded());
         EXPECT_EQ(Session().CurDocName, "");
       }},
  };
  for (const Row& row : rows) {
    // SCOPED_TRACE names the row in every failure inside it.
    SCOPED_TRACE(row.what);
    // Prepare changes the model directly, so a Refresh follows to put it on screen before act;
    // rows without prepare act on what the previous row left.
    if (row.prepare) {
      row.prepare();
      view_->Refresh();
    }
    row.act();
    row.check();
  }
}

TEST_F(DialogViewTest, WorksFromTheKeyboard) {
  view_->activateWindow();
  // Keyboard tests need the window to be truly active, so they wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
  // Tab order on the Connection page.
  auto* domain = Find<QComboBox>("UrlDomainCombo");
  domain->setFocus();
  std::vector<QString> order;
  // Four Tab presses from the domain box give the Connection page's order.
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.push_back(QApplication::focusWidget()->objectName());
  }
  EXPECT_EQ(order,
            (std::vector<QString>{"UsernameText", "PasswordText", "SavePwdCheck", "LogInButton"}));

  // Enter in a field presses the page's main button: here Login.
  QTest::keyClicks(Find("UsernameText"), QString::fromStdString(server_->user()));
  QTest::keyClicks(Find("PasswordText"), QString::fromStdString(server_->password()));
  domain->lineEdit()->selectAll();
  QTest::keyClicks(domain->lineEdit(), QString::fromStdString(server_->domain()));
  // Return in the domain field presses the default Login button, using the three fields typed
  // above.
  QTest::keyClick(domain->lineEdit(), Qt::Key_Return);
  ASSERT_TRUE(model_->OpenFileFrame.visible);
  EXPECT_EQ(domain->count(), 1);  // the history's entry, not a copy of the typed text

  // The file list has the keyboard; arrow keys choose an item as a click does, and Enter then
  // presses OpenButton.
  QAbstractItemView* list = ShownList();
  // After the login the file list holds the keyboard.
  EXPECT_EQ(QApplication::focusWidget(), list);
  const int reports = ItemIndex("Reports");
  ASSERT_GE(reports, 0);
  // Item 0 is chosen through the model first, so the arrow presses start from a known item.
  model_->ListView_ItemClick(0);
  view_->Refresh();
  for (int i = 0; i < reports; ++i) QTest::keyClick(list, Qt::Key_Right);
  // Each arrow press chooses the item it lands on, so FilenameText follows it.
  EXPECT_EQ(model_->FilenameText.text, "Reports");
  // Return presses OpenButton, which enters the chosen folder.
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(model_->ImageCombo.SelectedText(), "/Reports");

  // F5 and Alt+Up reach the tool images.
  model_->FilenameText.text = "typed";
  view_->Refresh();
  // F5 lists again, which empties FilenameText; Alt+Up then goes to the parent, here the root.
  QTest::keyClick(list, Qt::Key_F5);
  EXPECT_EQ(model_->FilenameText.text, "");
  QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(model_->ImageCombo.SelectedText(), "/");

  // The access key of "File &name:".
  QTest::keyClick(view_.get(), Qt::Key_N, Qt::AltModifier);
  // Alt+N is the label's access key, which gives the focus to its buddy.
  EXPECT_EQ(QApplication::focusWidget(), Find("FilenameText"));

  // Escape is Cancel.
  Session().CurDocName = "Old.rtf";
  // Escape cancels from whatever field has the focus.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(model_->IsLoaded());
  EXPECT_EQ(Session().CurDocName, "");
}

TEST_F(DialogViewTest, WhenSavingTheFileNameTakesTheKeyboard) {
  view_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
  model_->OpenButton.caption = "Save";
  model_->FilenameText.text = "Report.rtf";  // the document's own name, offered
  model_->UrlDomainCombo.text = server_->domain();
  model_->UsernameText.text = server_->user();
  model_->PasswordText.text = server_->password();
  // Logging in through the model and then refreshing puts the File page up with the Save caption
  // and the offered name.
  model_->LogInButton_Click();
  view_->Refresh();
  ASSERT_TRUE(model_->OpenFileFrame.visible);
  // When saving, the focus goes to the name field after the login instead of to the list.
  EXPECT_EQ(QApplication::focusWidget(), Find("FilenameText"));
  // The name offered is selected: a name typed replaces it instead of joining it.
  QTest::keyClicks(QApplication::focusWidget(), "Memo.rtf");
  // Only the typed name remains, so the offered text was selected.
  EXPECT_EQ(Find<QLineEdit>("FilenameText")->text(), "Memo.rtf");
}

// Names of the report view's rows, top to bottom.
QStringList ShownNames(QAbstractItemView* list) {
  QStringList names;
  // Reads column 0 row by row through the view's own model, which is the order shown.
  for (int row = 0; row < list->model()->rowCount(); ++row) {
    names << list->model()->index(row, 0).data().toString();
  }
  return names;
}

TEST_F(DialogViewTest, WhatLooksSelectedIsTheFileName) {
  LogIn();
  // After a listing nothing is chosen, and nothing looks chosen.
  QAbstractItemView* list = ShownList();
  // A listing chooses nothing: no model selection, no view selection and an empty name.
  EXPECT_EQ(model_->ListView.selected_index, -1);
  EXPECT_FALSE(list->selectionModel()->hasSelection());
  EXPECT_EQ(model_->FilenameText.text, "");
  // A right click selects, and so chooses, as a left click does.
  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, ItemRect("Shared").center());
  // The right click chose the item, as a left click does.
  EXPECT_EQ(model_->FilenameText.text, "Shared");
  // So does the keyboard: the selected item is always the name.
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Right);
  const QModelIndexList selected = list->selectionModel()->selectedIndexes();
  ASSERT_EQ(selected.size(), 1);
  // After a key press the one selected index and the name field agree.
  EXPECT_EQ(QString::fromStdString(model_->FilenameText.text), selected.front().data().toString());
}

TEST_F(DialogViewTest, ReportShowsNameAndTypeSortedFoldersFirstNaturallyAndReverses) {
  model_->RedrawTabStrip(true);
  // The view is switched to report before the items are set, so the first drawing is already the
  // report.
  model_->menuReport_Click();
  model_->ListView.items = {{"b10.rtf", 1, 1, 100, "Word-processor document"},
                            {"Zeta", 2, 2, 1, "Folder"},
                            {"B2.xml", 5, 5, 200, "Spreadsheet workbook"},
                            {"alpha", 2, 2, 1, "Folder"},
                            {"a1.rtf", 1, 1, 100, "Word-processor document"}};
  view_->Refresh();
  auto* report = Find<QTreeView>("ListView.report");
  ASSERT_EQ(ShownList(), report);
  // Only the columns the listing fills: Name, and Type with the type's name.
  QHeaderView* header = report->header();
  ASSERT_EQ(header->count(), 2);
  EXPECT_EQ(report->model()->headerData(1, Qt::Horizontal).toString(), "Type");
  // Name is wider than Type, and Type is wide enough for its longest name.
  EXPECT_GT(header->sectionSize(0), header->sectionSize(1));
  // The longest type name shows whole.
  EXPECT_GT(header->sectionSize(1),
            report->fontMetrics().horizontalAdvance("Word-processor document"));
  // The first listing already comes in the order of a click on Name.
  EXPECT_EQ(ShownNames(report), QStringList({"alpha", "Zeta", "a1.rtf", "B2.xml", "b10.rtf"}));
  // Folders come first, then names in natural order ignoring case: a1.rtf, B2.xml, b10.rtf, since
  // 2 comes before 10. The Type cells travel with their rows.
  EXPECT_EQ(report->model()->index(2, 1).data().toString(), "Word-processor document");
  EXPECT_EQ(report->model()->index(3, 1).data().toString(), "Spreadsheet workbook");
  const auto click_header = [&](int section) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
  };
  click_header(0);  // Name was sorted already: reversed
  // Reversing keeps folders first and reverses the order within each group.
  EXPECT_EQ(ShownNames(report), QStringList({"Zeta", "alpha", "b10.rtf", "B2.xml", "a1.rtf"}));
  // A click on a sorted row chooses that entry of the model's list.
  QTest::mouseClick(report->viewport(), Qt::LeftButton, {}, ItemRect("B2.xml").center());
  // The click on B2.xml selects its position in the model's items, 2, not its shown row.
  EXPECT_EQ(model_->ListView.selected_index, 2);
  EXPECT_EQ(model_->FilenameText.text, "B2.xml");
  // By type, then by name within a type; folders first.
  click_header(1);
  // By type: folders, then "Spreadsheet workbook" before "Word-processor document", then by name
  // within a type, so a1.rtf comes before b10.rtf.
  EXPECT_EQ(ShownNames(report), QStringList({"alpha", "Zeta", "B2.xml", "a1.rtf", "b10.rtf"}));
}

TEST_F(DialogViewTest, NamesAreReadableInEveryView) {
  model_->RedrawTabStrip(true);
  const std::string long_name = "Quarterly report for the northern region.rtf";
  model_->ListView.items = {
      {"Reports", 2, 2, 1, ""}, {"Welcome.rtf", 1, 1, 100, ""}, {long_name, 1, 1, 100, ""}};
  view_->Refresh();
  auto* icons = Find<QListView>("ListView.icons");
  const QModelIndex whole = icons->model()->index(1, 0);  // sorted: after the folder
  // The whole name stays reachable as tooltip and as accessible text; row 1 is the long name
  // because Q sorts before W.
  EXPECT_EQ(whole.data(Qt::ToolTipRole).toString(), QString::fromStdString(long_name));
  EXPECT_EQ(whole.data(Qt::AccessibleTextRole).toString(), QString::fromStdString(long_name));
  const QFontMetrics metrics = icons->fontMetrics();
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    model_->ListView.view = mode;
    view_->Refresh();
    // processEvents lets the layout settle before rectangles are measured.
    QApplication::processEvents();
    const QRect cell = ItemRect("Welcome.rtf");
    // A short name fits whole, whatever the first item's length.
    EXPECT_GE(cell.width(), metrics.horizontalAdvance("Welcome.rtf")) << "view " << mode;
    // In mode 0 the long name needs at least the 32-pixel icon plus two text lines, and text that
    // still does not fit is cut in the middle.
    if (mode == 0) {
      // Under large icons a long name wraps onto more lines.
      EXPECT_GE(ItemRect(long_name).height(), 32 + 2 * metrics.lineSpacing());
      EXPECT_EQ(icons->textElideMode(), Qt::ElideMiddle);
    }
  }
}

TEST_F(DialogViewTest, GrowsFromItsDesignSizeAndRemembersSizeAndView) {
  const QSize design = OpenDialogView::kDesignSize;
  // The design size is both the starting and the minimum size.
  EXPECT_EQ(view_->size(), design);
  EXPECT_EQ(view_->minimumSize(), design);
  model_->RedrawTabStrip(true);
  view_->Refresh();
  const auto where = [&](const char* name) { return Find(name)->geometry(); };
  const QRect list = where("ListView"), open = where("OpenButton"), file = where("FilenameText"),
              look_in = where("LookInLabel"), up = where("UpOneLevelImage");
  view_->resize(design + QSize(200, 150));
  QApplication::processEvents();
  // After growing by 200 by 150, the list takes all of it, Open moves right and down, the name
  // field moves down and widens, Up moves right only and Look In stays.
  EXPECT_EQ(where("ListView"), list.adjusted(0, 0, 200, 150));  // the list takes the room
  EXPECT_EQ(where("OpenButton"), open.translated(200, 150));
  EXPECT_EQ(where("FilenameText"), file.adjusted(0, 150, 200, 150));
  EXPECT_EQ(where("UpOneLevelImage"), up.translated(200, 0));
  EXPECT_EQ(where("LookInLabel"), look_in);

  // The size and the view mode come back with the next window, from a file beside the history.
  model_->menuReport_Click();
  // Closing with Rejected and destroying the view must leave the preferences file written beside
  // the history file.
  view_->done(QDialog::Rejected);
  view_.reset();
  EXPECT_TRUE(QFileInfo::exists(qtview::ViewPreferencesPath()));
  EXPECT_EQ(QFileInfo(qtview::ViewPreferencesPath()).dir(),
            QFileInfo(QString::fromStdString(ConnectionUtils::HistoryFilePath())).dir());
  // Dropping the old dialog makes LoadDialog build a new model, which stays at view 0 until a view
  // reads the stored preferences.
  Dialogs().dialog.reset();
  model_ = &LoadDialog();
  EXPECT_EQ(model_->ListView.view, 0);
  view_ = std::make_unique<OpenDialogView>(*model_);
  // The new view's constructor restores the stored size and puts the model in report view, with
  // the menu checks to match.
  EXPECT_EQ(view_->size(), design + QSize(200, 150));
  EXPECT_EQ(model_->ListView.view, 3);
  EXPECT_TRUE(model_->menuReport.checked);
  EXPECT_FALSE(model_->menuIcons.checked);
}

TEST_F(DialogViewTest, ALargerFontGrowsTheControlsInsteadOfCuttingTheirTexts) {
  QFont large = view_->font();
  // The font is doubled, and the window is then shrunk to the minimum size the view now allows.
  large.setPointSizeF(large.pointSizeF() * 2);
  view_->setFont(large);
  model_->RedrawTabStrip(true);
  view_->Refresh();
  QApplication::processEvents();
  view_->resize(view_->minimumSize());
  QApplication::processEvents();
  for (const char* name : {"LookInLabel", "FilenameLabel", "OpenButton", "Cancel", "HelpButton"}) {
    const QWidget* w = Find(name);
    // A label's ampersand marks its access key and is not drawn, so it is removed before
    // measuring.
    const QString text = qobject_cast<const QLabel*>(w)
                             ? qobject_cast<const QLabel*>(w)->text().remove('&')
                             : qobject_cast<const QPushButton*>(w)->text();
    // Each text must fit its control, and the control must stay inside the window at the minimum
    // size.
    EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(text)) << name;
    EXPECT_GE(w->height(), w->fontMetrics().height()) << name;
    // Inside the window.
    EXPECT_TRUE(view_->rect().contains(QRect(w->mapTo(view_.get(), QPoint(0, 0)), w->size())))
        << name;
  }
}

TEST_F(DialogViewTest, KeyboardReachesEveryToolAndTheDesignTextGivesWay) {
  view_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
  // Focusing the domain box while it holds its design text selects it: typing replaces it.
  auto* domain = Find<QComboBox>("UrlDomainCombo");
  // The focus starts in another field, so the click moves it into the domain box while the box
  // holds its design text.
  Find("UsernameText")->setFocus();
  QTest::mouseClick(domain->lineEdit(), Qt::LeftButton, {}, QPoint(10, 5));
  QApplication::processEvents();
  QTest::keyClicks(domain->lineEdit(), QString::fromStdString(server_->domain()));
  // The typed domain replaced the design text instead of joining it.
  EXPECT_EQ(model_->UrlDomainCombo.text, server_->domain());
  QTest::keyClicks(Find("UsernameText"), QString::fromStdString(server_->user()));
  QTest::keyClicks(Find("PasswordText"), QString::fromStdString(server_->password()));
  // Return in the password field presses Login.
  QTest::keyClick(Find("PasswordText"), Qt::Key_Return);
  ASSERT_TRUE(model_->OpenFileFrame.visible);

  // Tab goes from Look In through the tool images (Up one level is disabled at the root).
  Find("ImageCombo")->setFocus();
  QStringList order;
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order << QApplication::focusWidget()->objectName();
  }
  // The Up image is disabled at the root, so Tab skips it.
  EXPECT_EQ(order.join(' '), "ReloadImage CreateFolderImage DeleteImage PropsImage");
  // The tooltip names the shortcut in the platform's own spelling.
  EXPECT_EQ(Find("CreateFolderImage")->toolTip(),
            "Create New Folder (" +
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N).toString(QKeySequence::NativeText) +
                ")");

  // F4 opens the views menu; Escape closes it and the views button rests again.
  ui_.popup_choices.push_back(std::nullopt);
  // With the queued empty choice the popup closes without a choice, and the views image goes back
  // to its resting picture.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
  EXPECT_EQ(ui_.popups.size(), 1u);
  EXPECT_EQ(model_->PropsImage.picture, 1);
  EXPECT_EQ(Find<ToolImage>("PropsImage")->Picture(), "views");

  // Space on a focused tool image presses it.
  model_->FilenameText.text = "typed";
  view_->Refresh();
  Find("ReloadImage")->setFocus();
  // Space on a focused tool image acts as a press; here Reload empties the name field.
  QTest::keyClick(Find("ReloadImage"), Qt::Key_Space);
  EXPECT_EQ(model_->FilenameText.text, "");

  // F1 opens the help page, as the Help routine does.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
  ASSERT_EQ(ui_.opened.size(), 1u);
  // F1 opens the running page through the interface's open call.
  EXPECT_TRUE(QString::fromStdString(ui_.opened[0]).endsWith("/docs/running.html"));
  // So does the Help button, on the File page as on the Connection page.
  EXPECT_EQ(Find<QPushButton>("HelpButton")->toolTip(),
            "How to open and save documents on a Tavrel server (F1)");
  QTest::mouseClick(Find("HelpButton"), Qt::LeftButton);
  // The Help button opens it a second time.
  EXPECT_EQ(ui_.opened.size(), 2u);
}

}  // namespace
}  // namespace norvane::qttest
