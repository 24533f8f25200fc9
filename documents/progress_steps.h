// The steps of a long open or save as the progress window names them. The long work of a step
// (the office program's own save, the conversions and encodings, the writing) runs on a helper
// thread while this thread keeps the window painted and, where the step can stop, its Cancel
// working.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <utility>

#include "documents/session.h"
#include "platform/user_interface.h"

namespace norvane::exchange {

// The dialog's status line after a save the user cancelled.
inline constexpr char kCancelledSaveText[] = "Not saved: the transfer was cancelled.";

// Reports on ui that step begins (or goes on); false when the user cancelled.
bool ReportStep(UserInterface& ui, ProgressStep step, bool can_cancel = true);

// Runs work on a helper thread and returns its result, reporting step on ui every 50 ms meanwhile.
// With cancelled given the step offers Cancel: when the user presses it, *cancelled becomes
// true; work still runs to its end (it changes nothing outside itself) and the caller stops
// before the next step. Without it the step cannot be cancelled. work must not touch the
// session nor the user interface.
template <typename Work>
auto RunStep(UserInterface& ui, ProgressStep step, bool* cancelled, Work work) {
  auto result = std::async(std::launch::async, std::move(work));
  while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    const bool can_cancel = cancelled != nullptr;
    if (!ReportStep(ui, step, can_cancel) && can_cancel) *cancelled = true;
  }
  return result.get();
}

// The dialog's status line after a save the user cancelled: nothing was stored.
void ReportCancelledSave(const ExchangeContext& context);

}  // namespace norvane::exchange
