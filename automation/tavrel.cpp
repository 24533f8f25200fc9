/*
 * Implements the Tavrel methods. Each one makes its context current through a ContextScope, copies
 * DocType into the session, then acts. Open and save go through ShowDialog, which loads the shared
 * dialog, sets its captions, shows it modally and then unloads it, so the next call starts fresh.
 * Before showing the dialog, the save path points it at the active document's server origin when
 * the document has one. The word processor is started on first need by Word() and kept in the
 * session.
 */
#include "automation/tavrel.h"

#include <functional>
#include <optional>

#include "dialog/about_box.h"
#include "dialog/context.h"
#include "dialog/dialog_ui.h"
#include "dialog/open_dialog.h"
#include "dialog/start_place.h"
#include "documents/host_interfaces.h"
#include "documents/server_origin.h"
#include "documents/session.h"

namespace norvane {
namespace {

// Starts the word processor on first need and keeps it. It throws HostError when there is no
// factory or the factory yields nothing, so it never returns a null reference.
WordApplication& Word() {
  OfficePrograms& s = Session().office;
  if (!s.WordGlobal) {
    if (!s.hosts.word) throw HostError("No word processor is available.");
    s.WordGlobal = s.hosts.word();
    if (!s.WordGlobal) throw HostError("The word processor could not be started.");
  }
  return *s.WordGlobal;
}

// Shows the shared dialog modally; once it has closed, it is destroyed so that the next use
// loads it (and runs its start-up) again.
void ShowDialog(const std::string& caption, const std::string& button_caption,
                const std::string* file_name = nullptr) {
  OpenDialog& dialog = LoadDialog();
  if (file_name) dialog.FilenameText.text = *file_name;
  // Resetting first means that a dialog released elsewhere during the showing leaves kNone as the
  // outcome.
  Dialogs().last_outcome = DialogOutcome::kNone;
  dialog.caption = caption;
  dialog.OpenButton.caption = button_caption;
  if (DialogUI* windows = DialogWindows()) windows->ShowModal(dialog);
  SetNextStartPlace(std::nullopt);  // a dialog loaded before the place was set left it unused
  DialogState& s = Dialogs();
  if (s.dialog.get() == &dialog) {
    dialog.Unload();  // a view that merely returned still closes it: the history is written
    s.last_outcome = dialog.outcome;
    s.dialog.reset();
  }
}

// A document that came from a Tavrel server is saved as starting where it came from.
void StartWhereItCameFrom(const std::function<std::string()>& full_name) {
  // Only HostError is swallowed; other exceptions propagate to the caller. When the path has no
  // origin record, no start place is set.
  std::string path;
  try {
    path = full_name();
  } catch (const HostError&) {
    return;  // no active document: the save reports that itself
  }
  if (const std::optional<ServerOrigin> origin = ReadOrigin(path))
    SetNextStartPlace(StartPlace{origin->server, origin->user, origin->folder, origin->name});
}

}  // namespace

std::string SaveAsCaption() {
  return std::string("Kestrelle SaveAs... (") + kVendorWebAddress + ")";
}

// Takes the context in use on this thread and shares ownership of it.
Tavrel::Tavrel() : context_(SharedCurrentContext()) {}

Tavrel::Tavrel(std::shared_ptr<Context> context) : context_(std::move(context)) {}

void Tavrel::Begin() const {
  Session().CurDocType = DocType;
}

bool Tavrel::XMLNew() {
  // The scope lasts for the whole method, so every call below works in context_.
  const ContextScope scope(context_);
  Begin();
  return true;
}

bool Tavrel::XMLOpen() {
  const ContextScope scope(context_);
  Begin();
  ShowDialog("Tavrel Open", "Open");
  return false;
}

bool Tavrel::XMLClose() {
  const ContextScope scope(context_);
  Begin();
  WordApplication& word = Word();
  // The count check keeps Close from being asked of an active document when none is open.
  if (word.DocumentsCount() >= 1) word.ActiveDocument()->Close();
  return false;
}

bool Tavrel::WordClose() {
  const ContextScope scope(context_);
  Begin();
  return false;
}

bool Tavrel::XMLSave() {
  const ContextScope scope(context_);
  Begin();
  // No application objects are passed, so for types 200 and 300 the session's held program is set
  // to null and no start place is taken from it.
  XMLSaveAs(nullptr, nullptr);
  return false;
}

bool Tavrel::XMLSaveAs(std::shared_ptr<SpreadsheetApplication> xlapp,
                       std::shared_ptr<PresentationApplication> pptapp) {
  const ContextScope scope(context_);
  Begin();
  DocumentSession& s = Session();
  s.CurDocName = "";
  // CurFileType is the decimal text of DocType; for example, 300 becomes "300".
  s.CurFileType = std::to_string(DocType);
  if (DocType == doctype::kSpreadsheet) {
    s.office.CallerXLApp = std::move(xlapp);
    if (const auto app = s.office.CallerXLApp)
      StartWhereItCameFrom([&app] { return app->ActiveWorkbook()->FullName(); });
    ShowDialog(SaveAsCaption(), "Save");
  } else if (DocType == doctype::kPresentation) {
    s.office.CallerPPTApp = std::move(pptapp);
    if (const auto app = s.office.CallerPPTApp)
      StartWhereItCameFrom([&app] { return app->ActivePresentation()->FullName(); });
    ShowDialog(SaveAsCaption(), "Save");
  } else {
    // Word() or ActiveDocument may throw here, in which case the dialog is never shown.
    const std::shared_ptr<WordDocument> active = Word().ActiveDocument();
    const std::string name = active->Name();
    // The full name is the document's Path, then "/", then its Name, and it is built only inside
    // StartWhereItCameFrom.
    StartWhereItCameFrom([&] { return active->Path() + "/" + name; });
    ShowDialog(SaveAsCaption(), "Save", &name);
  }
  return false;
}

bool Tavrel::XMLHelp() {
  const ContextScope scope(context_);
  Begin();
  // The dialog is loaded and left loaded, so a later ShowDialog reuses it.
  LoadDialog().Help();
  return false;
}

bool Tavrel::XMLAbout() {
  const ContextScope scope(context_);
  Begin();
  Context& s = *context_;
  // The About box is created once per context and reused on later calls.
  if (!s.about) s.about = std::make_unique<AboutBox>();
  s.about->visible = true;
  if (DialogUI* windows = DialogWindows()) windows->ShowAbout(*s.about);
  return false;
}

}  // namespace norvane
