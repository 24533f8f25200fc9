// The open/save command behind OpenButton and its dispatch by document type.
#include <cstdlib>

#include "automation/shared_state.h"
#include "automation/utilities.h"
#include "dialog/open_dialog.h"
#include "documents/routines.h"
#include "platform/user_interface.h"
#include "protocol/listing.h"

namespace norvane {
namespace {

constexpr const char* kFilesTitle = "Norvane Files";

void Run(const std::function<void()>& routine) {
  if (routine) routine();
}

// The overwrite question; for an entry the list does not show (another type than the one
// being saved), a second line names what would be overwritten.
std::string OverwriteQuestion(const std::string& name, DocTypeCode type) {
  std::string text = "Overwrite " + QuotedName(name) + " on Tavrel server?";
  const DocTypeCode saving = Shared().CurDocType;
  if (saving != doctype::kNone && type != saving) {
    text += "\r\n" + QuotedName(name) + ", " + DescribeEntryType(type) +
            ", already exists in this folder; the list does not show it.";
  }
  return text;
}

}  // namespace

DocumentRoutines DocumentRoutines::Real() {
  return {&norvane::SaveWordFile,    &norvane::OpenWordFile,   &norvane::SaveExcelFile,
          &norvane::OpenExcelFile,   &norvane::SavePPTFile,    &norvane::OpenPPTFile,
          &norvane::SaveAcrobatFile, &norvane::OpenAcrobatFile};
}

void OpenDialog::OpenButton_Click() {
  Handle([&] {
    const std::string name = CollapseRepeats(FilenameText.Text, " ");
    if (name.empty()) {
      UI().MessageBox("Filename is EMPTY,\r\nplease retry.", kExclamation, kFilesTitle);
      return;
    }
    const DocTypeCode type = GetFileType(name);
    const bool exists = IsInFileList(name);
    if (exists) {
      if (OpenButton.Caption == "Save" && type != doctype::kFolder &&
          UI().MessageBox(OverwriteQuestion(name, type), kDestructiveQuestion) ==
              MessageAnswer::No) {
        return;
      }
    } else if (OpenButton.Caption == "Open") {
      UI().MessageBox("File " + QuotedName(name) + " does not exist in the current FOLDER.",
                      kExclamation, kFilesTitle);
      return;
    }
    const std::string path = ImageCombo.HasSelection() ? ImageCombo.SelectedText() : "/";
    if (type == doctype::kFolder) {
      const std::string newPath = path == "/" ? "/" + name : path + "/" + name;
      UpOneLevelImage.Picture = changes::kUp;
      UpOneLevelImage.Enabled = true;
      if (!ImageCombo.HasSelection()) ImageCombo.Items.push_back("/");
      RedrawFiles(newPath);
      ImageCombo.Items.push_back(newPath);
      if (ImageCombo.HasSelection()) {
        ImageCombo.SelectedIndex = static_cast<int>(ImageCombo.Items.size()) - 1;
        ImageCombo.Items.back() = newPath;
      }
      return;
    }
    SharedState& s = Shared();
    s.CurDocName = name;
    s.CurServerDir = path;
    s.CurFileType = std::to_string(type);
    if (OpenButton.Caption == "Save") {
      SaveToXMLFile();
    } else if (OpenButton.Caption == "Open") {
      OpenXMLFile();
    }
  });
}

void OpenDialog::SaveToXMLFile() {
  switch (Shared().CurDocType) {
    case doctype::kSpreadsheet:
      Run(Routines.SaveExcelFile);
      break;
    case doctype::kPresentation:
      Run(Routines.SavePPTFile);
      break;
    case doctype::kPdf:
      Run(Routines.SaveAcrobatFile);
      break;
    default:
      Run(Routines.SaveWordFile);
      break;  // 100 and every other code
  }
}

void OpenDialog::OpenXMLFile() {
  // The numeric value of the text, as a leading number; text without one counts as 0.
  const long type = std::strtol(Shared().CurFileType.c_str(), nullptr, 10);
  switch (type) {
    case doctype::kSpreadsheet:
      Run(Routines.OpenExcelFile);
      break;
    case doctype::kPresentation:
      Run(Routines.OpenPPTFile);
      break;
    case doctype::kPdf:
      Run(Routines.OpenAcrobatFile);
      break;
    default:
      Run(Routines.OpenWordFile);
      break;  // 100 and every other value
  }
}

}  // namespace norvane
