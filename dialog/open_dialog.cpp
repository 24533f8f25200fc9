// The dialog's construction, start-up, shutdown, pages, pointer and help.
#include "dialog/open_dialog.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "dialog/call_messages.h"
#include "dialog/connection_page.h"
#include "dialog/context.h"
#include "dialog/dialog_ui.h"
#include "dialog/start_place.h"
#include "platform/install_layout.h"
#include "platform/settings_file.h"
#include "platform/user_interface.h"
#include "support/history.h"
#include "support/history_storage.h"
#include "support/utilities.h"

namespace norvane {
namespace {

// InstallPath of an add-in's key + "/work/"; made owner-only when nobody installed it.
std::string WorkFolder(const std::string& key, ConnectionUtils::HistoryTrouble& trouble) {
  // InstallFolder notes any problem in trouble instead of failing; Form_Load shows all notes at
  // once after the three work folders are set.
  const ConnectionUtils::HistoryFolder install = ConnectionUtils::InstallFolder(key, trouble);
  std::string folder = install.path + "/work/";
  if (install.created_here) {
    // The trailing slash is cut off for the folder call: an install path "/home/u/q" gives
    // "/home/u/q/work/", and the folder created is "/home/u/q/work".
    ConnectionUtils::CreatePrivateFolder(folder.substr(0, folder.size() - 1));
  }
  return folder;
}

}  // namespace

OpenDialog::OpenDialog(Context& context) : context_(context) {
  // LayOut must run first: Form_Load overrides several design values, such as the Up picture and
  // the selected tab.
  LayOut();
  Form_Load();
}

OpenDialog::~OpenDialog() = default;

// Design values of the form: captions, texts, pictures, tool tips.
void OpenDialog::LayOut() {
  TabStrip.tabs = {{"File", "View list of files on the server."},
                   {"Connection", "Connection information to Server."}};
  // The File tab is the design default; Form_Load switches to the Connection tab until a listing
  // succeeds.
  TabStrip.selected_tab = 1;
  ConnectionFrame.visible = false;

  smallImageList = {16,
                    16,
                    {"word-document", "server-folder", "server-folder-2", "folder", "spreadsheet",
                     "presentation", "unknown-document", "pdf-document"}};
  // Copied and then widened to 32x32, so both lists name the same pictures in the same order.
  largeImageList = smallImageList;
  largeImageList.image_width = largeImageList.image_height = 32;
  propsImageList = {36, 24, {"views", "views-hover", "views-pressed"}};
  changesImageList = {
      24,
      24,
      {"reload", "reload-hover", "reload-pressed", "reload-disabled", "up", "up-hover",
       "up-pressed", "up-disabled", "delete", "delete-hover", "delete-pressed", "delete-disabled",
       "create-folder", "create-folder-hover", "create-folder-pressed", "create-folder-disabled"}};

  UrlDomainLabel.caption = "Domain Name : ";
  UrlDomainCombo.text = kDomainDesignText;
  UsernameLabel.caption = "Username:";
  PasswordLabel.caption = "Password:";
  PasswordText.masked = true;
  SavePwdCheck.caption = "Save Password";
  LogInButton.caption = "Login";

  LookInLabel.caption = "Look &In:";
  ReloadImage.tool_tip_text = "Refresh";
  UpOneLevelImage.tool_tip_text = "Up One Level";
  CreateFolderImage.tool_tip_text = "Create New Folder";
  DeleteImage.tool_tip_text = "Delete";
  PropsImage.tool_tip_text = "Views";
  ReloadImage.picture = changes::kReload;
  UpOneLevelImage.picture = changes::kUp;
  CreateFolderImage.picture = changes::kCreate;
  // Delete starts disabled because nothing is selected before the first listing.
  DeleteImage.picture = changes::kDeleteDisabled;
  DeleteImage.enabled = false;
  // Pictures are numbered from 1, as in the changes constants (kReload is 1 for "reload"), so 1 is
  // the resting "views" picture.
  PropsImage.picture = 1;
  ConnectionText.enabled = false;  // shows the connection; not for typing
  // The listing carries names and types only: no column the list could not fill.
  ListView.columns = {"Name", "Type"};
  FilenameLabel.caption = "File &name:";
  FilenameText.text = "Text1";
  OpenButton.caption = "Open";
  Cancel.caption = "Cancel";
  help_button.caption = "Help";
  help_button.tool_tip_text = "How to open and save documents on a Tavrel server";

  menuPopup = {"&Options", false, false};
  menuIcons = {"&Icons", true, true};
  menuSmallIcons = {"&Small Icons", false, true};
  menuList = {"&List", false, true};
  menuReport = {"&Report", false, true};
}

void OpenDialog::Form_Load() {
  ConnectionUtils::HistoryTrouble& trouble = context_.dialogs.trouble;
  // Each result ends in "/", because WorkFolder appends "/work/".
  WORDWORKDIR = WorkFolder("Software\\Belvano\\Norvane\\Quenta", trouble);
  XLWORKDIR = WorkFolder("Software\\Belvano\\Norvane\\Ledra", trouble);
  PPTWORKDIR = WorkFolder("Software\\Belvano\\Norvane\\Vistan", trouble);
  TellTrouble();
  ListView.arrange = 2;
  ListView.sort_order = 0;
  // Start-up shows only the root, so Up One Level has nothing above it and is disabled.
  ResetFolderChain();
  UpOneLevelImage.picture = changes::kUpDisabled;
  UpOneLevelImage.enabled = false;
  // This shows the Connection page and disables the tab strip; only a successful listing
  // (RedrawTabStrip) brings back the File page.
  SelectTab(2);
  // When the interface defers start-up, restoring waits for Form_Activate so that its message
  // boxes have a window; otherwise it runs now.
  if (const DialogUI* windows = DialogWindows(); windows && windows->DefersStartup()) {
    restore_pending_ = true;  // its messages wait for the window
  } else {
    RestoreLastConnection();
  }
}

void OpenDialog::Form_Activate() {
  // An unloaded dialog never restores, and the flag is cleared first so that a second activation
  // does nothing.
  if (!restore_pending_ || !loaded_) return;
  restore_pending_ = false;
  Handle([&] { RestoreLastConnection(); });
}

void OpenDialog::RestoreLastConnection() {
  // A place set by the caller wins over the history and is used only once.
  if (const std::optional<StartPlace> place = TakeStartPlace()) {
    RestoreStartPlace(*this, *place);
    return;
  }
  // A false result means nothing was restored, so the Connection page stays as it is.
  if (!RestoreConnectionPage(
          context_.dialogs.history,
          {UrlDomainCombo, ConnectionText, UsernameText, PasswordText, SavePwdCheck})) {
    return;
  }
  // Without a kept password a login can only fail (and counts against the user on the
  // server): the filled page waits for the password instead.
  if (PasswordText.text.empty()) {
    Activate(PasswordText);
    return;
  }
  // The name the caller filled in for a save is the document's: the listing keeps it.
  const std::string name = FilenameText.text;
  // The listing may replace FilenameText, so the saved name is put back only in Save mode.
  const bool listed = ListStartFolder();
  if (listed && Mode() == DialogMode::kSave) FilenameText.text = name;
  // The File page is shown only when a listing came back; on failure the Connection page stays.
  RedrawTabStrip(listed);
  // The remembered connection did not work: the password is what the user most often has to
  // give again.
  if (!listed) Activate(PasswordText);
}

bool OpenDialog::ListStartFolder() {
  // Only a well-formed absolute path becomes a chain: "/a/b" gives "/", "/a", "/a/b".
  std::vector<std::string> chain = {"/"};
  const std::string& start = start_folder;
  // "/a/b" is well formed; "/" (too short), "/a/" (trailing slash), "a/b" (relative) and "/a//b"
  // (empty name) are not and go straight to the root.
  bool well_formed = start.size() > 1 && start.front() == '/' && start.back() != '/' &&
                     start.find("//") == std::string::npos;
  // For "/a/b", at=2 finds '/' and adds "/a", and at=4 equals the size and adds "/a/b", so the box
  // selects index 2.
  for (std::size_t at = 1; well_formed && at <= start.size(); ++at) {
    if (at == start.size() || start[at] == '/') chain.push_back(start.substr(0, at));
  }
  if (well_formed) {
    ImageCombo.items = chain;
    ImageCombo.selected_index = static_cast<int>(chain.size()) - 1;
    // RedrawFiles is true only for a listing with entries, so an empty start folder also falls
    // back to the root.
    if (RedrawFiles(start)) {
      ShowUpOneLevelState();
      return true;
    }
    // A refusal the user was told of (the password, the network) would only repeat at the root.
    if (listing_told_) {
      ResetFolderChain();
      ShowUpOneLevelState();
      return false;
    }
  }
  // This path covers a malformed start folder, or one that gave nothing without the user being
  // told why.
  ResetFolderChain();
  ShowUpOneLevelState();
  return RedrawFiles("/");
}

void OpenDialog::Activate(const Control& control) {
  active_control = &control;
  // The counter changes on every request, so the view moves the focus again even when the same
  // control is asked for twice.
  ++active_request;
}

void OpenDialog::Form_Unload() {
  ConnectionUtils::SaveHistory(context_.dialogs.history, context_.dialogs.trouble);
  TellTrouble();
}

void OpenDialog::Unload() {
  if (!loaded_) return;
  // The flag is cleared before shutdown, so a nested or repeated Unload returns at once.
  loaded_ = false;
  try {
    Form_Unload();
  } catch (const std::exception&) {
    // Writing the history is best effort: a close is never refused.
  }
  // The view is told even when writing the history threw.
  if (DialogUI* windows = DialogWindows()) windows->DialogClosed(*this);
}

void OpenDialog::Cancel_Click() {
  Handle([&] {
    // The empty name tells the caller that no document was chosen.
    context_.session.CurDocName = "";
    outcome = DialogOutcome::kCancelled;
    Unload();
  });
}

void OpenDialog::ResetFolderChain() {
  // The root alone stays selectable, unlike ClearFolderChain, which leaves the box empty.
  ImageCombo.items = {"/"};
  ImageCombo.selected_index = 0;
}

void OpenDialog::SelectTab(int index) {
  TabStrip.selected_tab = index;
  TabStrip_Click();
}

void OpenDialog::TabStrip_Click() {
  Handle([&] {
    // Only the Connection tab is handled here; the switch to the File page is done by
    // RedrawTabStrip itself.
    if (TabStrip.selected_tab != 2) return;
    ResetFolderChain();
    OpenFileFrame.visible = false;
    ConnectionFrame.visible = true;
    // The tab strip is locked so the user cannot reach the File page without a listing.
    TabStrip.enabled = false;
  });
}

void OpenDialog::RedrawTabStrip(bool cond) {
  if (!cond) return;
  // Going through SelectTab keeps the tab and the handler in step; the handler returns at once for
  // tab 1, so the frames are swapped here.
  SelectTab(1);
  ConnectionFrame.visible = false;
  OpenFileFrame.visible = true;
  TabStrip.enabled = true;
}

bool OpenDialog::SetMouseCursor(int status) {
  // Only codes 0 to 3 are accepted; for example, 4 or -1 returns false and changes nothing.
  if (status < static_cast<int>(PointerStatus::kDefault) ||
      status > static_cast<int>(PointerStatus::kShowCursor)) {
    return false;
  }
  SetMouseCursor(static_cast<PointerStatus>(status));
  return true;
}

void OpenDialog::SetMouseCursor(PointerStatus status) {
  switch (status) {
    case PointerStatus::kDefault:
      Ui().SetBusyPointer(false);
      break;
    case PointerStatus::kBusy:
      Ui().SetBusyPointer(true);
      break;
    case PointerStatus::kHideCursor:
      Ui().ShowCursor(-1);
      break;
    case PointerStatus::kShowCursor:
      Ui().ShowCursor(+1);
      break;
  }
}

DialogMode OpenDialog::Mode() const {
  // This is an exact comparison: any other caption, "&Open" included, gives kNeither.
  if (OpenButton.caption == "Open") return DialogMode::kOpen;
  if (OpenButton.caption == "Save") return DialogMode::kSave;
  return DialogMode::kNeither;
}

void OpenDialog::Help() {
  const ConnectionUtils::HistoryFolder install =
      ConnectionUtils::InstallFolder("Software\\Belvano\\Norvane", context_.dialogs.trouble);
  // Notes from the lookup are shown at once, before the page opens.
  TellTrouble();
  std::string page = install.path + "/docs/running.html";
  // The built-in per-user folder is the user's own, not an install: unless the user has put a
  // guide there, the one installed with the program is shown.
  std::error_code error;
  // The error_code overloads make a missing or unreadable path count as false instead of throwing.
  if (install.created_here && !std::filesystem::is_regular_file(page, error)) {
    const std::string installed = InstalledDataFolder();
    // With no installed data folder, the per-user path is kept and may be named in the message box
    // below.
    if (!installed.empty() &&
        std::filesystem::is_regular_file(installed + "/docs/running.html", error))
      page = installed + "/docs/running.html";
  }
  if (!Ui().OpenWithDesktop(page)) {
    Ui().MessageBox("No program could be started to show the help page. It is at:\r\n" + page,
                    kExclamation);
  }
}

void OpenDialog::HelpButton_Click() {
  Handle([&] { Help(); });
}

void OpenDialog::ClearFolderChain() {
  ImageCombo.items.clear();
  // Index -1 means nothing is selected, unlike the 0 of the root-only chain.
  ImageCombo.selected_index = -1;
}

ServerAccount OpenDialog::Account() const {
  // The values are read from the controls at each call, so edits take effect on the next server
  // call.
  return {UrlDomainCombo.text, UsernameText.text, PasswordText.text};
}

CallOptions OpenDialog::Watched() const {
  CallOptions options;
  // The lambda captures this, so options built here must not be used after the dialog is gone.
  options.progress = [this](const TransferProgress& p) { return Ui().Progress(p); };
  return options;
}

UserInterface& OpenDialog::Ui() const {
  // With no interface in the context, the console stands in.
  return context_.ui ? *context_.ui : context_.console;
}

void OpenDialog::TellTrouble() {
  TellHistoryTrouble(Ui(), context_.dialogs.trouble);
}

bool OpenDialog::Told(const CallResult& result, UserInterface* ui) {
  const bool shown = TellCallResult(ui ? *ui : Ui(), result);
  // Only a failed step of the call's own clears the chain; other failures leave the Look In box as
  // it was.
  if (result.kind == CallResult::Kind::kStepFailed) ClearFolderChain();
  return shown;
}

void OpenDialog::Handle(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    // The inner try keeps a failing message box from escaping the handler.
    try {
      Ui().MessageBoxWithDetails(e.what(), kExclamation, DetailsOf(e));
    } catch (...) {
    }
  } catch (...) {
    try {
      Ui().MessageBox("Unexpected failure.", kExclamation);
    } catch (...) {
    }
  }
  // ModelChanged runs after success and after failure alike, so the view always redraws.
  Ui().ModelChanged();
}

// These are defaulted here, where OpenDialog is complete, as std::unique_ptr<OpenDialog> requires
// for destruction and move.
DialogState::DialogState() = default;
DialogState::~DialogState() = default;
DialogState& DialogState::operator=(DialogState&&) noexcept = default;

OpenDialog& LoadDialog() {
  Context& context = CurrentContext();
  auto& dialog = context.dialogs.dialog;
  // Only the first call constructs the dialog, and so runs its start-up; later calls return the
  // existing instance.
  if (!dialog) dialog = std::make_unique<OpenDialog>(context);
  return *dialog;
}

DialogUI* DialogWindows() {
  // This is null when the context's interface is not a DialogUI, which is why callers check it
  // before use.
  return dynamic_cast<DialogUI*>(&UI());
}

}  // namespace norvane
