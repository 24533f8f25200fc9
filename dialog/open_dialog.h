// The open/save dialog as a toolkit-free model: controls under their own names, and handlers
// that follow the dialog's rules. A view draws the controls and forwards events; every handler
// reports failures in a message box, never throws, and ends with UI().ModelChanged().
#pragma once

#include <functional>
#include <string>

#include "automation/shared_state.h"
#include "dialog/controls.h"

namespace norvane {

// The per-type open and save routines the open/save command dispatches to. Defaults to the
// real document routines; tests put recorders in their place.
struct DocumentRoutines {
  std::function<void()> SaveWordFile, OpenWordFile;
  std::function<void()> SaveExcelFile, OpenExcelFile;
  std::function<void()> SavePPTFile, OpenPPTFile;
  std::function<void()> SaveAcrobatFile, OpenAcrobatFile;
  // The routines of documents/routines.h.
  static DocumentRoutines Real();
};

// Pictures of changesImageList by index, and the PressedButton values of the tool buttons.
namespace changes {
inline constexpr int kReload = 1, kReloadHover = 2, kReloadPressed = 3;
inline constexpr int kUp = 5, kUpHover = 6, kUpPressed = 7, kUpDisabled = 8;
inline constexpr int kDelete = 9, kDeleteHover = 10, kDeletePressed = 11, kDeleteDisabled = 12;
inline constexpr int kCreate = 13, kCreateHover = 14, kCreatePressed = 15, kCreateDisabled = 16;
}  // namespace changes
enum PressedButtonValue : int {
  kNoButton = 0,
  kReloadButton = 1,
  kUpButton = 2,
  kDeleteButton = 3,
  kCreateButton = 4
};

// The text the domain box shows until the user types a server.
inline constexpr char kDomainDesignText[] = "Tavrel server name";

class OpenDialog : public ConnectionSource {
 public:
  // Builds the controls with their design values, registers as Shared().Connection and runs
  // start-up (which may list the root folder with the last connection of the history).
  OpenDialog();
  ~OpenDialog() override;
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;

  // ---- the form --------------------------------------------------------------------------
  std::string Caption;  // window caption
  Rgb BackColor{236, 234, 217};
  int Width = 520, Height = 392;
  std::string FontName = "MS Sans Serif";

  TabStripControl TabStrip;
  Frame ConnectionFrame;
  Frame OpenFileFrame;  // children's Left/Top are relative to the frame
  ImageList smallImageList, largeImageList, propsImageList, changesImageList;
  ImageControl reloadImage2;  // a second refresh picture; nothing refers to it

  // ---- Connection page -------------------------------------------------------------------
  Label UrlDomainLabel;
  ComboBox UrlDomainCombo;
  Label UsernameLabel;
  TextBox UsernameText;
  Label PasswordLabel;
  TextBox PasswordText;
  CheckBox SavePwdCheck;
  CommandButton LogInButton;

  // ---- File page -------------------------------------------------------------------------
  Label LookInLabel;
  ImageComboBox ImageCombo;
  TextBox ConnectionText;
  ImageControl UpOneLevelImage, CreateFolderImage, DeleteImage, ReloadImage;
  ImageControl PropsImage;
  ListViewControl ListView;
  Label StatusLabel;  // under the list: what the list does not show, how the last step ended
  ImageControl LineImage;
  Label FilenameLabel;
  TextBox FilenameText;
  CommandButton OpenButton;
  CommandButton Cancel;

  // ---- menus -----------------------------------------------------------------------------
  MenuItemControl menuOpen, menuExit;
  MenuItemControl menuPopup, menuIcons, menuSmallIcons, menuList, menuReport;
  MenuItemControl menuData;

  // The control that should take the keyboard when the window next draws; the view moves the
  // focus there once for each change. nullptr: the view's own choice.
  const Control* ActiveControl = nullptr;

  // Which tool button is held down (PressedButtonValue).
  int PressedButton = kNoButton;

  // Work folders, each ending in "/".
  std::string WORDWORKDIR, XLWORKDIR, PPTWORKDIR;

  // Where the open/save command dispatches to.
  DocumentRoutines Routines = DocumentRoutines::Real();

  // ---- life cycle (Form_Load runs from the constructor) -------------------------------
  // Closes the dialog: runs shutdown (writes the history), unregisters the connection source
  // and tells the view. Later calls do nothing.
  void Unload();
  bool IsLoaded() const { return loaded_; }
  // The window is up: runs the start-up work the interface deferred (see
  // UserInterface::DefersStartup); later calls do nothing.
  void Form_Activate();
  void Cancel_Click();
  // Selects tab index (1 File, 2 Connection) and runs the tab selection handler.
  void SelectTab(int index);
  // The tab selection handler; reads TabStrip.SelectedTab.
  void TabStrip_Click();
  // cond true: File page, tab strip enabled; false: nothing changes.
  void RedrawTabStrip(bool cond);
  // 1 busy pointer, 0 default, 2 hide cursor, 3 show cursor; false for any other status.
  bool SetMouseCursor(int Status);
  // Opens InstallPath + "/docs/running.html" with the desktop; the result is not examined.
  void Help();

  // ---- login (Connection page) -----------------------------------------------------------
  void LogInButton_Click();
  // The user chose list entry UrlDomainCombo.ListIndex.
  void UrlDomainCombo_Click();
  void UrlDomainCombo_LostFocus();

  // ---- file list -------------------------------------------------------------------------
  // Lists dir and rebuilds ListView; true when a listing with entries came back.
  bool RedrawFiles(const std::string& dir);
  // Puts the tool buttons back to their resting or disabled pictures.
  void NormalizeImages();
  // Item index (0-based) was clicked: FilenameText gets its text.
  void ListView_ItemClick(int index);
  void ListView_DblClick();
  void ListView_MouseMove();
  void OpenFileFrame_MouseMove();
  // The user chose ImageCombo.SelectedIndex: jumps back to that folder of the chain.
  void ImageCombo_Click();
  void menuIcons_Click();
  void menuSmallIcons_Click();
  void menuList_Click();
  void menuReport_Click();
  // Button 1 is the left button; X, Y relative to the image.
  void PropsImage_MouseDown(int Button, int Shift, int X, int Y);
  void PropsImage_MouseMove(int Button, int Shift, int X, int Y);

  // ---- tool buttons ----------------------------------------------------------------------
  void ReloadImage_MouseDown(int Button, int Shift, int X, int Y);
  void ReloadImage_MouseMove(int Button, int Shift, int X, int Y);
  void ReloadImage_MouseUp(int Button, int Shift, int X, int Y);
  void UpOneLevelImage_MouseDown(int Button, int Shift, int X, int Y);
  void UpOneLevelImage_MouseMove(int Button, int Shift, int X, int Y);
  void UpOneLevelImage_MouseUp(int Button, int Shift, int X, int Y);
  void DeleteImage_MouseDown(int Button, int Shift, int X, int Y);
  void DeleteImage_MouseMove(int Button, int Shift, int X, int Y);
  void DeleteImage_MouseUp(int Button, int Shift, int X, int Y);
  void CreateFolderImage_MouseDown(int Button, int Shift, int X, int Y);
  void CreateFolderImage_MouseMove(int Button, int Shift, int X, int Y);
  void CreateFolderImage_MouseUp(int Button, int Shift, int X, int Y);

  // ---- open/save command -----------------------------------------------------------------
  void OpenButton_Click();
  // Save routine chosen by CurDocType.
  void SaveToXMLFile();
  // Open routine chosen by the numeric value of CurFileType.
  void OpenXMLFile();

  // ---- ConnectionSource ------------------------------------------------------------------
  std::string DomainText() const override { return UrlDomainCombo.Text; }
  void ClearFolderChain() override;

 private:
  void Form_Load();
  void Form_Unload();
  void LayOut();
  void RestoreLastConnection();
  void ResetFolderChain();
  void SetViewMode(MenuItemControl& item, int view);
  ImageControl& ImageOf(int button);
  void ToolMouseDown(int button);
  void ToolMouseMove(int button, int X, int Y);
  void ToolMouseUp(int button, int X, int Y);
  bool ReloadAction();
  bool UpOneLevelAction();
  bool DeleteAction();
  bool CreateFolderAction();
  void ShowUpOneLevelState();
  // Runs body; a failure becomes a message box; then tells the view.
  void Handle(const std::function<void()>& body);

  bool loaded_ = true;
  bool restore_pending_ = false;
  SharedState* owner_;  // the shared state this dialog registered with
};

// The shared dialog instance: Shared().Dialog, created (and started up) on first use.
OpenDialog& LoadDialog();

}  // namespace norvane
