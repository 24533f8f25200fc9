// What the automation entry keeps per thread (the About box), and the reset of every layer's
// per-thread state: the transport's, the dialog's, the document session and the user interface.
#pragma once

#include <memory>

namespace norvane {

class AboutBox;

struct AutomationState {
  AutomationState();
  ~AutomationState();
  AutomationState& operator=(AutomationState&&) noexcept;
  std::unique_ptr<AboutBox> About;  // created on first use, kept
};

// This thread's automation state.
AutomationState& Automation();
// Replaces this thread's state in every layer by a fresh, empty one, and forgets the user
// interface that was set (tests; unloading the library).
void ResetShared();

}  // namespace norvane
