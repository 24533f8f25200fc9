#include "qtview/open_dialog_view.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTreeView>

#include "dialog/open_dialog.h"
#include "qtview/picture_book.h"
#include "qtview/tool_image.h"

namespace norvane::qtview {
namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

QColor Colour(const Rgb& c) {
  return QColor(c.r, c.g, c.b);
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

void SetBackground(QWidget* w, const Rgb& colour) {
  if (w->autoFillBackground() && w->palette().color(QPalette::Window) == Colour(colour)) return;
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window, Colour(colour));
  w->setPalette(palette);
  w->setAutoFillBackground(true);
}

// What every control shares: place, visibility, enabled state and tool tip.
void Apply(QWidget* w, const Control& c) {
  if (c.Width > 0 && c.Height > 0) w->setGeometry(c.Left, c.Top, c.Width, c.Height);
  w->setVisible(c.Visible);
  w->setEnabled(c.Enabled);
  w->setToolTip(Q(c.ToolTipText));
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
  setSizeGripEnabled(false);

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
  ConnectEvents();
  BuildShortcuts();
  Refresh();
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

  url_domain_label_->setBuddy(url_domain_combo_);
  username_label_->setBuddy(username_text_);
  password_label_->setBuddy(password_text_);
}

void OpenDialogView::BuildFilePage() {
  QWidget* page = file_frame_;
  look_in_label_ = Named(new QLabel(page), "LookInLabel");
  image_combo_ = Named(new QComboBox(page), "ImageCombo");
  look_in_label_->setBuddy(image_combo_);
  connection_text_ = Named(new QLineEdit(page), "ConnectionText");
  connection_text_->setReadOnly(true);
  connection_text_->setAccessibleName(tr("Connection"));

  // Each image's mouse events go to the model's handlers of the same image.
  using ModelMouse = void (*)(OpenDialog&, int, int, int, int);
  auto forward = [this](ModelMouse call) -> MouseHandler {
    return [this, call](int b, int s, int x, int y) {
      Forward([this, call, b, s, x, y] { call(model_, b, s, x, y); });
    };
  };
  reload_image_ = Named(new ToolImage(forward([](OpenDialog& d, int b, int s, int x, int y) {
                                        d.ReloadImage_MouseDown({b, s, x, y});
                                      }),
                                      forward([](OpenDialog& d, int b, int s, int x, int y) {
                                        d.ReloadImage_MouseMove({b, s, x, y});
                                      }),
                                      forward([](OpenDialog& d, int b, int s, int x, int y) {
                                        d.ReloadImage_MouseUp({b, s, x, y});
                                      }),
                                      page),
                        "ReloadImage");
  up_one_level_image_ = Named(new ToolImage(forward([](OpenDialog& d, int b, int s, int x, int y) {
                                              d.UpOneLevelImage_MouseDown({b, s, x, y});
                                            }),
                                            forward([](OpenDialog& d, int b, int s, int x, int y) {
                                              d.UpOneLevelImage_MouseMove({b, s, x, y});
                                            }),
                                            forward([](OpenDialog& d, int b, int s, int x, int y) {
                                              d.UpOneLevelImage_MouseUp({b, s, x, y});
                                            }),
                                            page),
                              "UpOneLevelImage");
  create_folder_image_ = Named(new ToolImage(forward([](OpenDialog& d, int b, int s, int x, int y) {
                                               d.CreateFolderImage_MouseDown({b, s, x, y});
                                             }),
                                             forward([](OpenDialog& d, int b, int s, int x, int y) {
                                               d.CreateFolderImage_MouseMove({b, s, x, y});
                                             }),
                                             forward([](OpenDialog& d, int b, int s, int x, int y) {
                                               d.CreateFolderImage_MouseUp({b, s, x, y});
                                             }),
                                             page),
                               "CreateFolderImage");
  delete_image_ = Named(new ToolImage(forward([](OpenDialog& d, int b, int s, int x, int y) {
                                        d.DeleteImage_MouseDown({b, s, x, y});
                                      }),
                                      forward([](OpenDialog& d, int b, int s, int x, int y) {
                                        d.DeleteImage_MouseMove({b, s, x, y});
                                      }),
                                      forward([](OpenDialog& d, int b, int s, int x, int y) {
                                        d.DeleteImage_MouseUp({b, s, x, y});
                                      }),
                                      page),
                        "DeleteImage");
  props_image_ = Named(new ToolImage(forward([](OpenDialog& d, int b, int s, int x, int y) {
                                       d.PropsImage_MouseDown({b, s, x, y});
                                     }),
                                     forward([](OpenDialog& d, int b, int s, int x, int y) {
                                       d.PropsImage_MouseMove({b, s, x, y});
                                     }),
                                     {}, page),
                       "PropsImage");

  list_view_ = Named(new QStackedWidget(page), "ListView");
  list_items_ = new QStandardItemModel(this);
  icon_view_ = new QListView(list_view_);
  icon_view_->setObjectName(QStringLiteral("ListView.icons"));
  report_view_ = new QTreeView(list_view_);
  report_view_->setObjectName(QStringLiteral("ListView.report"));
  icon_view_->setModel(list_items_);
  report_view_->setModel(list_items_);
  report_view_->setSelectionModel(icon_view_->selectionModel());  // one selection for both
  report_view_->setRootIsDecorated(false);
  report_view_->setUniformRowHeights(true);
  report_view_->setItemsExpandable(false);
  report_view_->setIconSize(QSize(16, 16));
  report_view_->header()->setStretchLastSection(true);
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

  line_image_ = Named(new QFrame(page), "LineImage");
  line_image_->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  filename_label_ = Named(new QLabel(page), "FilenameLabel");
  filename_text_ = Named(new QLineEdit(page), "FilenameText");
  filename_label_->setBuddy(filename_text_);
  open_button_ = Named(new QPushButton(page), "OpenButton");
  cancel_button_ = Named(new QPushButton(page), "Cancel");

  setTabOrder(tab_strip_, url_domain_combo_);
  setTabOrder(url_domain_combo_, username_text_);
  setTabOrder(username_text_, password_text_);
  setTabOrder(password_text_, save_pwd_check_);
  setTabOrder(save_pwd_check_, login_button_);
  setTabOrder(login_button_, image_combo_);
  setTabOrder(image_combo_, connection_text_);
  setTabOrder(connection_text_, icon_view_);
  setTabOrder(icon_view_, report_view_);
  setTabOrder(report_view_, filename_text_);
  setTabOrder(filename_text_, open_button_);
  setTabOrder(open_button_, cancel_button_);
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
      m.TabStrip.SelectedTab = index + 1;
      m.TabStrip_Click();
    });
  });

  // Typing changes the model's texts; the handlers read them when they run.
  connect(url_domain_combo_, &QComboBox::editTextChanged, this, [this, &m](const QString& t) {
    if (!refreshing_) m.UrlDomainCombo.Text = t.toStdString();
  });
  connect(url_domain_combo_, &QComboBox::activated, this, [this, &m](int index) {
    Forward([&] {
      m.UrlDomainCombo.ListIndex = index;
      m.UrlDomainCombo.Text = url_domain_combo_->itemText(index).toStdString();
      m.UrlDomainCombo_Click();
    });
  });
  auto typing = [this](QLineEdit* edit, std::string& text) {
    connect(edit, &QLineEdit::textEdited, this, [this, &text](const QString& t) {
      if (!refreshing_) text = t.toStdString();
    });
  };
  typing(username_text_, m.UsernameText.Text);
  typing(password_text_, m.PasswordText.Text);
  typing(filename_text_, m.FilenameText.Text);
  connect(save_pwd_check_, &QCheckBox::toggled, this, [this, &m](bool on) {
    if (!refreshing_) m.SavePwdCheck.Value = on ? 1 : 0;
  });
  connect(login_button_, &QPushButton::clicked, this,
          [this, &m] { Forward([&] { m.LogInButton_Click(); }); });

  connect(image_combo_, &QComboBox::activated, this, [this, &m](int index) {
    Forward([&] {
      m.ImageCombo.SelectedIndex = index;
      m.ImageCombo_Click();
    });
  });

  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(icon_view_),
                               static_cast<QAbstractItemView*>(report_view_)}) {
    connect(v, &QAbstractItemView::clicked, this, [this, &m](const QModelIndex& index) {
      Forward([&] { m.ListView_ItemClick(index.row()); });
    });
    connect(v, &QAbstractItemView::doubleClicked, this,
            [this, &m](const QModelIndex&) { Forward([&] { m.ListView_DblClick(); }); });
  }
  // A selection moved with the keyboard is an item click too; a mouse press reports through
  // clicked above.
  connect(icon_view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this, &m](const QModelIndex& current) {
            if (!current.isValid() || QGuiApplication::mouseButtons() != Qt::NoButton) return;
            Forward([&] { m.ListView_ItemClick(current.row()); });
          });

  connect(open_button_, &QPushButton::clicked, this,
          [this, &m] { Forward([&] { m.OpenButton_Click(); }); });
  connect(cancel_button_, &QPushButton::clicked, this,
          [this, &m] { Forward([&] { m.Cancel_Click(); }); });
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
}

void OpenDialogView::Refresh() {
  const bool was_refreshing = refreshing_;
  refreshing_ = true;
  const OpenDialog& m = model_;

  setWindowTitle(Q(m.Caption));
  if (m.Width > 0 && m.Height > 0) setFixedSize(m.Width, m.Height);
  SetBackground(this, m.BackColor);

  // The tab strip: the tab row at the top of its area, the panel under the pages.
  while (tab_strip_->count() > static_cast<int>(m.TabStrip.Tabs.size())) {
    tab_strip_->removeTab(tab_strip_->count() - 1);
  }
  for (std::size_t i = 0; i < m.TabStrip.Tabs.size(); ++i) {
    const int index = static_cast<int>(i);
    if (index >= tab_strip_->count()) tab_strip_->addTab(QString());
    if (tab_strip_->tabText(index) != Q(m.TabStrip.Tabs[i].Caption)) {
      tab_strip_->setTabText(index, Q(m.TabStrip.Tabs[i].Caption));
    }
    tab_strip_->setTabToolTip(index, Q(m.TabStrip.Tabs[i].ToolTipText));
  }
  if (m.TabStrip.SelectedTab >= 1 && m.TabStrip.SelectedTab <= tab_strip_->count()) {
    tab_strip_->setCurrentIndex(m.TabStrip.SelectedTab - 1);
  }
  const QSize tab_row = tab_strip_->sizeHint();
  tab_strip_->setGeometry(m.TabStrip.Left + 2, m.TabStrip.Top, m.TabStrip.Width - 4,
                          tab_row.height());
  tab_strip_->setEnabled(m.TabStrip.Enabled);
  tab_strip_->setVisible(m.TabStrip.Visible);
  tab_panel_->setGeometry(m.TabStrip.Left, m.TabStrip.Top + tab_row.height() - 1, m.TabStrip.Width,
                          m.TabStrip.Height - tab_row.height() + 1);

  Apply(connection_frame_, m.ConnectionFrame);
  SetBackground(connection_frame_, m.ConnectionFrame.BackColor);
  Apply(file_frame_, m.OpenFileFrame);
  SetBackground(file_frame_, m.OpenFileFrame.BackColor);

  // Connection page.
  const auto label = [](QLabel* w, const Label& c) {
    Apply(w, c);
    w->setText(Q(c.Caption));
  };
  label(url_domain_label_, m.UrlDomainLabel);
  label(username_label_, m.UsernameLabel);
  label(password_label_, m.PasswordLabel);
  Apply(url_domain_combo_, m.UrlDomainCombo);
  url_domain_combo_->setAccessibleName(AccessibleName(m.UrlDomainLabel.Caption));
  SetItems(url_domain_combo_, m.UrlDomainCombo.Items);
  if (url_domain_combo_->currentText() != Q(m.UrlDomainCombo.Text)) {
    url_domain_combo_->setEditText(Q(m.UrlDomainCombo.Text));
  }
  const auto text_box = [](QLineEdit* w, const TextBox& c) {
    Apply(w, c);
    SetText(w, c.Text);
    w->setEchoMode(c.Masked ? QLineEdit::Password : QLineEdit::Normal);
  };
  text_box(username_text_, m.UsernameText);
  username_text_->setAccessibleName(AccessibleName(m.UsernameLabel.Caption));
  text_box(password_text_, m.PasswordText);
  password_text_->setAccessibleName(AccessibleName(m.PasswordLabel.Caption));
  Apply(save_pwd_check_, m.SavePwdCheck);
  save_pwd_check_->setText(Q(m.SavePwdCheck.Caption));
  save_pwd_check_->setChecked(m.SavePwdCheck.Value == 1);
  save_pwd_check_->setAccessibleName(AccessibleName(m.SavePwdCheck.Caption));
  Apply(login_button_, m.LogInButton);
  login_button_->setText(Q(m.LogInButton.Caption));
  login_button_->setAccessibleName(AccessibleName(m.LogInButton.Caption));

  // File page.
  label(look_in_label_, m.LookInLabel);
  Apply(image_combo_, m.ImageCombo);
  SetItems(image_combo_, m.ImageCombo.Items);
  image_combo_->setCurrentIndex(m.ImageCombo.HasSelection() ? m.ImageCombo.SelectedIndex : -1);
  image_combo_->setAccessibleName(AccessibleName(m.LookInLabel.Caption));
  text_box(connection_text_, m.ConnectionText);

  const auto tool = [](ToolImage* w, const ImageControl& c, const ImageList& pictures) {
    Apply(w, c);
    w->SetPicture(pictures.PictureName(c.Picture));
    w->setAccessibleName(Q(c.ToolTipText));
  };
  tool(reload_image_, m.ReloadImage, m.changesImageList);
  tool(up_one_level_image_, m.UpOneLevelImage, m.changesImageList);
  tool(create_folder_image_, m.CreateFolderImage, m.changesImageList);
  tool(delete_image_, m.DeleteImage, m.changesImageList);
  tool(props_image_, m.PropsImage, m.propsImageList);

  Apply(list_view_, m.ListView);
  RefreshList();
  Apply(line_image_, m.LineImage);
  label(filename_label_, m.FilenameLabel);
  text_box(filename_text_, m.FilenameText);
  filename_text_->setAccessibleName(AccessibleName(m.FilenameLabel.Caption));
  Apply(open_button_, m.OpenButton);
  open_button_->setText(Q(m.OpenButton.Caption));
  open_button_->setAccessibleName(AccessibleName(m.OpenButton.Caption));
  Apply(cancel_button_, m.Cancel);
  cancel_button_->setText(Q(m.Cancel.Caption));
  cancel_button_->setAccessibleName(AccessibleName(m.Cancel.Caption));

  // Enter presses the page's main button: Login on the Connection page, OpenButton on the
  // File page.
  const bool connection_page = m.ConnectionFrame.Visible && !m.OpenFileFrame.Visible;
  login_button_->setDefault(connection_page);
  open_button_->setDefault(!connection_page);
  // A page that appears, also when the window first shows, takes the keyboard: the domain box;
  // on the File page the file list to pick from, or the file name to type when saving.
  QWidget* page = connection_page ? connection_frame_ : file_frame_;
  if (page != shown_page_) {
    QWidget* first = connection_page                  ? static_cast<QWidget*>(url_domain_combo_)
                     : m.OpenButton.Caption == "Save" ? static_cast<QWidget*>(filename_text_)
                                                      : list_view_->currentWidget();
    first->setFocus(Qt::OtherFocusReason);
    shown_page_ = page;
  }

  refreshing_ = was_refreshing;
}

void OpenDialogView::RefreshList() {
  const ListViewControl& list = model_.ListView;
  const bool same_items =
      shown_items_.size() == list.Items.size() &&
      std::equal(shown_items_.begin(), shown_items_.end(), list.Items.begin(),
                 [](const ListItem& a, const ListItem& b) {
                   return a.Text == b.Text && a.Icon == b.Icon && a.SmallIcon == b.SmallIcon;
                 });
  if (!same_items || list_items_->columnCount() != static_cast<int>(list.Columns.size())) {
    list_items_->clear();
    list_items_->setColumnCount(static_cast<int>(list.Columns.size()));
    QStringList headers;
    for (const std::string& column : list.Columns) headers << Q(column);
    list_items_->setHorizontalHeaderLabels(headers);
    for (const ListItem& item : list.Items) {
      QList<QStandardItem*> row;
      row << new QStandardItem(Q(item.Text));
      // Sub-items are never filled: the server's listing carries names only.
      for (std::size_t c = 1; c < list.Columns.size(); ++c) row << new QStandardItem();
      for (QStandardItem* cell : row) cell->setEditable(list.LabelEdit);
      list_items_->appendRow(row);
    }
    shown_items_ = list.Items;
    shown_view_ = -1;
  }
  RefreshViewMode();
  SelectListRow(list.SelectedIndex);
}

void OpenDialogView::RefreshViewMode() {
  const OpenDialog& m = model_;
  const int view = m.ListView.View;
  if (view == shown_view_) return;
  const bool large = view == 0;
  for (int row = 0; row < list_items_->rowCount(); ++row) {
    const ListItem& item = shown_items_[static_cast<std::size_t>(row)];
    const std::string name = large ? m.largeImageList.PictureName(item.Icon)
                                   : m.smallImageList.PictureName(item.SmallIcon);
    const int side = large ? m.largeImageList.ImageWidth : m.smallImageList.ImageWidth;
    list_items_->item(row, 0)->setIcon(PictureIcon(name, QSize(side, side)));
  }
  if (view == 3) {
    list_view_->setCurrentWidget(report_view_);
    report_view_->header()->resizeSection(0, m.ListView.Width / 2);
  } else {
    list_view_->setCurrentWidget(icon_view_);
    icon_view_->setUniformItemSizes(true);
    icon_view_->setWrapping(true);
    icon_view_->setResizeMode(QListView::Adjust);
    icon_view_->setWordWrap(large);
    if (large) {
      icon_view_->setViewMode(QListView::IconMode);
      icon_view_->setIconSize(QSize(32, 32));
      icon_view_->setGridSize(QSize(96, 70));
      icon_view_->setFlow(QListView::LeftToRight);
    } else {
      icon_view_->setViewMode(QListView::ListMode);
      icon_view_->setIconSize(QSize(16, 16));
      // Small icons fill rows, the list fills columns.
      icon_view_->setFlow(view == 1 ? QListView::LeftToRight : QListView::TopToBottom);
      icon_view_->setGridSize(view == 1 ? QSize(150, 22) : QSize());
      icon_view_->setSpacing(view == 1 ? 0 : 2);
    }
    icon_view_->setMovement(QListView::Static);
  }
  shown_view_ = view;
}

void OpenDialogView::SelectListRow(int row) {
  QItemSelectionModel* selection = icon_view_->selectionModel();
  if (row >= 0 && row < list_items_->rowCount()) {
    const QModelIndex index = list_items_->index(row, 0);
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
