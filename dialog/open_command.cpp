// The open/save command behind OpenButton and its dispatch by document type.
#include <cctype>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "dialog/context.h"
#include "dialog/open_dialog.h"
#include "documents/routines.h"
#include "platform/user_interface.h"
#include "protocol/listing.h"
#include "support/utilities.h"

namespace norvane {
namespace {

constexpr const char* kFilesTitle = "Norvane Files";

// The overwrite question; for an entry the list does not show (another type than the one
// being saved), a second line names what would be overwritten.
std::string OverwriteQuestion(const std::string& name, DocTypeCode type, DocTypeCode saving) {
  std::string text = "Overwrite " + QuotedName(name) + " on Tavrel server?";
  if (saving != doctype::kNone && type != saving) {
    text += "\r\n" + QuotedName(name) + ", " + DescribeEntryType(type) +
            ", already exists in this folder; the list does not show it.";
  }
  return text;
}

// The usual extension of a document type's files; "" for types without one.
std::string UsualExtension(DocTypeCode type) {
  switch (type) {
    case doctype::kWord:
      return ".rtf";
    case doctype::kSpreadsheet:
      return ".xml";
    case doctype::kPresentation:
      return ".ppt";
    default:
      return "";
  }
}

// True when name ends in an extension: a dot after its first character followed by one to
// five letters or digits.
bool HasExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size() || name.size() - dot > 6)
    return false;
  for (std::size_t i = dot + 1; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (!std::isalnum(c)) return false;
  }
  return true;
}

// Stands in for the user interface while a document routine runs and counts what it tells
// the user without asking: an exchange never shows such a box when it succeeds. It is the
// context's user interface while it lives.
class FailureCount : public UserInterface {
 public:
  explicit FailureCount(Context& context)
      : context_(context),
        inner_(context.ui ? *context.ui : context.console),
        previous_(std::exchange(context.ui, this)) {}
  ~FailureCount() override { context_.ui = previous_; }
  FailureCount(const FailureCount&) = delete;
  FailureCount& operator=(const FailureCount&) = delete;
  int Told() const { return told_; }

  MessageAnswer MessageBox(const std::string& text, int style, const std::string& title) override {
    if ((style & kYesNo) != kYesNo) ++told_;
    return inner_.MessageBox(text, style, title);
  }
  MessageAnswer MessageBoxWithDetails(const std::string& text, int style,
                                      const std::string& details,
                                      const std::string& title) override {
    if ((style & kYesNo) != kYesNo) ++told_;
    return inner_.MessageBoxWithDetails(text, style, details, title);
  }
  std::optional<int> AskChoice(const std::string& text, const std::vector<std::string>& answers,
                               const std::string& title) override {
    return inner_.AskChoice(text, answers, title);
  }
  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& text) override {
    return inner_.InputBox(prompt, title, text);
  }
  std::optional<int> PopupMenu(const std::vector<MenuItem>& items, int x, int y) override {
    return inner_.PopupMenu(items, x, y);
  }
  void SetBusyPointer(bool busy) override { inner_.SetBusyPointer(busy); }
  int ShowCursor(int delta) override { return inner_.ShowCursor(delta); }
  bool OpenWithDesktop(const std::string& path) override { return inner_.OpenWithDesktop(path); }
  void ModelChanged() override { inner_.ModelChanged(); }
  bool Progress(const TransferProgress& progress) override { return inner_.Progress(progress); }

 private:
  Context& context_;
  UserInterface& inner_;
  UserInterface* previous_;
  int told_ = 0;
};

}  // namespace

std::string WithUsualExtension(const std::string& name, DocTypeCode type) {
  const std::string extension = UsualExtension(type);
  // "." and ".." name no file: they stay as typed, for the save to refuse.
  const bool dots_only = name.find_first_not_of('.') == std::string::npos;
  if (extension.empty() || dots_only || HasExtension(name)) return name;
  return name + extension;
}

DocumentRoutines DocumentRoutines::Real() {
  return {&norvane::SaveWordFile,    &norvane::OpenWordFile,   &norvane::SaveExcelFile,
          &norvane::OpenExcelFile,   &norvane::SavePPTFile,    &norvane::OpenPPTFile,
          &norvane::SaveAcrobatFile, &norvane::OpenAcrobatFile};
}

void OpenDialog::OpenButton_Click() {
  Handle([&] {
    std::string name = CollapseRepeats(FilenameText.text, " ");
    if (name.empty()) {
      Ui().MessageBox("Filename is EMPTY,\r\nplease retry.", kExclamation, kFilesTitle);
      return;
    }
    const DialogMode mode = Mode();
    const Listing& listing = context_.transport.last_listing;
    // A new name saved without an extension gets its type's usual one; a listed name (a
    // folder to enter, a document to replace) is taken as it is.
    if (mode == DialogMode::kSave && !IsInFileList(listing, name)) {
      name = WithUsualExtension(name, context_.session.CurDocType);
      FilenameText.text = name;
    }
    const DocTypeCode type = GetFileType(listing, name);
    const bool exists = IsInFileList(listing, name);
    if (exists) {
      if (mode == DialogMode::kSave && type != doctype::kFolder &&
          Ui().MessageBox(OverwriteQuestion(name, type, context_.session.CurDocType),
                          kDestructiveQuestion) == MessageAnswer::kNo) {
        return;
      }
    } else if (mode == DialogMode::kOpen) {
      Ui().MessageBox("File " + QuotedName(name) + " does not exist in the current FOLDER.",
                      kExclamation, kFilesTitle);
      return;
    }
    const std::string path = ImageCombo.HasSelection() ? ImageCombo.SelectedText() : "/";
    if (type == doctype::kFolder) {
      const std::string new_path = path == "/" ? "/" + name : path + "/" + name;
      UpOneLevelImage.picture = changes::kUp;
      UpOneLevelImage.enabled = true;
      if (!ImageCombo.HasSelection()) ImageCombo.items.push_back("/");
      RedrawFiles(new_path);
      ImageCombo.items.push_back(new_path);
      if (ImageCombo.HasSelection()) {
        ImageCombo.selected_index = static_cast<int>(ImageCombo.items.size()) - 1;
        ImageCombo.items.back() = new_path;
      }
      return;
    }
    DocumentSession& s = context_.session;
    s.CurDocName = name;
    s.CurServerDir = path;
    s.CurFileType = std::to_string(type);
    if (mode == DialogMode::kSave) {
      SaveToXMLFile();
    } else if (mode == DialogMode::kOpen) {
      OpenXMLFile();
    }
  });
}

void OpenDialog::SaveToXMLFile() {
  switch (context_.session.CurDocType) {
    case doctype::kSpreadsheet:
      RunRoutine(routines.SaveExcelFile, XLWORKDIR);
      break;
    case doctype::kPresentation:
      RunRoutine(routines.SavePPTFile, PPTWORKDIR);
      break;
    case doctype::kPdf:
      RunRoutine(routines.SaveAcrobatFile, WORDWORKDIR);
      break;
    default:
      RunRoutine(routines.SaveWordFile, WORDWORKDIR);
      break;  // 100 and every other code
  }
}

void OpenDialog::OpenXMLFile() {
  // The numeric value of the text, as a leading number; text without one counts as 0.
  const long type = std::strtol(context_.session.CurFileType.c_str(), nullptr, 10);
  switch (type) {
    case doctype::kSpreadsheet:
      RunRoutine(routines.OpenExcelFile, XLWORKDIR);
      break;
    case doctype::kPresentation:
      RunRoutine(routines.OpenPPTFile, PPTWORKDIR);
      break;
    case doctype::kPdf:
      RunRoutine(routines.OpenAcrobatFile, WORDWORKDIR);
      break;
    default:
      RunRoutine(routines.OpenWordFile, WORDWORKDIR);
      break;  // 100 and every other value
  }
}

void OpenDialog::RunRoutine(const DocumentRoutines::Routine& routine,
                            const std::string& work_folder) {
  if (!routine) return;
  DocumentSession& s = context_.session;
  bool close = false;
  bool failed = true;
  {
    FailureCount count(context_);
    const ExchangeContext context{
        .account = Account(),
        .server_dir = s.CurServerDir,
        .DocName = s.CurDocName,
        .work_folder = work_folder,
        .office = s.office,
        .ui = count,
        .server = context_.transport.ServerConnector,
        .tell_call = [this, &count](const CallResult& result) { Told(result, &count); },
        .stored_digest = &s.stored_digest,
        .status_line = &status_label.caption};
    try {
      close = routine(context);
      failed = count.Told() > 0;
    } catch (...) {
      outcome = DialogOutcome::kFailed;
      throw;
    }
  }
  if (close) {
    outcome = failed ? DialogOutcome::kFailed : DialogOutcome::kDone;
    Unload();
  } else if (failed) {
    outcome = DialogOutcome::kFailed;
  }
}

}  // namespace norvane
