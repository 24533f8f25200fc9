// The File page's list: listing a folder, the folder chain, the view modes, the resting images.
#include <vector>

#include "dialog/context.h"
#include "dialog/dialog_ui.h"
#include "dialog/open_dialog.h"
#include "platform/user_interface.h"
#include "protocol/request_builders.h"

namespace norvane {
namespace {

// Picture of an entry type in largeImageList and smallImageList.
int IconOf(DocTypeCode type) {
  switch (type) {
    case doctype::kFolder:
      return 2;
    case doctype::kWord:
      return 1;
    case doctype::kSpreadsheet:
      return 5;
    case doctype::kPresentation:
      return 6;
    case doctype::kPdf:
      return 8;
    default:
      return 7;
  }
}

// What the report view's Type column says of an entry type.
std::string TypeName(DocTypeCode type) {
  switch (type) {
    case doctype::kFolder:
      return "Folder";
    case doctype::kWord:
      return "Word-processor document";
    case doctype::kSpreadsheet:
      return "Spreadsheet workbook";
    case doctype::kPresentation:
      return "Presentation";
    case doctype::kPdf:
      return "PDF document";
    default:
      return "Type " + std::to_string(type);
  }
}

// What the list leaves out: entries of the types the dialog was not asked for.
std::string HiddenEntriesText(std::size_t hidden) {
  if (hidden == 0) return "";
  if (hidden == 1) return "1 entry of another type is hidden in this folder.";
  return std::to_string(hidden) + " entries of other types are hidden in this folder.";
}

}  // namespace

bool OpenDialog::RedrawFiles(const std::string& dir) {
  BusyPointer busy(Ui());
  const DocTypeCode shown = context_.session.CurDocType;
  const CallResult result = SendGetFiles(context_.transport.ServerConnector, Account(), dir, shown,
                                         context_.transport.last_listing, Watched());
  Told(result);
  // A listing that could not be read is no refusal: the caller may still try the root.
  listing_told_ = !result.Answered() && result.kind != CallResult::Kind::kStepFailed;
  const std::string& answer = result.Answer();
  ListView.items.clear();
  ListView.selected_index = -1;
  FilenameText.text = "";
  status_label.caption = "";
  const Listing& s = context_.transport.last_listing;
  if (s.FileNames.empty() || answer.empty()) return false;
  std::size_t hidden = 0;
  for (std::size_t i = 0; i < s.FileNames.size(); ++i) {
    const DocTypeCode type = s.FileTypes[i];
    if (type == doctype::kFolder || shown == doctype::kNone || type == shown) {
      ListView.items.push_back({s.FileNames[i], IconOf(type), IconOf(type), type, TypeName(type)});
    } else {
      ++hidden;
    }
  }
  status_label.caption = HiddenEntriesText(hidden);
  // No item is chosen until the user picks one: an item shown selected is always the name in
  // FilenameText, and Delete never acts on a name the user did not pick.
  if (ListView.items.empty()) {
    DeleteImage.picture = changes::kDeleteDisabled;
    DeleteImage.enabled = false;
  } else {
    DeleteImage.picture = changes::kDelete;
    DeleteImage.enabled = true;
  }
  FilenameText.text = "";
  return true;
}

void OpenDialog::NormalizeImages() {
  ReloadImage.picture = changes::kReload;
  if (!ImageCombo.HasSelection()) {
    UpOneLevelImage.picture = changes::kUpDisabled;
    UpOneLevelImage.enabled = false;
    CreateFolderImage.picture = changes::kCreateDisabled;
    CreateFolderImage.enabled = false;
  } else if (ImageCombo.SelectedText() == "/") {
    UpOneLevelImage.picture = changes::kUpDisabled;
    UpOneLevelImage.enabled = false;
  } else {
    UpOneLevelImage.picture = changes::kUp;
    UpOneLevelImage.enabled = true;
  }
  const bool listing_held = !context_.transport.last_listing.FileNames.empty();
  DeleteImage.picture = listing_held ? changes::kDelete : changes::kDeleteDisabled;
  DeleteImage.enabled = listing_held;
  if (ImageCombo.HasSelection()) {
    CreateFolderImage.picture = changes::kCreate;
    CreateFolderImage.enabled = true;
  }
  PropsImage.picture = 1;
}

void OpenDialog::ListView_ItemClick(int index) {
  Handle([&] {
    if (index < 0 || index >= static_cast<int>(ListView.items.size())) return;
    ListView.selected_index = index;
    FilenameText.text = ListView.items[index].text;
  });
}

void OpenDialog::SelectListed(const std::string& name) {
  for (std::size_t i = 0; i < ListView.items.size(); ++i) {
    if (ListView.items[i].text != name) continue;
    ListView.selected_index = static_cast<int>(i);
    FilenameText.text = name;
    return;
  }
}

void OpenDialog::ListView_DblClick() {
  OpenButton_Click();
}

void OpenDialog::ListView_MouseMove() {
  Handle([&] { NormalizeImages(); });
}

void OpenDialog::OpenFileFrame_MouseMove() {
  Handle([&] { NormalizeImages(); });
}

void OpenDialog::ImageCombo_Click() {
  Handle([&] {
    if (!ImageCombo.HasSelection()) return;
    const int n = static_cast<int>(ImageCombo.items.size());
    const int k = ImageCombo.selected_index + 1;
    if (k != n) {
      ImageCombo.items.resize(k);
      RedrawFiles(ImageCombo.SelectedText());
    }
    // The root has no parent: Up one level shows so at once, not on the next pointer move.
    ShowUpOneLevelState();
  });
}

void OpenDialog::SetViewMode(MenuItemControl& item, int view) {
  for (MenuItemControl* m : {&menuIcons, &menuSmallIcons, &menuList, &menuReport}) {
    m->checked = m == &item;
  }
  ListView.view = view;
  PropsImage.picture = 1;
}

void OpenDialog::menuIcons_Click() {
  Handle([&] { SetViewMode(menuIcons, 0); });
}
void OpenDialog::menuSmallIcons_Click() {
  Handle([&] { SetViewMode(menuSmallIcons, 1); });
}
void OpenDialog::menuList_Click() {
  Handle([&] { SetViewMode(menuList, 2); });
}
void OpenDialog::menuReport_Click() {
  Handle([&] { SetViewMode(menuReport, 3); });
}

void OpenDialog::PropsImage_MouseDown(const MouseEvent& e) {
  Handle([&] {
    PropsImage.picture = 3;
    if (e.button != 1) return;
    menuPopup.visible = true;
    const std::vector<MenuItem> items = {{menuIcons.caption, menuIcons.checked},
                                         {menuSmallIcons.caption, menuSmallIcons.checked},
                                         {menuList.caption, menuList.checked},
                                         {menuReport.caption, menuReport.checked}};
    DialogUI* windows = DialogWindows();
    const std::optional<int> chosen =
        windows ? windows->PopupMenuBelow(PropsImage, items) : std::nullopt;
    // The popup is modal: the chosen view runs before the menu is hidden again.
    switch (chosen.value_or(-1)) {
      case 0:
        menuIcons_Click();
        break;
      case 1:
        menuSmallIcons_Click();
        break;
      case 2:
        menuList_Click();
        break;
      case 3:
        menuReport_Click();
        break;
      default:
        break;
    }
    menuPopup.visible = false;
  });
}

void OpenDialog::PropsImage_MouseMove(const MouseEvent&) {
  Handle([&] {
    NormalizeImages();
    PropsImage.picture = 2;
  });
}

}  // namespace norvane
