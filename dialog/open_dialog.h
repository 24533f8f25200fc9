// The open/save dialog as a toolkit-free model: controls under their own names, and handlers
// that follow the dialog's rules. A view draws the controls and forwards events.
#pragma once

#include <string>

#include "automation/shared_state.h"
#include "dialog/controls.h"

namespace norvane {

class OpenDialog : public ConnectionSource {
 public:
  OpenDialog();  // runs start-up
  ~OpenDialog() override;

  // ---- controls (others are added by the dialog model) ----
  std::string Caption;  // window caption
  ComboBox UrlDomainCombo;
  TextBox UsernameText;
  TextBox PasswordText;
  CheckBox SavePwdCheck;
  TextBox FilenameText;
  CommandButton OpenButton;
  ImageComboBox ImageCombo;

  // Work folders, each ending in "/".
  std::string WORDWORKDIR, XLWORKDIR, PPTWORKDIR;

  // 1 busy pointer, 0 default, 2 hide cursor, 3 show cursor; false for any other status.
  bool SetMouseCursor(int status);
  // Closes the dialog: runs shutdown (writes the history) and tells the view. Safe to call once.
  void Unload();
  bool IsLoaded() const { return loaded_; }

  // ConnectionSource
  std::string DomainText() const override { return UrlDomainCombo.Text; }
  void ClearFolderChain() override;

 private:
  bool loaded_ = true;
};

}  // namespace norvane
