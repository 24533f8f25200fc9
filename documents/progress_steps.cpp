#include "documents/progress_steps.h"

#include "automation/shared_state.h"
#include "dialog/open_dialog.h"

namespace norvane::exchange {

bool ReportStep(ProgressStep step, bool can_cancel) {
  TransferProgress p;
  p.step = step;
  p.can_cancel = can_cancel;
  return UI().Progress(p);
}

void ReportCancelledSave() {
  if (Shared().Dialog) Shared().Dialog->StatusLabel.Caption = kCancelledSaveText;
}

}  // namespace norvane::exchange
