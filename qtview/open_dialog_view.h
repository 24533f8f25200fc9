// The open/save dialog on screen: draws an OpenDialog model and forwards every user event to
// the model's handler of the same name. Each widget's object name is its control's name.
#pragma once

#include <QDialog>
#include <utility>
#include <vector>

#include "dialog/controls.h"

class QAbstractItemView;
class QStyle;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTabBar;
class QTreeView;

namespace norvane {
class OpenDialog;
}

namespace norvane::qtview {

class FileOrder;
class ToolImage;

class OpenDialogView : public QDialog {
  Q_OBJECT

 public:
  // The window's size when first shown, and the smallest it gets while the font allows.
  static constexpr QSize kDesignSize{520, 392};

  // model must outlive the view.
  explicit OpenDialogView(OpenDialog& model, QWidget* parent = nullptr);
  ~OpenDialogView() override;

  // Draws the model's current state; widget changes made here are not reported back.
  void Refresh();
  OpenDialog& Model() { return model_; }
  // Centres the window on area (in screen coordinates; an empty area: the available area of
  // the screen it is on) and keeps it inside that screen's available area.
  void PlaceCentred(const QRect& area);
  // The widget that draws control; nullptr for one the window does not show.
  QWidget* WidgetOf(const Control& control) const;
  // The point just below control's lower left corner, in the window's coordinates (a menu of
  // the control opens there); (0, 0) for a control the window does not show.
  QPoint PointBelow(const Control& control) const;
  // While busy the window refuses to close: a server operation runs under it.
  void SetBusy(bool busy) { busy_ = busy; }

 public slots:
  // Escape: the Cancel button's handler.
  void reject() override;
  // Keeps the window's size and the list's view mode for the next showing.
  void done(int result) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The close box closes without a choice but, unlike Cancel, keeps CurDocName.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildConnectionPage();
  void BuildFilePage();
  void BuildShortcuts();
  void ConnectEvents();
  void RestorePreferences();
  void LayOutPages();
  // Puts w in the layout at width by height (its design size) or larger, as its font needs; it
  // takes added width only when grow is true.
  template <typename W>
  W* Sized(W* w, int width, int height, bool grow = false);
  // Each widget's smallest size, from its design size and its font.
  void ApplyDesignSizes();
  // Places the tab strip, its panel and the pages in the window.
  void LayOutTabs();
  int PageTop() const;
  // The design size, or more when the pages' fonts need it.
  QSize SmallestSize() const;
  QSize Room() const;
  void Apply(QWidget* w, const Control& c) const;
  // The list row (in the model's order) of a row the views show, and back.
  int ModelRow(const QModelIndex& shown) const;
  // Runs a model handler unless the change came from Refresh, then redraws.
  template <typename Handler>
  void Forward(Handler handler);
  void RefreshList();
  void RefreshViewMode();
  void SelectListRow(int row);

  OpenDialog& model_;
  bool refreshing_ = false;
  bool busy_ = false;

  QTabBar* tab_strip_;
  QFrame* tab_panel_;
  QFrame* connection_frame_;
  QFrame* file_frame_;

  QLabel* url_domain_label_;
  QComboBox* url_domain_combo_;
  QLabel* username_label_;
  QLineEdit* username_text_;
  QLabel* password_label_;
  QLineEdit* password_text_;
  QCheckBox* save_pwd_check_;
  QPushButton* login_button_;

  QLabel* look_in_label_;
  QComboBox* image_combo_;
  QLineEdit* connection_text_;
  ToolImage* reload_image_;
  ToolImage* up_one_level_image_;
  ToolImage* create_folder_image_;
  ToolImage* delete_image_;
  ToolImage* props_image_;
  QStackedWidget* list_view_;
  QListView* icon_view_;
  QTreeView* report_view_;
  QStandardItemModel* list_items_;
  FileOrder* file_order_;
  QLabel* status_label_;
  QLabel* connected_label_;
  QFrame* line_image_;
  QLabel* filename_label_;
  QLineEdit* filename_text_;
  QPushButton* open_button_;
  QPushButton* cancel_button_;
  QPushButton* help_button_;             // on the File page
  QPushButton* connection_help_button_;  // the same button on the Connection page

  QStyle* focus_style_;

  std::vector<std::pair<QWidget*, QSize>> design_sizes_;
  std::vector<ListItem> shown_items_;  // what list_items_ was built from
  int shown_view_ = -1;
  QWidget* shown_page_ = nullptr;
  int shown_active_request_ = 0;
};

}  // namespace norvane::qtview
