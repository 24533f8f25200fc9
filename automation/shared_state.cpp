#include "automation/shared_state.h"

#include "automation/about_box.h"
#include "dialog/open_dialog.h"
#include "documents/hosts.h"
#include "platform/console_ui.h"
#include "protocol/connector.h"

namespace norvane {
namespace {

std::unique_ptr<SharedState>& Slot() {
  thread_local std::unique_ptr<SharedState> state;
  return state;
}

}  // namespace

SharedState::SharedState() = default;
SharedState::~SharedState() = default;

SharedState& Shared() {
  auto& slot = Slot();
  if (!slot) slot = std::make_unique<SharedState>();
  return *slot;
}

void ResetShared() {
  // Destroy the old state before making the new one, so a dialog's shutdown still finds it.
  Slot().reset();
}

UserInterface& UI() {
  if (UserInterface* ui = Shared().UI) return *ui;
  thread_local ConsoleUI console;
  return console;
}

}  // namespace norvane
