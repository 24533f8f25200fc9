// Plain control objects of the dialog model: the state a view draws, nothing more.
#pragma once

#include <string>
#include <vector>

namespace norvane {

struct Control {
  bool enabled = true;
  bool visible = true;
  std::string tool_tip_text;
};

struct Label : Control {
  std::string caption;
};

struct TextBox : Control {
  std::string text;
  bool masked = false;  // every character shown as "*"
};

struct CheckBox : Control {
  std::string caption;
  int value = 0;  // 1 checked, 0 unchecked
};

struct CommandButton : Control {
  std::string caption;
};

// Editable drop-down combo: an edit field plus a list.
struct ComboBox : Control {
  std::string text;
  std::vector<std::string> items;
  int list_index = -1;  // chosen list entry, -1 none
};

// Image combo holding the folder chain; selected_index is 0-based, -1 none.
struct ImageComboBox : Control {
  std::vector<std::string> items;
  int selected_index = -1;
  // Text of the selected item, "" when none is selected.
  std::string SelectedText() const {
    return HasSelection() ? items[selected_index] : std::string();
  }
  // True when an item is selected.
  bool HasSelection() const {
    return selected_index >= 0 && selected_index < static_cast<int>(items.size());
  }
};

// A list of pictures addressed by a 1-based index; each picture is named by what it shows, so a
// view can draw or load a matching icon.
struct ImageList {
  int image_width = 0, image_height = 0;
  std::vector<std::string> pictures;
  // Name of picture index (1-based); "" when the index names none.
  std::string PictureName(int index) const {
    return index >= 1 && index <= static_cast<int>(pictures.size()) ? pictures[index - 1]
                                                                    : std::string();
  }
  // True when (x, y), relative to an image showing a picture of this list, lies on the
  // picture; all four bounds inclusive.
  bool Covers(int x, int y) const {
    return x >= 0 && x <= image_width && y >= 0 && y <= image_height;
  }
};

// An image control showing picture Picture (1-based index into its image list; 0 none).
struct ImageControl : Control {
  int picture = 0;
};

// A mouse event on an image: button 1 left, 2 right, 4 middle (for moves the buttons held);
// shift 1 Shift, 2 Ctrl, 4 Alt; x, y in pixels relative to the image.
struct MouseEvent {
  int button = 0;
  int shift = 0;
  int x = 0;
  int y = 0;
};

struct Frame : Control {};

struct ListItem {
  std::string text;
  int icon = 0;           // index into largeImageList (1-based)
  int small_icon = 0;     // index into smallImageList (1-based)
  int type = 0;           // the listing's entry type (1 a folder), for views that group folders
  std::string type_name;  // what the report view's Type column shows
};

struct ListViewControl : Control {
  std::vector<std::string> columns;
  std::vector<ListItem> items;
  int selected_index = -1;  // 0-based, -1 none
  int view = 0;             // 0 large icons, 1 small icons, 2 list, 3 report
  int arrange = 0;          // 2: automatic arrangement at the top
  int sort_order = 0;       // 0 ascending
  bool sorted = false;      // the list keeps the server's order
  bool label_edit = false;  // no in-place renaming
  // Text of the selected item, "" when none is selected.
  std::string SelectedText() const {
    return selected_index >= 0 && selected_index < static_cast<int>(items.size())
               ? items[selected_index].text
               : std::string();
  }
};

struct Tab {
  std::string caption;
  std::string tool_tip_text;
};

struct TabStripControl : Control {
  std::vector<Tab> tabs;
  int selected_tab = 0;  // 1-based, 0 none
};

struct MenuItemControl {
  std::string caption;
  bool checked = false;
  bool visible = true;
};

}  // namespace norvane
