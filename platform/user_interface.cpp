#include "platform/user_interface.h"

#include <iostream>

namespace norvane {
std::string DetailsOf(const std::exception& failure) {
  const auto* with_details = dynamic_cast<const WithDetails*>(&failure);
  return with_details ? with_details->Details() : std::string();
}

// The message box's order (text, style, title) with the details beside the style.
MessageAnswer UserInterface::MessageBoxWithDetails(
    const std::string& text, int style,
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    const std::string& details, const std::string& title) {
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
