// The automation entry the office add-ins call: one Tavrel object per caller, the dialog and
// everything else shared per thread. Methods return fixed results; failures of the office
// programs (HostError) propagate to the caller, and the dialog is then not shown.
#pragma once

#include <memory>
#include <string>

#include "support/doc_types.h"

namespace norvane {

class SpreadsheetApplication;
class PresentationApplication;

// Vendor web address shown in the Save caption.
inline constexpr const char* kVendorWebAddress = "www.belvano.example";

class Tavrel {
 public:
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
  // Shows the shared About box without blocking; false.
  bool XMLAbout();

 private:
  void Begin() const;
};

// The caption of the dialog in Save mode.
std::string SaveAsCaption();

}  // namespace norvane
