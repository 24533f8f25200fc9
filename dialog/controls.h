// Plain control objects of the dialog model: the state a view draws, nothing more.
#pragma once

#include <string>
#include <vector>

namespace norvane {

struct Control {
  bool Enabled = true;
  bool Visible = true;
  std::string ToolTipText;
};

struct Label : Control {
  std::string Caption;
};

struct TextBox : Control {
  std::string Text;
  bool Masked = false;  // every character shown as "*"
};

struct CheckBox : Control {
  std::string Caption;
  int Value = 0;  // 1 checked, 0 unchecked
};

struct CommandButton : Control {
  std::string Caption;
};

// Editable drop-down combo: an edit field plus a list.
struct ComboBox : Control {
  std::string Text;
  std::vector<std::string> Items;
  int ListIndex = -1;  // chosen list entry, -1 none
};

// Image combo holding the folder chain; SelectedIndex is 0-based, -1 none.
struct ImageComboBox : Control {
  std::vector<std::string> Items;
  int SelectedIndex = -1;
  // Text of the selected item, "" when none is selected.
  std::string SelectedText() const { return HasSelection() ? Items[SelectedIndex] : std::string(); }
  // True when an item is selected.
  bool HasSelection() const {
    return SelectedIndex >= 0 && SelectedIndex < static_cast<int>(Items.size());
  }
};

// A list of pictures addressed by a 1-based index; each picture is named by what it shows, so a
// view can draw or load a matching icon.
struct ImageList {
  int ImageWidth = 0, ImageHeight = 0;
  std::vector<std::string> Pictures;
  // Name of picture index (1-based); "" when the index names none.
  std::string PictureName(int index) const {
    return index >= 1 && index <= static_cast<int>(Pictures.size()) ? Pictures[index - 1]
                                                                    : std::string();
  }
  // True when (x, y), relative to an image showing a picture of this list, lies on the
  // picture; all four bounds inclusive.
  bool Covers(int x, int y) const {
    return x >= 0 && x <= ImageWidth && y >= 0 && y <= ImageHeight;
  }
};

// An image control showing picture Picture (1-based index into its image list; 0 none).
struct ImageControl : Control {
  int Picture = 0;
};

struct Frame : Control {};

struct ListItem {
  std::string Text;
  int Icon = 0;          // index into largeImageList (1-based)
  int SmallIcon = 0;     // index into smallImageList (1-based)
  int Type = 0;          // the listing's entry type (1 a folder), for views that group folders
  std::string TypeName;  // what the report view's Type column shows
};

struct ListViewControl : Control {
  std::vector<std::string> Columns;
  std::vector<ListItem> Items;
  int SelectedIndex = -1;  // 0-based, -1 none
  int View = 0;            // 0 large icons, 1 small icons, 2 list, 3 report
  int Arrange = 0;         // 2: automatic arrangement at the top
  int SortOrder = 0;       // 0 ascending
  bool Sorted = false;     // the list keeps the server's order
  bool LabelEdit = false;  // no in-place renaming
  // Text of the selected item, "" when none is selected.
  std::string SelectedText() const {
    return SelectedIndex >= 0 && SelectedIndex < static_cast<int>(Items.size())
               ? Items[SelectedIndex].Text
               : std::string();
  }
};

struct Tab {
  std::string Caption;
  std::string ToolTipText;
};

struct TabStripControl : Control {
  std::vector<Tab> Tabs;
  int SelectedTab = 0;  // 1-based, 0 none
};

struct MenuItemControl {
  std::string Caption;
  bool Checked = false;
  bool Visible = true;
};

}  // namespace norvane
