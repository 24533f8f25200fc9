// The four tool buttons above the file list: images that act as push buttons. A press shows the
// pressed picture, hovering the hover picture, and the action runs on a release over the image.
#include <optional>

#include "dialog/context.h"
#include "dialog/open_dialog.h"
#include "platform/user_interface.h"
#include "protocol/listing.h"
#include "protocol/request_builders.h"
#include "support/utilities.h"

namespace norvane {
namespace {

struct Pictures {
  int resting, hover, pressed;
};

Pictures PicturesOf(int button) {
  switch (button) {
    case kReloadButton:
      return {changes::kReload, changes::kReloadHover, changes::kReloadPressed};
    case kUpButton:
      return {changes::kUp, changes::kUpHover, changes::kUpPressed};
    case kDeleteButton:
      return {changes::kDelete, changes::kDeleteHover, changes::kDeletePressed};
    default:
      return {changes::kCreate, changes::kCreateHover, changes::kCreatePressed};
  }
}

}  // namespace

ImageControl& OpenDialog::ImageOf(int button) {
  switch (button) {
    case kReloadButton:
      return ReloadImage;
    case kUpButton:
      return UpOneLevelImage;
    case kDeleteButton:
      return DeleteImage;
    default:
      return CreateFolderImage;
  }
}

void OpenDialog::ToolMouseDown(int button) {
  ImageControl& image = ImageOf(button);
  if (!image.enabled) return;  // a disabled image receives no mouse events
  Handle([&] {
    image.picture = PicturesOf(button).pressed;
    PressedButton = button;
  });
}

void OpenDialog::ToolMouseMove(int button, const MouseEvent& e) {
  ImageControl& image = ImageOf(button);
  if (!image.enabled) return;
  Handle([&] {
    if (changesImageList.Covers(e.x, e.y)) {
      image.picture =
          PressedButton == button ? PicturesOf(button).pressed : PicturesOf(button).hover;
    } else {
      NormalizeImages();
    }
  });
}

void OpenDialog::ToolMouseUp(int button, const MouseEvent& e) {
  ImageControl& image = ImageOf(button);
  if (!image.enabled) return;
  Handle([&] {
    // Each action returns false when it ended early, leaving the picture as it is.
    bool finished = true;
    if (changesImageList.Covers(e.x, e.y)) {
      switch (button) {
        case kReloadButton:
          finished = ReloadAction();
          break;
        case kUpButton:
          finished = UpOneLevelAction();
          break;
        case kDeleteButton:
          finished = DeleteAction();
          break;
        default:
          finished = CreateFolderAction();
          break;
      }
    }
    if (button == kUpButton) {
      ShowUpOneLevelState();
    } else if (finished) {
      ImageOf(button).picture = PicturesOf(button).resting;
    }
    PressedButton = kNoButton;
  });
}

bool OpenDialog::ReloadAction() {
  RedrawFiles(ImageCombo.SelectedText());
  return true;
}

bool OpenDialog::UpOneLevelAction() {
  const int n = static_cast<int>(ImageCombo.items.size());
  if (n > 1) {
    // The folder we come from is selected in its parent, so the way back is one key away.
    const std::string left = ImageCombo.items.back();
    ImageCombo.items.pop_back();
    ImageCombo.selected_index = n - 2;
    if (RedrawFiles(ImageCombo.SelectedText())) SelectListed(left.substr(left.rfind('/') + 1));
  }
  return true;
}

void OpenDialog::ShowUpOneLevelState() {
  const bool at_root = ImageCombo.SelectedText() == "/";
  UpOneLevelImage.picture = at_root ? changes::kUpDisabled : changes::kUp;
  UpOneLevelImage.enabled = !at_root;
}

bool OpenDialog::DeleteAction() {
  // With nothing selected there is no name to confirm: nothing is asked or sent.
  if (ListView.selected_index < 0) return true;
  const std::string name = ListView.SelectedText();
  if (Ui().MessageBox("Delete " + QuotedName(name) + " from Tavrel server?",
                      kDestructiveQuestion) != MessageAnswer::kYes) {
    return true;
  }
  const std::string dir = ImageCombo.SelectedText();
  const DocTypeCode type = GetFileType(context_.transport.last_listing, name);
  {
    BusyPointer busy(Ui());  // around the request only: the listing shows its own
    const CallResult result =
        SendDelete(context_.transport.ServerConnector, Account(), {dir, name, type}, Watched());
    Told(result);
    if (result.Answer().empty()) return false;
  }
  RedrawFiles(ImageCombo.SelectedText());
  return true;
}

bool OpenDialog::CreateFolderAction() {
  std::string name;
  std::string typed;  // asked again, the box shows what the user typed last
  for (;;) {
    typed = Ui().InputBox("Folder Name: ", "Create Folder", typed).value_or("");
    name = CollapseRepeats(typed, " ");
    if (name.empty() || !IsInFileList(context_.transport.last_listing, name)) break;
    Ui().MessageBox("Folders already exists!", kExclamation);
  }
  if (name.empty()) return true;
  const std::string dir = ImageCombo.SelectedText();
  {
    BusyPointer busy(Ui());  // around the request only: the listing shows its own
    const CallResult result = SendCreateFolder(context_.transport.ServerConnector, Account(),
                                               {dir, name, doctype::kFolder}, Watched());
    Told(result);
    if (result.Answer().empty()) return false;
  }
  if (RedrawFiles(ImageCombo.SelectedText())) SelectListed(name);
  return true;
}

void OpenDialog::ReloadImage_MouseDown(const MouseEvent&) {
  ToolMouseDown(kReloadButton);
}
void OpenDialog::ReloadImage_MouseMove(const MouseEvent& e) {
  ToolMouseMove(kReloadButton, e);
}
void OpenDialog::ReloadImage_MouseUp(const MouseEvent& e) {
  ToolMouseUp(kReloadButton, e);
}
void OpenDialog::UpOneLevelImage_MouseDown(const MouseEvent&) {
  ToolMouseDown(kUpButton);
}
void OpenDialog::UpOneLevelImage_MouseMove(const MouseEvent& e) {
  ToolMouseMove(kUpButton, e);
}
void OpenDialog::UpOneLevelImage_MouseUp(const MouseEvent& e) {
  ToolMouseUp(kUpButton, e);
}
void OpenDialog::DeleteImage_MouseDown(const MouseEvent&) {
  ToolMouseDown(kDeleteButton);
}
void OpenDialog::DeleteImage_MouseMove(const MouseEvent& e) {
  ToolMouseMove(kDeleteButton, e);
}
void OpenDialog::DeleteImage_MouseUp(const MouseEvent& e) {
  ToolMouseUp(kDeleteButton, e);
}
void OpenDialog::CreateFolderImage_MouseDown(const MouseEvent&) {
  ToolMouseDown(kCreateButton);
}
void OpenDialog::CreateFolderImage_MouseMove(const MouseEvent& e) {
  ToolMouseMove(kCreateButton, e);
}
void OpenDialog::CreateFolderImage_MouseUp(const MouseEvent& e) {
  ToolMouseUp(kCreateButton, e);
}

}  // namespace norvane
