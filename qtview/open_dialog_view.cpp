#include "qtview/open_dialog_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

#include "dialog/open_dialog.h"
#include "qtview/file_order.h"
#include "qtview/focus_frame_style.h"
#include "qtview/picture_book.h"
#include "qtview/tool_image.h"
#include "qtview/view_preferences.h"

namespace norvane::qtview {
namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Every character of a password box shows as "*", as on the dialog's home platform.
class StarPasswordStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

// The Connection page's own light yellow. The window and the File page have the classic
// dialog colour, whose meaning on this platform is the desktop theme's window colour.
constexpr QColor kConnectionColour(255, 255, 192);

// Paints w's background in colour (dark text on a light one, so the page reads under a dark
// theme); without a colour, in the theme's window colour.
void SetBackground(QWidget* w, const std::optional<QColor>& colour = std::nullopt) {
  QPalette palette = w->palette();
  if (!colour) {
    const QPalette theme = QApplication::palette(w);
    palette.setColor(QPalette::Window, theme.color(QPalette::Window));
    palette.setColor(QPalette::WindowText, theme.color(QPalette::WindowText));
  } else {
    palette.setColor(QPalette::Window, *colour);
    palette.setColor(QPalette::WindowText,
                     colour->lightness() > 128 ? QColor(Qt::black) : QColor(Qt::white));
  }
  if (w->autoFillBackground() && w->palette() == palette) return;
  w->setPalette(palette);
  w->setAutoFillBackground(true);
}

// The size w takes at the least: its design size, more where its font needs more (the width of a
// control that grows with the window only at its smallest).
QSize SmallestOf(const QWidget* w, const QSize& design) {
  const bool grows = w->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding;
  const QSize needed =
      grows ? QSize(w->minimumSizeHint().width(), w->sizeHint().height()) : w->sizeHint();
  return design.expandedTo(needed);
}

// A row of widgets, each followed by the spacing after it.
QHBoxLayout* Row(std::initializer_list<std::pair<QWidget*, int>> widgets, int indent = 0) {
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  if (indent > 0) row->addSpacing(indent);
  for (const auto& [w, after] : widgets) {
    row->addWidget(w);
    if (after > 0) row->addSpacing(after);
  }
  return row;
}

// A tool tip that names the keyboard way to the same action: "Refresh (F5)".
QString WithKeys(const std::string& tip, const QKeySequence& keys) {
  if (tip.empty()) return QString();
  return QStringLiteral("%1 (%2)").arg(Q(tip), keys.toString(QKeySequence::NativeText));
}

void SetText(QLineEdit* edit, const std::string& text) {
  const QString q = Q(text);
  if (edit->text() != q) edit->setText(q);
}

void SetItems(QComboBox* combo, const std::vector<std::string>& items) {
  QStringList wanted;
  for (const std::string& item : items) wanted << Q(item);
  QStringList shown;
  for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
  if (shown == wanted) return;
  const QString edit_text = combo->isEditable() ? combo->currentText() : QString();
  combo->clear();
  combo->addItems(wanted);
  if (combo->isEditable()) combo->setEditText(edit_text);
}

// The accessible name of a captioned control: its caption without the access-key marker,
// the trailing colon and the blanks around it.
QString AccessibleName(const std::string& caption) {
  QString name = Q(caption);
  name.remove(QLatin1Char('&'));
  name = name.trimmed();
  if (name.endsWith(QLatin1Char(':'))) name.chop(1);
  return name.trimmed();
}

template <typename W>
W* Named(W* w, const char* control_name) {
  w->setObjectName(QLatin1String(control_name));
  return w;
}

}  // namespace

OpenDialogView::OpenDialogView(OpenDialog& model, QWidget* parent)
    : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("OpenDialog"));
  setModal(true);
  // The design size is the smallest; the list takes any room the user adds.
  setSizeGripEnabled(true);
  focus_style_ = new FocusFrameStyle;
  focus_style_->setParent(this);

  tab_panel_ = new QFrame(this);
  tab_panel_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  tab_strip_ = Named(new QTabBar(this), "TabStrip");
  tab_strip_->setDrawBase(false);
  tab_strip_->setExpanding(false);
  tab_strip_->setAccessibleName(tr("Pages"));

  connection_frame_ = Named(new QFrame(this), "ConnectionFrame");
  connection_frame_->setAccessibleName(tr("Connection"));
  file_frame_ = Named(new QFrame(this), "OpenFileFrame");
  file_frame_->setAccessibleName(tr("File"));
  file_frame_->setMouseTracking(true);
  file_frame_->installEventFilter(this);

  BuildConnectionPage();
  BuildFilePage();
  LayOutPages();
  ConnectEvents();
  BuildShortcuts();
  RestorePreferences();
  Refresh();
}

// The room a window has on the screen it is on: its available area less the frame the window
// manager adds (estimated before the window is shown).
QSize OpenDialogView::Room() const {
  const QScreen* shown_on = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!shown_on) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  const QSize frame = frameGeometry().size() - geometry().size();
  return shown_on->availableGeometry().size() - frame;
}

void OpenDialogView::RestorePreferences() {
  const ViewPreferences kept = LoadViewPreferences();
  const QSize design = kDesignSize;
  // A size kept on a larger screen would put the buttons out of reach.
  resize((kept.size.isValid() ? kept.size.expandedTo(design) : design).boundedTo(Room()));
  // Through the view menu's own handlers, so its check marks agree.
  if (kept.view >= 0 && kept.view != model_.ListView.view) {
    OpenDialog& m = model_;
    switch (kept.view) {
      case 0:
        m.menuIcons_Click();
        break;
      case 1:
        m.menuSmallIcons_Click();
        break;
      case 2:
        m.menuList_Click();
        break;
      default:
        m.menuReport_Click();
        break;
    }
  }
}

void OpenDialogView::PlaceCentred(const QRect& area) {
  const QScreen* shown_on = nullptr;
  if (!area.isEmpty()) shown_on = QGuiApplication::screenAt(area.center());
  if (!shown_on) shown_on = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!shown_on) return;
  const QRect available = shown_on->availableGeometry();
  const QRect around = area.isEmpty() ? available : area;
  const QSize frame = frameGeometry().size() - geometry().size();
  resize(size().boundedTo(available.size() - frame));
  QRect outer(QPoint(0, 0), size() + frame);
  outer.moveCenter(around.center());
  // Inside the available area: the right and bottom edges first, so the top-left corner (the
  // title bar) wins on a screen smaller than the window.
  outer.moveRight(std::min(outer.right(), available.right()));
  outer.moveBottom(std::min(outer.bottom(), available.bottom()));
  outer.moveLeft(std::max(outer.left(), available.left()));
  outer.moveTop(std::max(outer.top(), available.top()));
  move(outer.topLeft());
}

void OpenDialogView::done(int result) {
  SaveViewPreferences({size(), model_.ListView.view});
  QDialog::done(result);
}

void OpenDialogView::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Refresh();
}

// The pages lie on the same place under the tab strip, inside the panel it opens onto; each
// page lays out its own controls.
int OpenDialogView::PageTop() const {
  return std::max(34, 6 + tab_strip_->sizeHint().height() + 1);
}

void OpenDialogView::LayOutTabs() {
  const QRect area = rect().adjusted(6, 6, -6, -6);
  const int tab_row = tab_strip_->sizeHint().height();
  tab_strip_->setGeometry(area.left() + 2, area.top(), area.width() - 4, tab_row);
  tab_panel_->setGeometry(area.left(), area.top() + tab_row - 1, area.width(),
                          area.height() - tab_row + 1);
  const QRect page = rect().adjusted(12, PageTop(), -12, -14);
  for (QWidget* frame : {connection_frame_, file_frame_}) {
    if (frame->geometry() != page) frame->setGeometry(page);
  }
}

template <typename W>
W* OpenDialogView::Sized(W* w, int width, int height, bool grow) {
  w->setSizePolicy(grow ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
  design_sizes_.emplace_back(w, QSize(width, height));
  return w;
}

void OpenDialogView::ApplyDesignSizes() {
  for (const auto& [w, design] : design_sizes_) {
    const QSize smallest = SmallestOf(w, design);
    if (w->minimumSize() != smallest) w->setMinimumSize(smallest);
  }
}

QSize OpenDialogView::SmallestSize() const {
  const QSize pages =
      connection_frame_->minimumSizeHint().expandedTo(file_frame_->minimumSizeHint());
  return kDesignSize.expandedTo(pages + QSize(24, PageTop() + 14));
}

// Each page at its design size has its controls in their design places; the list takes any
// room the user adds, and what is right of it or under it moves along.
void OpenDialogView::LayOutPages() {
  auto* connection = new QVBoxLayout(connection_frame_);
  connection->setContentsMargins(8, 30, 8, 0);
  connection->setSpacing(0);
  const int field_left = 16 + 100 + 6;
  connection->addLayout(
      Row({{Sized(url_domain_label_, 100, 20), 6}, {Sized(url_domain_combo_, 330, 24), 0}}, 16));
  connection->addSpacing(16);
  connection->addLayout(
      Row({{Sized(username_label_, 100, 20), 6}, {Sized(username_text_, 220, 24), 0}}, 16));
  connection->addSpacing(16);
  connection->addLayout(
      Row({{Sized(password_label_, 100, 20), 6}, {Sized(password_text_, 220, 24), 0}}, 16));
  connection->addSpacing(12);
  connection->addLayout(Row({{Sized(save_pwd_check_, 160, 22), 0}}, field_left));
  connection->addSpacing(16);
  connection->addLayout(Row({{Sized(login_button_, 100, 28), 0}}, field_left));
  connection->addStretch(1);
  connection->addLayout(Row({{Sized(connection_help_button_, 80, 28), 0}}));
  for (QObject* row : connection->children()) {
    if (auto* r = qobject_cast<QHBoxLayout*>(row)) r->addStretch(1);
  }

  auto* file = new QVBoxLayout(file_frame_);
  file->setContentsMargins(8, 9, 8, 0);
  file->setSpacing(0);
  QHBoxLayout* tools = Row({{Sized(look_in_label_, 56, 20), 2},
                            {Sized(image_combo_, 230, 26, true), 8},
                            {reload_image_, 4},
                            {up_one_level_image_, 4},
                            {create_folder_image_, 4},
                            {delete_image_, 8},
                            {props_image_, 32}});
  file->addLayout(tools);
  file->addSpacing(7);
  Sized(connected_label_,
        connected_label_->fontMetrics().horizontalAdvance(connected_label_->text()) + 6, 22);
  file->addLayout(Row({{connected_label_, 0}, {Sized(connection_text_, 0, 22, true), 0}}));
  file->addSpacing(6);
  list_view_->setMinimumSize(0, 0);
  file->addWidget(list_view_, 1);
  file->addSpacing(2);
  file->addWidget(Sized(status_label_, 0, 18, true));
  file->addSpacing(2);
  file->addWidget(Sized(line_image_, 0, 2, true));
  file->addSpacing(8);
  file->addLayout(Row({{Sized(filename_label_, 66, 20), 2},
                       {Sized(filename_text_, 300, 24, true), 16},
                       {Sized(open_button_, 96, 28), 0}}));
  file->addSpacing(4);
  QHBoxLayout* buttons = Row({{Sized(help_button_, 80, 28), 0}});
  buttons->addStretch(1);
  buttons->addWidget(Sized(cancel_button_, 96, 28));
  file->addLayout(buttons);

  // A tool image is as large as its pictures.
  const ImageList& changes = model_.changesImageList;
  for (ToolImage* image :
       {reload_image_, up_one_level_image_, create_folder_image_, delete_image_}) {
    image->setFixedSize(changes.image_width, changes.image_height);
  }
  props_image_->setFixedSize(model_.propsImageList.image_width, model_.propsImageList.image_height);

  // The combos' widths are the layout's, not their contents'.
  for (QComboBox* combo : {url_domain_combo_, image_combo_}) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
  }
}

QWidget* OpenDialogView::WidgetOf(const Control& control) const {
  const OpenDialog& m = model_;
  const std::pair<const Control*, QWidget*> controls[] = {
      {&m.TabStrip, tab_strip_},
      {&m.ConnectionFrame, connection_frame_},
      {&m.OpenFileFrame, file_frame_},
      {&m.UrlDomainLabel, url_domain_label_},
      {&m.UrlDomainCombo, url_domain_combo_},
      {&m.UsernameLabel, username_label_},
      {&m.UsernameText, username_text_},
      {&m.PasswordLabel, password_label_},
      {&m.PasswordText, password_text_},
      {&m.SavePwdCheck, save_pwd_check_},
      {&m.LogInButton, login_button_},
      {&m.LookInLabel, look_in_label_},
      {&m.ImageCombo, image_combo_},
      {&m.ConnectionText, connection_text_},
      {&m.ReloadImage, reload_image_},
      {&m.UpOneLevelImage, up_one_level_image_},
      {&m.CreateFolderImage, create_folder_image_},
      {&m.DeleteImage, delete_image_},
      {&m.PropsImage, props_image_},
      {&m.ListView, list_view_->currentWidget()},
      {&m.status_label, status_label_},
      {&m.LineImage, line_image_},
      {&m.FilenameLabel, filename_label_},
      {&m.FilenameText, filename_text_},
      {&m.OpenButton, open_button_},
      {&m.Cancel, cancel_button_},
      {&m.help_button, m.ConnectionFrame.visible ? connection_help_button_ : help_button_}};
  for (const auto& [c, widget] : controls) {
    if (c == &control) return widget;
  }
  return nullptr;
}

QPoint OpenDialogView::PointBelow(const Control& control) const {
  const QWidget* w = WidgetOf(control);
  return w ? w->mapTo(this, QPoint(0, w->height())) : QPoint(0, 0);
}

// What every control shares: visibility, enabled state and tool tip.
void OpenDialogView::Apply(QWidget* w, const Control& c) const {
  w->setVisible(c.visible);
  w->setEnabled(c.enabled);
  w->setToolTip(Q(c.tool_tip_text));
}

OpenDialogView::~OpenDialogView() = default;

void OpenDialogView::BuildConnectionPage() {
  QWidget* page = connection_frame_;
  url_domain_label_ = Named(new QLabel(page), "UrlDomainLabel");
  url_domain_combo_ = Named(new QComboBox(page), "UrlDomainCombo");
  url_domain_combo_->setEditable(true);
  url_domain_combo_->setInsertPolicy(QComboBox::NoInsert);
  url_domain_combo_->installEventFilter(this);
  username_label_ = Named(new QLabel(page), "UsernameLabel");
  username_text_ = Named(new QLineEdit(page), "UsernameText");
  password_label_ = Named(new QLabel(page), "PasswordLabel");
  password_text_ = Named(new QLineEdit(page), "PasswordText");
  auto* stars = new StarPasswordStyle;
  stars->setParent(password_text_);
  password_text_->setStyle(stars);
  save_pwd_check_ = Named(new QCheckBox(page), "SavePwdCheck");
  login_button_ = Named(new QPushButton(page), "LogInButton");
  login_button_->setStyle(focus_style_);
  url_domain_combo_->lineEdit()->installEventFilter(this);

  url_domain_label_->setBuddy(url_domain_combo_);
  username_label_->setBuddy(username_text_);
  password_label_->setBuddy(password_text_);
}

void OpenDialogView::BuildFilePage() {
  QWidget* page = file_frame_;
  look_in_label_ = Named(new QLabel(page), "LookInLabel");
  image_combo_ = Named(new QComboBox(page), "ImageCombo");
  look_in_label_->setBuddy(image_combo_);
  connected_label_ = new QLabel(tr("Connected to:"), page);
  connected_label_->setObjectName(QStringLiteral("ConnectionText.label"));
  connection_text_ = Named(new QLineEdit(page), "ConnectionText");
  connection_text_->setReadOnly(true);
  connection_text_->setAccessibleName(tr("Connected to"));
  connected_label_->setBuddy(connection_text_);
  image_combo_->installEventFilter(this);

  // Each image's mouse events go to the model's handlers of the same image.
  using ModelMouse = void (*)(OpenDialog&, const MouseEvent&);
  auto forward = [this](ModelMouse call) -> MouseHandler {
    return [this, call](const MouseEvent& event) {
      Forward([this, call, event] { call(model_, event); });
    };
  };
  reload_image_ = Named(
      new ToolImage(forward([](OpenDialog& d, const MouseEvent& e) { d.ReloadImage_MouseDown(e); }),
                    forward([](OpenDialog& d, const MouseEvent& e) { d.ReloadImage_MouseMove(e); }),
                    forward([](OpenDialog& d, const MouseEvent& e) { d.ReloadImage_MouseUp(e); }),
                    page),
      "ReloadImage");
  up_one_level_image_ = Named(
      new ToolImage(
          forward([](OpenDialog& d, const MouseEvent& e) { d.UpOneLevelImage_MouseDown(e); }),
          forward([](OpenDialog& d, const MouseEvent& e) { d.UpOneLevelImage_MouseMove(e); }),
          forward([](OpenDialog& d, const MouseEvent& e) { d.UpOneLevelImage_MouseUp(e); }), page),
      "UpOneLevelImage");
  create_folder_image_ = Named(
      new ToolImage(
          forward([](OpenDialog& d, const MouseEvent& e) { d.CreateFolderImage_MouseDown(e); }),
          forward([](OpenDialog& d, const MouseEvent& e) { d.CreateFolderImage_MouseMove(e); }),
          forward([](OpenDialog& d, const MouseEvent& e) { d.CreateFolderImage_MouseUp(e); }),
          page),
      "CreateFolderImage");
  delete_image_ = Named(
      new ToolImage(forward([](OpenDialog& d, const MouseEvent& e) { d.DeleteImage_MouseDown(e); }),
                    forward([](OpenDialog& d, const MouseEvent& e) { d.DeleteImage_MouseMove(e); }),
                    forward([](OpenDialog& d, const MouseEvent& e) { d.DeleteImage_MouseUp(e); }),
                    page),
      "DeleteImage");
  props_image_ = Named(
      new ToolImage(forward([](OpenDialog& d, const MouseEvent& e) { d.PropsImage_MouseDown(e); }),
                    forward([](OpenDialog& d, const MouseEvent& e) { d.PropsImage_MouseMove(e); }),
                    {}, page),
      "PropsImage");

  list_view_ = Named(new QStackedWidget(page), "ListView");
  list_items_ = new QStandardItemModel(this);
  file_order_ = new FileOrder(this);
  file_order_->setSourceModel(list_items_);
  icon_view_ = new QListView(list_view_);
  icon_view_->setObjectName(QStringLiteral("ListView.icons"));
  report_view_ = new QTreeView(list_view_);
  report_view_->setObjectName(QStringLiteral("ListView.report"));
  icon_view_->setModel(file_order_);
  report_view_->setModel(file_order_);
  report_view_->setSelectionModel(icon_view_->selectionModel());  // one selection for both
  report_view_->setRootIsDecorated(false);
  report_view_->setUniformRowHeights(true);
  report_view_->setItemsExpandable(false);
  report_view_->setIconSize(QSize(16, 16));
  report_view_->setTextElideMode(Qt::ElideMiddle);
  // Name takes the spare width; a click on a header sorts by that column, a second reverses.
  QHeaderView* header = report_view_->header();
  header->setStretchLastSection(false);
  header->setSectionsClickable(true);
  // Every listing comes in the order a click on Name gives: folders first, names in natural
  // order.
  file_order_->sort(0, Qt::AscendingOrder);
  header->setSortIndicatorShown(true);
  header->setSortIndicator(0, Qt::AscendingOrder);
  connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
    file_order_->HeaderClicked(column);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, file_order_->sortOrder());
  });
  icon_view_->setTextElideMode(Qt::ElideMiddle);
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(icon_view_),
                               static_cast<QAbstractItemView*>(report_view_)}) {
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setAccessibleName(tr("Files on the server"));
    v->viewport()->setMouseTracking(true);
    v->viewport()->installEventFilter(this);
    list_view_->addWidget(v);
  }
  list_view_->setAccessibleName(tr("Files on the server"));
  status_label_ = Named(new QLabel(page), "StatusLabel");
  status_label_->setTextFormat(Qt::PlainText);

  line_image_ = Named(new QFrame(page), "LineImage");
  line_image_->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  filename_label_ = Named(new QLabel(page), "FilenameLabel");
  filename_text_ = Named(new QLineEdit(page), "FilenameText");
  filename_label_->setBuddy(filename_text_);
  open_button_ = Named(new QPushButton(page), "OpenButton");
  cancel_button_ = Named(new QPushButton(page), "Cancel");
  help_button_ = Named(new QPushButton(page), "HelpButton");
  connection_help_button_ = Named(new QPushButton(connection_frame_), "HelpButton.connection");
  open_button_->setStyle(focus_style_);
  cancel_button_->setStyle(focus_style_);
  help_button_->setStyle(focus_style_);
  connection_help_button_->setStyle(focus_style_);

  QWidget* const order[] = {tab_strip_,
                            url_domain_combo_,
                            username_text_,
                            password_text_,
                            save_pwd_check_,
                            login_button_,
                            connection_help_button_,
                            image_combo_,
                            reload_image_,
                            up_one_level_image_,
                            create_folder_image_,
                            delete_image_,
                            props_image_,
                            connection_text_,
                            icon_view_,
                            report_view_,
                            filename_text_,
                            open_button_,
                            cancel_button_,
                            help_button_};
  for (std::size_t i = 1; i < std::size(order); ++i) {
    setTabOrder(order[i - 1], order[i]);
  }
}

int OpenDialogView::ModelRow(const QModelIndex& shown) const {
  return shown.isValid() ? file_order_->mapToSource(shown).row() : -1;
}

template <typename Handler>
void OpenDialogView::Forward(Handler handler) {
  if (refreshing_) return;
  QPointer<OpenDialogView> alive(this);
  handler();
  if (alive) Refresh();
}

void OpenDialogView::ConnectEvents() {
  OpenDialog& m = model_;
  connect(tab_strip_, &QTabBar::currentChanged, this, [this, &m](int index) {
    Forward([&] {
      m.TabStrip.selected_tab = index + 1;
      m.TabStrip_Click();
    });
  });

  // Typing changes the model's texts; the handlers read them when they run.
  connect(url_domain_combo_, &QComboBox::editTextChanged, this, [this, &m](const QString& t) {
    if (!refreshing_) m.UrlDomainCombo.text = t.toStdString();
  });
  connect(url_domain_combo_, &QComboBox::activated, this, [this, &m](int index) {
    Forward([&] {
      m.UrlDomainCombo.list_index = index;
      m.UrlDomainCombo.text = url_domain_combo_->itemText(index).toStdString();
      m.UrlDomainCombo_Click();
    });
  });
  auto typing = [this](QLineEdit* edit, std::string& text) {
    connect(edit, &QLineEdit::textEdited, this, [this, &text](const QString& t) {
      if (!refreshing_) text = t.toStdString();
    });
  };
  typing(username_text_, m.UsernameText.text);
  typing(password_text_, m.PasswordText.text);
  typing(filename_text_, m.FilenameText.text);
  connect(save_pwd_check_, &QCheckBox::toggled, this, [this, &m](bool on) {
    if (!refreshing_) m.SavePwdCheck.value = on ? 1 : 0;
  });
  connect(login_button_, &QPushButton::clicked, this,
          [this, &m] { Forward([&] { m.LogInButton_Click(); }); });

  connect(image_combo_, &QComboBox::activated, this, [this, &m](int index) {
    Forward([&] {
      m.ImageCombo.selected_index = index;
      m.ImageCombo_Click();
    });
  });

  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(icon_view_),
                               static_cast<QAbstractItemView*>(report_view_)}) {
    connect(v, &QAbstractItemView::clicked, this, [this, &m](const QModelIndex& index) {
      Forward([&] { m.ListView_ItemClick(ModelRow(index)); });
    });
    connect(v, &QAbstractItemView::doubleClicked, this,
            [this, &m](const QModelIndex&) { Forward([&] { m.ListView_DblClick(); }); });
  }
  // Whatever selects an item (the keyboard, a right click) chooses it as a click does, so the
  // item shown selected is always the name in FilenameText.
  connect(
      icon_view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
      [this, &m](const QItemSelection& selected) {
        if (selected.indexes().isEmpty()) return;
        const int row = ModelRow(selected.indexes().front());
        if (row == m.ListView.selected_index && m.FilenameText.text == m.ListView.SelectedText())
          return;
        Forward([&] { m.ListView_ItemClick(row); });
      });

  connect(open_button_, &QPushButton::clicked, this,
          [this, &m] { Forward([&] { m.OpenButton_Click(); }); });
  connect(cancel_button_, &QPushButton::clicked, this,
          [this, &m] { Forward([&] { m.Cancel_Click(); }); });
  for (QPushButton* help : {help_button_, connection_help_button_}) {
    connect(help, &QPushButton::clicked, this,
            [this, &m] { Forward([&] { m.HelpButton_Click(); }); });
  }
}

void OpenDialogView::BuildShortcuts() {
  // Keyboard ways to the tool images, as in the desktop's file managers.
  auto add = [this](const QKeySequence& keys, ToolImage* image, QWidget* scope) {
    auto* shortcut = new QShortcut(keys, scope ? scope : this);
    shortcut->setContext(scope ? Qt::WidgetWithChildrenShortcut : Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, image, [this, image] {
      if (file_frame_->isVisible()) image->Press();
    });
  };
  add(QKeySequence(Qt::Key_F5), reload_image_, nullptr);
  add(QKeySequence(Qt::ALT | Qt::Key_Up), up_one_level_image_, nullptr);
  add(QKeySequence(Qt::Key_Backspace), up_one_level_image_, list_view_);
  add(QKeySequence(Qt::Key_Delete), delete_image_, list_view_);
  add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), create_folder_image_, nullptr);
  add(QKeySequence(Qt::Key_F4), props_image_, nullptr);
  // A press from the keyboard has no pointer move after it to put the pictures back (the views
  // picture would stay pressed once its menu is closed).
  for (ToolImage* image :
       {reload_image_, up_one_level_image_, create_folder_image_, delete_image_, props_image_}) {
    image->SetAfterPress([this] { Forward([this] { model_.NormalizeImages(); }); });
  }
  // F1: the help page, as the Help routine opens it.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, [this] { Forward([this] { model_.Help(); }); });
}

void OpenDialogView::Refresh() {
  const bool was_refreshing = refreshing_;
  refreshing_ = true;
  const OpenDialog& m = model_;

  setWindowTitle(Q(m.caption));
  ApplyDesignSizes();
  setMinimumSize(SmallestSize().boundedTo(Room()));
  SetBackground(this);

  // The tab strip: the tab row at the top of its area, the panel under the pages.
  while (tab_strip_->count() > static_cast<int>(m.TabStrip.tabs.size())) {
    tab_strip_->removeTab(tab_strip_->count() - 1);
  }
  for (std::size_t i = 0; i < m.TabStrip.tabs.size(); ++i) {
    const int index = static_cast<int>(i);
    if (index >= tab_strip_->count()) tab_strip_->addTab(QString());
    if (tab_strip_->tabText(index) != Q(m.TabStrip.tabs[i].caption)) {
      tab_strip_->setTabText(index, Q(m.TabStrip.tabs[i].caption));
    }
    tab_strip_->setTabToolTip(index, Q(m.TabStrip.tabs[i].tool_tip_text));
  }
  if (m.TabStrip.selected_tab >= 1 && m.TabStrip.selected_tab <= tab_strip_->count()) {
    tab_strip_->setCurrentIndex(m.TabStrip.selected_tab - 1);
  }
  tab_strip_->setEnabled(m.TabStrip.enabled);
  tab_strip_->setVisible(m.TabStrip.visible);
  LayOutTabs();

  Apply(connection_frame_, m.ConnectionFrame);
  SetBackground(connection_frame_, kConnectionColour);
  Apply(file_frame_, m.OpenFileFrame);
  SetBackground(file_frame_);

  // Connection page.
  const auto label = [this](QLabel* w, const Label& c) {
    Apply(w, c);
    w->setText(Q(c.caption));
  };
  label(url_domain_label_, m.UrlDomainLabel);
  label(username_label_, m.UsernameLabel);
  label(password_label_, m.PasswordLabel);
  Apply(url_domain_combo_, m.UrlDomainCombo);
  url_domain_combo_->setAccessibleName(AccessibleName(m.UrlDomainLabel.caption));
  SetItems(url_domain_combo_, m.UrlDomainCombo.items);
  if (url_domain_combo_->currentText() != Q(m.UrlDomainCombo.text)) {
    url_domain_combo_->setEditText(Q(m.UrlDomainCombo.text));
  }
  const auto text_box = [this](QLineEdit* w, const TextBox& c) {
    Apply(w, c);
    SetText(w, c.text);
    w->setEchoMode(c.masked ? QLineEdit::Password : QLineEdit::Normal);
  };
  text_box(username_text_, m.UsernameText);
  username_text_->setAccessibleName(AccessibleName(m.UsernameLabel.caption));
  text_box(password_text_, m.PasswordText);
  password_text_->setAccessibleName(AccessibleName(m.PasswordLabel.caption));
  Apply(save_pwd_check_, m.SavePwdCheck);
  save_pwd_check_->setText(Q(m.SavePwdCheck.caption));
  save_pwd_check_->setChecked(m.SavePwdCheck.value == 1);
  save_pwd_check_->setAccessibleName(AccessibleName(m.SavePwdCheck.caption));
  Apply(login_button_, m.LogInButton);
  login_button_->setText(Q(m.LogInButton.caption));
  login_button_->setAccessibleName(AccessibleName(m.LogInButton.caption));

  // File page.
  label(look_in_label_, m.LookInLabel);
  Apply(image_combo_, m.ImageCombo);
  SetItems(image_combo_, m.ImageCombo.items);
  image_combo_->setCurrentIndex(m.ImageCombo.HasSelection() ? m.ImageCombo.selected_index : -1);
  image_combo_->setAccessibleName(AccessibleName(m.LookInLabel.caption));
  // The grey address field has a label of its own.
  text_box(connection_text_, m.ConnectionText);
  connected_label_->setVisible(m.ConnectionText.visible);

  const auto tool = [this](ToolImage* w, const ImageControl& c, const ImageList& pictures,
                           const QKeySequence& keys) {
    Apply(w, c);
    w->SetPicture(pictures.PictureName(c.picture));
    w->setToolTip(WithKeys(c.tool_tip_text, keys));
    w->setAccessibleName(Q(c.tool_tip_text));
  };
  tool(reload_image_, m.ReloadImage, m.changesImageList, QKeySequence(Qt::Key_F5));
  tool(up_one_level_image_, m.UpOneLevelImage, m.changesImageList,
       QKeySequence(Qt::ALT | Qt::Key_Up));
  tool(create_folder_image_, m.CreateFolderImage, m.changesImageList,
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
  tool(delete_image_, m.DeleteImage, m.changesImageList, QKeySequence(Qt::Key_Delete));
  tool(props_image_, m.PropsImage, m.propsImageList, QKeySequence(Qt::Key_F4));

  Apply(list_view_, m.ListView);
  RefreshList();
  label(status_label_, m.status_label);
  Apply(line_image_, m.LineImage);
  label(filename_label_, m.FilenameLabel);
  text_box(filename_text_, m.FilenameText);
  filename_text_->setAccessibleName(AccessibleName(m.FilenameLabel.caption));
  Apply(open_button_, m.OpenButton);
  open_button_->setText(Q(m.OpenButton.caption));
  open_button_->setAccessibleName(AccessibleName(m.OpenButton.caption));
  Apply(cancel_button_, m.Cancel);
  cancel_button_->setText(Q(m.Cancel.caption));
  cancel_button_->setAccessibleName(AccessibleName(m.Cancel.caption));
  for (QPushButton* help : {help_button_, connection_help_button_}) {
    Apply(help, m.help_button);
    help->setText(Q(m.help_button.caption));
    help->setAccessibleName(AccessibleName(m.help_button.caption));
    help->setToolTip(WithKeys(m.help_button.tool_tip_text, QKeySequence(Qt::Key_F1)));
  }

  // Enter presses the page's main button: Login on the Connection page, OpenButton on the
  // File page.
  const bool connection_page = m.ConnectionFrame.visible && !m.OpenFileFrame.visible;
  login_button_->setDefault(connection_page);
  open_button_->setDefault(!connection_page);
  // A page that appears, also when the window first shows, takes the keyboard: the domain box;
  // on the File page the file list to pick from, or the file name to type when saving, selected
  // so that a new name typed replaces the one offered.
  QWidget* page = connection_page ? connection_frame_ : file_frame_;
  if (page != shown_page_) {
    QWidget* first = connection_page                  ? static_cast<QWidget*>(url_domain_combo_)
                     : m.OpenButton.caption == "Save" ? static_cast<QWidget*>(filename_text_)
                                                      : list_view_->currentWidget();
    first->setFocus(Qt::OtherFocusReason);
    if (first == filename_text_) filename_text_->selectAll();
    shown_page_ = page;
  }
  // The model asked for the keyboard in one control (after a failed restore: the password).
  if (m.active_request != shown_active_request_) {
    shown_active_request_ = m.active_request;
    if (QWidget* widget = m.active_control ? WidgetOf(*m.active_control) : nullptr) {
      widget->setFocus(Qt::OtherFocusReason);
      if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
    }
  }

  refreshing_ = was_refreshing;
}

void OpenDialogView::RefreshList() {
  const ListViewControl& list = model_.ListView;
  const bool same_items = shown_items_.size() == list.items.size() &&
                          std::equal(shown_items_.begin(), shown_items_.end(), list.items.begin(),
                                     [](const ListItem& a, const ListItem& b) {
                                       return a.text == b.text && a.icon == b.icon &&
                                              a.small_icon == b.small_icon && a.type == b.type &&
                                              a.type_name == b.type_name;
                                     });
  if (!same_items || list_items_->columnCount() != static_cast<int>(list.columns.size())) {
    list_items_->clear();
    list_items_->setColumnCount(static_cast<int>(list.columns.size()));
    QStringList headers;
    for (const std::string& column : list.columns) headers << Q(column);
    list_items_->setHorizontalHeaderLabels(headers);
    for (const ListItem& item : list.items) {
      QList<QStandardItem*> row;
      auto* name = new QStandardItem(Q(item.text));
      // The whole name, wherever the view has to shorten it.
      name->setToolTip(name->text());
      name->setData(name->text(), Qt::AccessibleTextRole);
      name->setData(item.type, kEntryTypeRole);
      row << name;
      // The listing carries a type beside each name, and nothing else to show.
      if (list.columns.size() > 1) row << new QStandardItem(Q(item.type_name));
      for (std::size_t c = 2; c < list.columns.size(); ++c) row << new QStandardItem();
      for (QStandardItem* cell : row) cell->setEditable(list.label_edit);
      list_items_->appendRow(row);
    }
    shown_items_ = list.items;
    shown_view_ = -1;
  }
  RefreshViewMode();
  SelectListRow(list.selected_index);
}

void OpenDialogView::RefreshViewMode() {
  const OpenDialog& m = model_;
  const int view = m.ListView.view;
  if (view == shown_view_) return;
  const bool large = view == 0;
  for (int row = 0; row < list_items_->rowCount(); ++row) {
    const ListItem& item = shown_items_[static_cast<std::size_t>(row)];
    const std::string name = large ? m.largeImageList.PictureName(item.icon)
                                   : m.smallImageList.PictureName(item.small_icon);
    const int side = large ? m.largeImageList.image_width : m.smallImageList.image_width;
    list_items_->item(row, 0)->setIcon(PictureIcon(name, QSize(side, side)));
  }
  if (view == 3) {
    list_view_->setCurrentWidget(report_view_);
    QHeaderView* header = report_view_->header();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column) {
      header->setSectionResizeMode(column, QHeaderView::Interactive);
      const QString caption = file_order_->headerData(column, Qt::Horizontal).toString();
      // Wide enough for its caption and for the longest entry ("Word-processor document").
      header->resizeSection(
          column,
          std::max(header->fontMetrics().horizontalAdvance(caption) + 40,
                   static_cast<QAbstractItemView*>(report_view_)->sizeHintForColumn(column)));
    }
  } else {
    list_view_->setCurrentWidget(icon_view_);
    // Items differ in width: each name is laid out at its own length, never at the first's.
    icon_view_->setUniformItemSizes(false);
    icon_view_->setWrapping(true);
    icon_view_->setResizeMode(QListView::Adjust);
    icon_view_->setWordWrap(large);
    const QFontMetrics metrics = icon_view_->fontMetrics();
    if (large) {
      // Names wrap to up to three lines under the icon; a longer one is cut in its middle.
      icon_view_->setViewMode(QListView::IconMode);
      icon_view_->setIconSize(QSize(32, 32));
      icon_view_->setGridSize(QSize(std::max(104, metrics.averageCharWidth() * 14),
                                    32 + 3 * metrics.lineSpacing() + 14));
      icon_view_->setFlow(QListView::LeftToRight);
    } else {
      icon_view_->setViewMode(QListView::ListMode);
      icon_view_->setIconSize(QSize(16, 16));
      // Small icons fill rows of equal cells as wide as the longest name (within reason); the
      // list fills columns, each as wide as its own longest name.
      icon_view_->setFlow(view == 1 ? QListView::LeftToRight : QListView::TopToBottom);
      if (view == 1) {
        int widest = 0;
        for (const ListItem& item : shown_items_) {
          widest = std::max(widest, metrics.horizontalAdvance(Q(item.text)));
        }
        const int cell = std::clamp(widest + 16 + 16, 120, 320);
        icon_view_->setGridSize(QSize(cell, std::max(22, metrics.height() + 6)));
      } else {
        icon_view_->setGridSize(QSize());
      }
      icon_view_->setSpacing(view == 1 ? 0 : 2);
    }
    icon_view_->setMovement(QListView::Static);
  }
  shown_view_ = view;
}

void OpenDialogView::SelectListRow(int row) {
  QItemSelectionModel* selection = icon_view_->selectionModel();
  if (row >= 0 && row < list_items_->rowCount()) {
    const QModelIndex index = file_order_->mapFromSource(list_items_->index(row, 0));
    if (selection->currentIndex() != index || !selection->isSelected(index)) {
      selection->setCurrentIndex(index,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
  } else if (selection->hasSelection()) {
    selection->clear();
  }
}

void OpenDialogView::reject() {
  if (!model_.IsLoaded()) {
    QDialog::reject();
    return;
  }
  if (busy_) return;
  Forward([&] { model_.Cancel_Click(); });
}

void OpenDialogView::closeEvent(QCloseEvent* event) {
  if (busy_) {
    event->ignore();
    return;
  }
  event->accept();
  if (model_.IsLoaded()) model_.Unload();  // tells the interface, which ends the window
}

bool OpenDialogView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == image_combo_) {  // (while its list is open, the list has the keys)
    // Only Enter or a click in its list goes to a folder of the chain: the arrow keys open the
    // list instead of going through every folder on the way, and the wheel does nothing.
    if (event->type() == QEvent::Wheel) return true;
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
          if (key->modifiers() & Qt::AltModifier) break;
          image_combo_->showPopup();
          return true;
        default:
          break;
      }
    }
  }
  // The combo hands its focus to its edit field directly, past the field's event filters.
  if (event->type() == QEvent::FocusIn &&
      (watched == url_domain_combo_ || watched == url_domain_combo_->lineEdit())) {
    // While the box holds its design text, typing replaces it.
    QLineEdit* edit = url_domain_combo_->lineEdit();
    if (edit->text() == QLatin1String(kDomainDesignText)) {
      QTimer::singleShot(0, edit, [edit] {
        if (edit->text() == QLatin1String(kDomainDesignText)) edit->selectAll();
      });
    }
  }
  if (event->type() == QEvent::MouseMove && !refreshing_) {
    if (watched == file_frame_) {
      Forward([&] { model_.OpenFileFrame_MouseMove(); });
    } else if (watched == icon_view_->viewport() || watched == report_view_->viewport()) {
      Forward([&] { model_.ListView_MouseMove(); });
    }
  } else if (event->type() == QEvent::FocusOut && watched == url_domain_combo_) {
    // Opening the combo's own list is no loss of focus.
    if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
      Forward([&] { model_.UrlDomainCombo_LostFocus(); });
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace norvane::qtview
