/*
 * Reports a progress step to the user interface, and sets the dialog's status line after a
 * cancelled save when a status line is given.
 */
#include "documents/progress_steps.h"

namespace norvane::exchange {

bool ReportStep(UserInterface& ui, ProgressStep step, bool can_cancel) {
  TransferProgress p;
  p.step = step;
  p.can_cancel = can_cancel;
  return ui.Progress(p);
}

void ReportCancelledSave(const ExchangeContext& context) {
  if (context.status_line) *context.status_line = kCancelledSaveText;
}

}  // namespace norvane::exchange
