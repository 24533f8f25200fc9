// The automation entry the office add-ins call. A Tavrel object works in a context (the dialog,
// the About box, the document session, the user interface: dialog/context.h) that it holds
// shared: one made without a context takes the context in use on its thread, so the Tavrel
// objects of one caller share one dialog and one About box, as the add-ins expect; a caller
// that wants its own hands one in. Every method works in that context. Methods return fixed
// results; failures of the office programs (HostError) propagate to the caller, and the dialog
// is then not shown.
#pragma once

#include <memory>
#include <string>

#include "support/doc_types.h"

namespace norvane {

struct Context;

class SpreadsheetApplication;
class PresentationApplication;

// Vendor web address shown in the Save caption.
inline constexpr const char* kVendorWebAddress = "www.belvano.example";

class Tavrel {
 public:
  // Works in the context in use on this thread (CurrentContext), shared with it.
  Tavrel();
  // Works in context (never null).
  explicit Tavrel(std::shared_ptr<Context> context);

  DocTypeCode DocType = 0;  // copied into CurDocType by every method
  std::string DocName;      // kept for the caller; nothing reads it

  // Sets CurDocType only; true.
  bool XMLNew();
  // Shows the dialog as "Tavrel Open" with the button "Open"; false.
  bool XMLOpen();
  // Closes the word processor's active document when it has one; false.
  bool XMLClose();
  // Nothing; false.
  bool WordClose();
  // XMLSaveAs with no application objects; false.
  bool XMLSave();
  // Records the caller's program (200: xlapp, 300: pptapp, otherwise the word processor's
  // active document name as the file name) and shows the dialog in Save mode; false.
  bool XMLSaveAs(std::shared_ptr<SpreadsheetApplication> xlapp = nullptr,
                 std::shared_ptr<PresentationApplication> pptapp = nullptr);
  // Opens the installed help page (the dialog is loaded, not shown); false.
  bool XMLHelp();
  // Shows the context's About box without blocking; false.
  bool XMLAbout();

 private:
  void Begin() const;
  std::shared_ptr<Context> context_;
};

// The caption of the dialog in Save mode.
std::string SaveAsCaption();

}  // namespace norvane
