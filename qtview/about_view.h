// The About box on screen: logo, product name, version, two notices and the OK button
// (Aboutok), drawn from an AboutBox model.
#pragma once

#include <QDialog>

class QLabel;

namespace norvane {
class AboutBox;
}

namespace norvane::qtview {

class AboutView : public QDialog {
  Q_OBJECT

 public:
  // model must outlive the view.
  explicit AboutView(AboutBox& model, QWidget* parent = nullptr);

  // Draws the model: texts, and shown or hidden as its Visible says.
  void Refresh();
  AboutBox& Model() { return model_; }

 protected:
  // The close box hides the box as OK does; the instance stays.
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void PressOk();

  AboutBox& model_;
  QLabel* logo_;
  QLabel* product_;
  QLabel* version_;
  QLabel* notice1_;
  QLabel* notice2_;
};

}  // namespace norvane::qtview
