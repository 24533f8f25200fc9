#include "dialog/context.h"

#include <utility>

namespace norvane {
namespace {

// The context in use on this thread; the dialog layer is the lowest that reaches it.
std::shared_ptr<Context>& InUse() {
  thread_local std::shared_ptr<Context> context = std::make_shared<Context>();
  return context;
}

}  // namespace

Context& CurrentContext() {
  return *InUse();
}

std::shared_ptr<Context> SharedCurrentContext() {
  return InUse();
}

ContextScope::ContextScope(std::shared_ptr<Context> context)
    : previous_(std::exchange(InUse(), std::move(context))) {}

ContextScope::~ContextScope() {
  InUse() = std::move(previous_);
}

void ResetContext() {
  Context& context = CurrentContext();
  // The dialog goes first, while the session and listing it reads are still in place.
  context.dialogs.dialog.reset();
  context = Context();
}

UserInterface& UI() {
  Context& context = CurrentContext();
  return context.ui ? *context.ui : context.console;
}

UserInterface* InstalledUserInterface() {
  return CurrentContext().ui;
}

UserInterface* SetUserInterface(UserInterface* ui) {
  return std::exchange(CurrentContext().ui, ui);
}

DocumentSession& Session() {
  return CurrentContext().session;
}

TransportState& Transport() {
  return CurrentContext().transport;
}

DialogState& Dialogs() {
  return CurrentContext().dialogs;
}

}  // namespace norvane
