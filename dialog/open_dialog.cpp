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
  const ConnectionUtils::HistoryFolder install = ConnectionUtils::InstallFolder(key, trouble);
  std::string folder = install.path + "/work/";
  if (install.created_here) {
    ConnectionUtils::CreatePrivateFolder(folder.substr(0, folder.size() - 1));
  }
  return folder;
}

}  // namespace

OpenDialog::OpenDialog(Context& context) : context_(context) {
  LayOut();
  Form_Load();
}

OpenDialog::~OpenDialog() = default;

// Design values of the form: captions, texts, pictures, tool tips.
void OpenDialog::LayOut() {
  TabStrip.Tabs = {{"File", "View list of files on the server."},
                   {"Connection", "Connection information to Server."}};
  TabStrip.SelectedTab = 1;
  ConnectionFrame.Visible = false;

  smallImageList = {16,
                    16,
                    {"word-document", "server-folder", "server-folder-2", "folder", "spreadsheet",
                     "presentation", "unknown-document", "pdf-document"}};
  largeImageList = smallImageList;
  largeImageList.ImageWidth = largeImageList.ImageHeight = 32;
  propsImageList = {36, 24, {"views", "views-hover", "views-pressed"}};
  changesImageList = {
      24,
      24,
      {"reload", "reload-hover", "reload-pressed", "reload-disabled", "up", "up-hover",
       "up-pressed", "up-disabled", "delete", "delete-hover", "delete-pressed", "delete-disabled",
       "create-folder", "create-folder-hover", "create-folder-pressed", "create-folder-disabled"}};

  UrlDomainLabel.Caption = "Domain Name : ";
  UrlDomainCombo.Text = kDomainDesignText;
  UsernameLabel.Caption = "Username:";
  PasswordLabel.Caption = "Password:";
  PasswordText.Masked = true;
  SavePwdCheck.Caption = "Save Password";
  LogInButton.Caption = "Login";

  LookInLabel.Caption = "Look &In:";
  ReloadImage.ToolTipText = "Refresh";
  UpOneLevelImage.ToolTipText = "Up One Level";
  CreateFolderImage.ToolTipText = "Create New Folder";
  DeleteImage.ToolTipText = "Delete";
  PropsImage.ToolTipText = "Views";
  ReloadImage.Picture = changes::kReload;
  UpOneLevelImage.Picture = changes::kUp;
  CreateFolderImage.Picture = changes::kCreate;
  DeleteImage.Picture = changes::kDeleteDisabled;
  DeleteImage.Enabled = false;
  PropsImage.Picture = 1;
  ConnectionText.Enabled = false;  // shows the connection; not for typing
  // The listing carries names and types only: no column the list could not fill.
  ListView.Columns = {"Name", "Type"};
  FilenameLabel.Caption = "File &name:";
  FilenameText.Text = "Text1";
  OpenButton.Caption = "Open";
  Cancel.Caption = "Cancel";
  HelpButton.Caption = "Help";
  HelpButton.ToolTipText = "How to open and save documents on a Tavrel server";

  menuPopup = {"&Options", false, false};
  menuIcons = {"&Icons", true, true};
  menuSmallIcons = {"&Small Icons", false, true};
  menuList = {"&List", false, true};
  menuReport = {"&Report", false, true};
}

void OpenDialog::Form_Load() {
  ConnectionUtils::HistoryTrouble& trouble = context_.Dialogs.Trouble;
  WORDWORKDIR = WorkFolder("Software\\Belvano\\Norvane\\Quenta", trouble);
  XLWORKDIR = WorkFolder("Software\\Belvano\\Norvane\\Ledra", trouble);
  PPTWORKDIR = WorkFolder("Software\\Belvano\\Norvane\\Vistan", trouble);
  TellTrouble();
  ListView.Arrange = 2;
  ListView.SortOrder = 0;
  ResetFolderChain();
  UpOneLevelImage.Picture = changes::kUpDisabled;
  UpOneLevelImage.Enabled = false;
  SelectTab(2);
  if (const DialogUI* windows = DialogWindows(); windows && windows->DefersStartup()) {
    restore_pending_ = true;  // its messages wait for the window
  } else {
    RestoreLastConnection();
  }
}

void OpenDialog::Form_Activate() {
  if (!restore_pending_ || !loaded_) return;
  restore_pending_ = false;
  Handle([&] { RestoreLastConnection(); });
}

void OpenDialog::RestoreLastConnection() {
  if (const std::optional<StartPlace> place = TakeStartPlace()) {
    RestoreStartPlace(*this, *place);
    return;
  }
  if (!RestoreConnectionPage(
          context_.Dialogs.History,
          {UrlDomainCombo, ConnectionText, UsernameText, PasswordText, SavePwdCheck})) {
    return;
  }
  // Without a kept password a login can only fail (and counts against the user on the
  // server): the filled page waits for the password instead.
  if (PasswordText.Text.empty()) {
    Activate(PasswordText);
    return;
  }
  // The name the caller filled in for a save is the document's: the listing keeps it.
  const std::string name = FilenameText.Text;
  const bool listed = ListStartFolder();
  if (listed && Mode() == DialogMode::kSave) FilenameText.Text = name;
  RedrawTabStrip(listed);
  // The remembered connection did not work: the password is what the user most often has to
  // give again.
  if (!listed) Activate(PasswordText);
}

bool OpenDialog::ListStartFolder() {
  // Only a well-formed absolute path becomes a chain: "/a/b" gives "/", "/a", "/a/b".
  std::vector<std::string> chain = {"/"};
  const std::string& start = StartFolder;
  bool wellFormed = start.size() > 1 && start.front() == '/' && start.back() != '/' &&
                    start.find("//") == std::string::npos;
  for (std::size_t at = 1; wellFormed && at <= start.size(); ++at) {
    if (at == start.size() || start[at] == '/') chain.push_back(start.substr(0, at));
  }
  if (wellFormed) {
    ImageCombo.Items = chain;
    ImageCombo.SelectedIndex = static_cast<int>(chain.size()) - 1;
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
  ResetFolderChain();
  ShowUpOneLevelState();
  return RedrawFiles("/");
}

void OpenDialog::Activate(const Control& control) {
  ActiveControl = &control;
  ++ActiveRequest;
}

void OpenDialog::Form_Unload() {
  ConnectionUtils::SaveHistory(context_.Dialogs.History, context_.Dialogs.Trouble);
  TellTrouble();
}

void OpenDialog::Unload() {
  if (!loaded_) return;
  loaded_ = false;
  try {
    Form_Unload();
  } catch (const std::exception&) {
    // Writing the history is best effort: a close is never refused.
  }
  if (DialogUI* windows = DialogWindows()) windows->DialogClosed(*this);
}

void OpenDialog::Cancel_Click() {
  Handle([&] {
    context_.Session.CurDocName = "";
    Outcome = DialogOutcome::kCancelled;
    Unload();
  });
}

void OpenDialog::ResetFolderChain() {
  ImageCombo.Items = {"/"};
  ImageCombo.SelectedIndex = 0;
}

void OpenDialog::SelectTab(int index) {
  TabStrip.SelectedTab = index;
  TabStrip_Click();
}

void OpenDialog::TabStrip_Click() {
  Handle([&] {
    if (TabStrip.SelectedTab != 2) return;
    ResetFolderChain();
    OpenFileFrame.Visible = false;
    ConnectionFrame.Visible = true;
    TabStrip.Enabled = false;
  });
}

void OpenDialog::RedrawTabStrip(bool cond) {
  if (!cond) return;
  SelectTab(1);
  ConnectionFrame.Visible = false;
  OpenFileFrame.Visible = true;
  TabStrip.Enabled = true;
}

bool OpenDialog::SetMouseCursor(int Status) {
  if (Status < static_cast<int>(PointerStatus::kDefault) ||
      Status > static_cast<int>(PointerStatus::kShowCursor)) {
    return false;
  }
  SetMouseCursor(static_cast<PointerStatus>(Status));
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
  if (OpenButton.Caption == "Open") return DialogMode::kOpen;
  if (OpenButton.Caption == "Save") return DialogMode::kSave;
  return DialogMode::kNeither;
}

void OpenDialog::Help() {
  const ConnectionUtils::HistoryFolder install =
      ConnectionUtils::InstallFolder("Software\\Belvano\\Norvane", context_.Dialogs.Trouble);
  TellTrouble();
  std::string page = install.path + "/docs/running.html";
  // The built-in per-user folder is the user's own, not an install: unless the user has put a
  // guide there, the one installed with the program is shown.
  std::error_code error;
  if (install.created_here && !std::filesystem::is_regular_file(page, error)) {
    const std::string installed = InstalledDataFolder();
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
  ImageCombo.Items.clear();
  ImageCombo.SelectedIndex = -1;
}

ServerAccount OpenDialog::Account() const {
  return {UrlDomainCombo.Text, UsernameText.Text, PasswordText.Text};
}

CallOptions OpenDialog::Watched() const {
  CallOptions options;
  options.progress = [this](const TransferProgress& p) { return Ui().Progress(p); };
  return options;
}

UserInterface& OpenDialog::Ui() const {
  return context_.Ui ? *context_.Ui : context_.Console;
}

void OpenDialog::TellTrouble() {
  TellHistoryTrouble(Ui(), context_.Dialogs.Trouble);
}

bool OpenDialog::Told(const CallResult& result, UserInterface* ui) {
  const bool shown = TellCallResult(ui ? *ui : Ui(), result);
  if (result.kind == CallResult::Kind::kStepFailed) ClearFolderChain();
  return shown;
}

void OpenDialog::Handle(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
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
  Ui().ModelChanged();
}

DialogState::DialogState() = default;
DialogState::~DialogState() = default;
DialogState& DialogState::operator=(DialogState&&) noexcept = default;

OpenDialog& LoadDialog() {
  Context& context = CurrentContext();
  auto& dialog = context.Dialogs.Dialog;
  if (!dialog) dialog = std::make_unique<OpenDialog>(context);
  return *dialog;
}

DialogUI* DialogWindows() {
  return dynamic_cast<DialogUI*>(&UI());
}

}  // namespace norvane
