#include "dialog/open_dialog.h"

#include "platform/user_interface.h"

namespace norvane {

OpenDialog::OpenDialog() {
  ImageCombo.Items = {"/"};
  ImageCombo.SelectedIndex = 0;
  OpenButton.Caption = "Open";
  UrlDomainCombo.Text = "Tavrel server name";
  PasswordText.Masked = true;
  SavePwdCheck.Caption = "Save Password";
  FilenameText.Text = "Text1";
}

OpenDialog::~OpenDialog() = default;

bool OpenDialog::SetMouseCursor(int status) {
  switch (status) {
    case 0: UI().SetBusyPointer(false); return true;
    case 1: UI().SetBusyPointer(true); return true;
    case 2: UI().ShowCursor(-1); return true;
    case 3: UI().ShowCursor(+1); return true;
    default: return false;
  }
}

void OpenDialog::Unload() {
  if (!loaded_) return;
  loaded_ = false;
  UI().DialogClosed(*this);
}

void OpenDialog::ClearFolderChain() {
  ImageCombo.Items.clear();
  ImageCombo.SelectedIndex = -1;
}

}  // namespace norvane
