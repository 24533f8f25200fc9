#include "automation/shared_state.h"

#include "dialog/about_box.h"
#include "dialog/open_dialog.h"
#include "documents/session.h"
#include "platform/user_interface.h"
#include "protocol/transport.h"

namespace norvane {

AutomationState::AutomationState() = default;
AutomationState::~AutomationState() = default;
AutomationState& AutomationState::operator=(AutomationState&&) noexcept = default;

AutomationState& Automation() {
  thread_local AutomationState state;
  return state;
}

void ResetShared() {
  // Top down: the dialog unregisters from the transport as it goes.
  Automation() = AutomationState();
  ResetDialogs();
  ResetSession();
  ResetTransport();
  SetUserInterface(nullptr);
}

}  // namespace norvane
