// The open/save dialog as a toolkit-free model: controls under their own names, and handlers
// that follow the dialog's rules. A view draws the controls and forwards events; every handler
// reports failures in a message box, never throws, and ends with UI().ModelChanged(). The
// dialog reads and writes the current document of Session(); its server calls go to the domain
// in UrlDomainCombo with the credentials of the Connection page, and it alone turns their
// results into messages (Told).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dialog/controls.h"
#include "documents/routines.h"
#include "protocol/call_result.h"
#include "protocol/request_builders.h"
#include "support/history.h"

namespace norvane {

struct Context;

// The per-type open and save routines the open/save command dispatches to. Defaults to the
// real document routines; tests put recorders in their place. A routine returns true when the
// dialog is to close.
struct DocumentRoutines {
  using Routine = std::function<bool(const ExchangeContext&)>;
  Routine SaveWordFile, OpenWordFile;
  Routine SaveExcelFile, OpenExcelFile;
  Routine SavePPTFile, OpenPPTFile;
  Routine SaveAcrobatFile, OpenAcrobatFile;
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
// What SetMouseCursor's status codes ask for.
enum class PointerStatus : int { kDefault = 0, kBusy = 1, kHideCursor = 2, kShowCursor = 3 };

// What the dialog is shown for, from the caption of its OpenButton ("Open" or "Save").
enum class DialogMode { kOpen, kSave, kNeither };

enum PressedButtonValue : int {
  kNoButton = 0,
  kReloadButton = 1,
  kUpButton = 2,
  kDeleteButton = 3,
  kCreateButton = 4
};

// How a showing of the dialog ended, for callers that report it (an exit status).
enum class DialogOutcome {
  kNone,       // no choice was made yet (the dialog is up, or closed by its window)
  kDone,       // a document was opened or saved
  kFailed,     // the last exchange ended with a failure told to the user
  kCancelled,  // the user pressed Cancel or Escape
};

// The text the domain box shows until the user types a server.
inline constexpr char kDomainDesignText[] = "Tavrel server name";

class OpenDialog {
 public:
  // Builds the controls with their design values and runs start-up (which may list the root
  // folder with the last connection of the history). The dialog works in context: its user
  // interface, session, listing and history (context outlives the dialog).
  explicit OpenDialog(Context& context);
  ~OpenDialog();
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;

  // ---- the form --------------------------------------------------------------------------
  std::string caption;  // window caption

  TabStripControl TabStrip;
  Frame ConnectionFrame;
  Frame OpenFileFrame;
  ImageList smallImageList, largeImageList, propsImageList, changesImageList;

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
  Label status_label;  // under the list: what the list does not show, how the last step ended
  ImageControl LineImage;
  Label FilenameLabel;
  TextBox FilenameText;
  CommandButton OpenButton;
  CommandButton Cancel;
  CommandButton help_button;  // on each page, at the same place

  // ---- menus -----------------------------------------------------------------------------
  MenuItemControl menuPopup, menuIcons, menuSmallIcons, menuList, menuReport;

  // The control that should take the keyboard when the window next draws, its text selected;
  // the view moves the focus there once for each change of active_request. nullptr: the view's
  // own choice.
  const Control* active_control = nullptr;
  int active_request = 0;
  // Asks the view to put the keyboard in control (see active_control).
  void Activate(const Control& control);

  // How this showing ended so far.
  DialogOutcome outcome = DialogOutcome::kNone;

  // Which tool button is held down (PressedButtonValue).
  int PressedButton = kNoButton;

  // Work folders, each ending in "/".
  std::string WORDWORKDIR, XLWORKDIR, PPTWORKDIR;

  // Where the open/save command dispatches to.
  DocumentRoutines routines = DocumentRoutines::Real();
  // Runs after a login of the Login button that listed the root; true closes the dialog (a
  // caller that wanted credentials only). Empty: the dialog goes on to its File page.
  std::function<bool()> logged_in;

  // ---- life cycle (Form_Load runs from the constructor) -------------------------------
  // Closes the dialog: runs shutdown (writes the history), unregisters the connection source
  // and tells the view. Later calls do nothing.
  void Unload();
  bool IsLoaded() const { return loaded_; }
  // The window is up: runs the start-up work the interface deferred (see
  // DialogUI::DefersStartup); later calls do nothing.
  void Form_Activate();
  void Cancel_Click();
  // Selects tab index (1 File, 2 Connection) and runs the tab selection handler.
  void SelectTab(int index);
  // The tab selection handler; reads TabStrip.selected_tab.
  void TabStrip_Click();
  // cond true: File page, tab strip enabled; false: nothing changes.
  void RedrawTabStrip(bool cond);
  // 1 busy pointer, 0 default, 2 hide cursor, 3 show cursor; false for any other status.
  bool SetMouseCursor(int status);
  void SetMouseCursor(PointerStatus status);
  // Open or Save, from OpenButton.caption.
  DialogMode Mode() const;
  // Opens InstallPath + "/docs/running.html" with the desktop (for the built-in per-user folder
  // without that file: the installed program's own); when no program can show it, a message
  // box says where the page is.
  void Help();
  void HelpButton_Click();
  // The folder listed after a login or restore ("/" unless the caller sets another, e.g. the
  // folder a document came from); one the server does not list gives the root instead.
  std::string start_folder = "/";

  // ---- login (Connection page) -----------------------------------------------------------
  void LogInButton_Click();
  // The user chose list entry UrlDomainCombo.list_index.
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
  // The user chose ImageCombo.selected_index: jumps back to that folder of the chain.
  void ImageCombo_Click();
  void menuIcons_Click();
  void menuSmallIcons_Click();
  void menuList_Click();
  void menuReport_Click();
  void PropsImage_MouseDown(const MouseEvent& e);
  void PropsImage_MouseMove(const MouseEvent& e);

  // ---- tool buttons ----------------------------------------------------------------------
  void ReloadImage_MouseDown(const MouseEvent& e);
  void ReloadImage_MouseMove(const MouseEvent& e);
  void ReloadImage_MouseUp(const MouseEvent& e);
  void UpOneLevelImage_MouseDown(const MouseEvent& e);
  void UpOneLevelImage_MouseMove(const MouseEvent& e);
  void UpOneLevelImage_MouseUp(const MouseEvent& e);
  void DeleteImage_MouseDown(const MouseEvent& e);
  void DeleteImage_MouseMove(const MouseEvent& e);
  void DeleteImage_MouseUp(const MouseEvent& e);
  void CreateFolderImage_MouseDown(const MouseEvent& e);
  void CreateFolderImage_MouseMove(const MouseEvent& e);
  void CreateFolderImage_MouseUp(const MouseEvent& e);

  // ---- open/save command -----------------------------------------------------------------
  void OpenButton_Click();
  // Save routine chosen by CurDocType.
  void SaveToXMLFile();
  // Open routine chosen by the numeric value of CurFileType.
  void OpenXMLFile();
  // Runs routine on the current document with the dialog's credentials and workFolder; closes
  // the dialog when it returns true. An empty routine does nothing.
  void RunRoutine(const DocumentRoutines::Routine& routine, const std::string& work_folder);

  // ---- server calls ----------------------------------------------------------------------
  // The server and credentials of the dialog's calls: UrlDomainCombo, UsernameText, PasswordText.
  ServerAccount Account() const;
  // Options of the dialog's calls: their progress goes to the context's user interface.
  CallOptions Watched() const;
  // Shows how a call ended without an answer (see TellCallResult), on ui (UI() when null); a
  // failed step of the call's own also empties the folder chain. True when a box was shown.
  bool Told(const CallResult& result, UserInterface* ui = nullptr);
  // Empties ImageCombo (the failure path of a call's own step).
  void ClearFolderChain();
  // Shows on the context's user interface what the history noted (see TellHistoryTrouble).
  void TellTrouble();

 private:
  void Form_Load();
  void Form_Unload();
  void LayOut();
  void RestoreLastConnection();
  void ResetFolderChain();
  // Lists start_folder with its chain (the root when that fails); true when a listing came.
  bool ListStartFolder();
  // Selects the listed entry named name, as a click on it does; nothing when it is not shown.
  void SelectListed(const std::string& name);
  void SetViewMode(MenuItemControl& item, int view);
  ImageControl& ImageOf(int button);
  void ToolMouseDown(int button);
  void ToolMouseMove(int button, const MouseEvent& e);
  void ToolMouseUp(int button, const MouseEvent& e);
  bool ReloadAction();
  bool UpOneLevelAction();
  bool DeleteAction();
  bool CreateFolderAction();
  void ShowUpOneLevelState();
  // Runs body; a failure becomes a message box; then tells the view.
  void Handle(const std::function<void()>& body);

  // The context's user interface (UI() of dialog/context.h).
  UserInterface& Ui() const;

  Context& context_;
  bool loaded_ = true;
  bool restore_pending_ = false;
  // Whether the user already knows why the last listing gave nothing: it was refused or could
  // not be read (a message), or the user cancelled it.
  bool listing_told_ = false;
};

// name with its type's usual extension (".rtf", ".xml", ".ppt") added when it has none (a dot
// followed by one to five letters or digits); other types, names with one and names of dots
// alone are unchanged.
std::string WithUsualExtension(const std::string& name, DocTypeCode type);

// What the dialogs of one context share: the dialog instance, the connection history and
// what went wrong with it.
struct DialogState {
  DialogState();
  ~DialogState();
  DialogState& operator=(DialogState&&) noexcept;
  std::unique_ptr<OpenDialog> dialog;                 // created on first use; destroyed on close
  DialogOutcome last_outcome = DialogOutcome::kNone;  // how the last dialog closed
  ConnectionUtils::History history;  // read and written by each dialog's start and close
  // What the history and the install folders have to tell, each trouble once.
  ConnectionUtils::HistoryTrouble trouble;
};
// The dialog state of the context in use (dialog/context.h).
DialogState& Dialogs();

// The shared dialog instance: Dialogs().dialog, created (and started up) on first use.
OpenDialog& LoadDialog();

}  // namespace norvane
