/*
 * Shows an AboutBox model as a non-modal dialog and reports its dismissal back to the model. The
 * constructor builds the labels and the OK button once, then Refresh copies the model's texts into
 * them and shows or hides the window as the model's visible flag says. OK, Escape and the close
 * box all call the model's Aboutok. OK and Escape then redraw from the model; closing accepts the
 * event itself.
 */
#include "qtview/about_view.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialog/about_box.h"
#include "qtview/picture_book.h"

namespace norvane::qtview {
namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

AboutView::AboutView(AboutBox& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("About"));
  setModal(false);

  logo_ = new QLabel(this);
  logo_->setObjectName(QStringLiteral("Logo"));
  logo_->setAccessibleName(tr("Norvane logo"));
  logo_->setFixedSize(64, 64);
  product_ = new QLabel(this);
  product_->setObjectName(QStringLiteral("ProductName"));
  QFont big = product_->font();
  // A 9-point font becomes 14.4 points.
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  product_->setFont(big);
  version_ = new QLabel(this);
  version_->setObjectName(QStringLiteral("Version"));
  notice1_ = new QLabel(this);
  notice1_->setObjectName(QStringLiteral("Notice1"));
  notice2_ = new QLabel(this);
  notice2_->setObjectName(QStringLiteral("Notice2"));
  for (QLabel* notice : {notice1_, notice2_}) {
    notice->setWordWrap(true);
    notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }

  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName(QStringLiteral("Aboutok"));
  ok->setDefault(true);
  ok->setAccessibleName(tr("OK"));
  connect(ok, &QPushButton::clicked, this, &AboutView::PressOk);

  auto* texts = new QVBoxLayout;
  texts->addWidget(product_);
  texts->addWidget(version_);
  texts->addSpacing(8);
  texts->addWidget(notice1_);
  texts->addWidget(notice2_);
  texts->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(logo_, 0, Qt::AlignTop);
  top->addSpacing(12);
  top->addLayout(texts, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(buttons);
  setMinimumWidth(380);
  // Fills the widgets before the first show, so the dialog never appears empty.
  Refresh();
}

void AboutView::Refresh() {
  logo_->setPixmap(DrawPicture("logo", logo_->size(), devicePixelRatioF()));
  setWindowTitle(Q(model_.caption));
  product_->setText(Q(model_.product_name));
  version_->setText(tr("Version %1").arg(Q(model_.version)));
  notice1_->setText(Q(model_.notice1));
  // An empty notice is hidden, so it leaves no blank line in the text column.
  notice1_->setVisible(!model_.notice1.empty());
  notice2_->setText(Q(model_.notice2));
  notice2_->setVisible(!model_.notice2.empty());
  // Only a change calls setVisible, so repeated refreshes do not show or hide the window again.
  if (model_.visible != isVisible()) setVisible(model_.visible);
}

void AboutView::PressOk() {
  model_.Aboutok();
  Refresh();
}

void AboutView::reject() {
  PressOk();
}  // Escape

void AboutView::closeEvent(QCloseEvent* event) {
  event->accept();
  // Unlike OK, there is no Refresh here, because the window is already closing.
  model_.Aboutok();
}

}  // namespace norvane::qtview
