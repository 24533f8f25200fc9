// The open/save command behind OpenButton and its dispatch by document type.
#include <cstdlib>

#include "dialog/open_dialog.h"
#include "documents/routines.h"
#include "platform/user_interface.h"
#include "protocol/listing.h"
#include "protocol/transport.h"
#include "support/utilities.h"

namespace norvane {
namespace {

constexpr const char* kFilesTitle = "Norvane Files";

// The overwrite question; for an entry the list does not show (another type than the one
// being saved), a second line names what would be overwritten.
std::string OverwriteQuestion(const std::string& name, DocTypeCode type) {
  std::string text = "Overwrite " + QuotedName(name) + " on Tavrel server?";
  const DocTypeCode saving = Session().CurDocType;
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
    const DialogMode mode = Mode();
    const Listing& listing = Transport().LastListing;
    const DocTypeCode type = GetFileType(listing, name);
    const bool exists = IsInFileList(listing, name);
    if (exists) {
      if (mode == DialogMode::kSave && type != doctype::kFolder &&
          UI().MessageBox(OverwriteQuestion(name, type), kDestructiveQuestion) ==
              MessageAnswer::No) {
        return;
      }
    } else if (mode == DialogMode::kOpen) {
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
    DocumentSession& s = Session();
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
  switch (Session().CurDocType) {
    case doctype::kSpreadsheet:
      RunRoutine(Routines.SaveExcelFile, XLWORKDIR);
      break;
    case doctype::kPresentation:
      RunRoutine(Routines.SavePPTFile, PPTWORKDIR);
      break;
    case doctype::kPdf:
      RunRoutine(Routines.SaveAcrobatFile, WORDWORKDIR);
      break;
    default:
      RunRoutine(Routines.SaveWordFile, WORDWORKDIR);
      break;  // 100 and every other code
  }
}

void OpenDialog::OpenXMLFile() {
  // The numeric value of the text, as a leading number; text without one counts as 0.
  const long type = std::strtol(Session().CurFileType.c_str(), nullptr, 10);
  switch (type) {
    case doctype::kSpreadsheet:
      RunRoutine(Routines.OpenExcelFile, XLWORKDIR);
      break;
    case doctype::kPresentation:
      RunRoutine(Routines.OpenPPTFile, PPTWORKDIR);
      break;
    case doctype::kPdf:
      RunRoutine(Routines.OpenAcrobatFile, WORDWORKDIR);
      break;
    default:
      RunRoutine(Routines.OpenWordFile, WORDWORKDIR);
      break;  // 100 and every other value
  }
}

void OpenDialog::RunRoutine(const DocumentRoutines::Routine& routine,
                            const std::string& workFolder) {
  if (!routine) return;
  DocumentSession& s = Session();
  const ExchangeContext context{s.CurServerDir,      s.CurDocName, UsernameText.Text,
                                PasswordText.Text,   workFolder,   s.Office,
                                &StatusLabel.Caption};
  if (routine(context)) Unload();
}

}  // namespace norvane
