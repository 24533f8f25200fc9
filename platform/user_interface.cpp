#include "platform/user_interface.h"

#include <iostream>

#include "platform/console_ui.h"

namespace norvane {
namespace {

UserInterface*& Slot() {
  thread_local UserInterface* ui = nullptr;
  return ui;
}

}  // namespace

UserInterface& UI() {
  if (UserInterface* ui = Slot()) return *ui;
  thread_local ConsoleUI console;
  return console;
}

UserInterface* InstalledUserInterface() {
  return Slot();
}

UserInterface* SetUserInterface(UserInterface* ui) {
  UserInterface* former = Slot();
  Slot() = ui;
  return former;
}

std::string DetailsOf(const std::exception& failure) {
  const auto* with_details = dynamic_cast<const WithDetails*>(&failure);
  return with_details ? with_details->Details() : std::string();
}

MessageAnswer UserInterface::MessageBoxWithDetails(const std::string& text, int style,
                                                   const std::string& details,
                                                   const std::string& title) {
  if (!details.empty()) std::cerr << details << '\n';
  return MessageBox(text, style, title);
}

BusyPointer::BusyPointer(UserInterface& ui) : ui_(ui) {
  ui_.SetBusyPointer(true);
}

BusyPointer::~BusyPointer() {
  try {
    ui_.SetBusyPointer(false);
  } catch (...) {
    // A view that fails to restore the pointer must not end the program from a destructor.
  }
}

}  // namespace norvane
