// A live UNO connection to one office: its bridge, component context and desktop, and the bound
// on how long one call may wait for the office's answer.
#pragma once

#include <chrono>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "hosts/libreoffice/libreoffice.h"
#include "hosts/libreoffice/uno_strings.h"

namespace norvane {

class OfficeLink {
 public:
  // bridge: the URP bridge to the office; timeout: the longest one call may go unanswered.
  OfficeLink(const css::uno::Reference<css::lang::XComponent>& bridge,
             std::chrono::milliseconds timeout);
  ~OfficeLink();
  OfficeLink(const OfficeLink&) = delete;
  OfficeLink& operator=(const OfficeLink&) = delete;

  // The office's context and desktop, once reached through the bridge.
  void Attach(const css::uno::Reference<css::uno::XComponentContext>& context,
              const css::uno::Reference<css::frame::XDesktop2>& desktop);
  const css::uno::Reference<css::uno::XComponentContext>& Context() const { return context_; }
  const css::uno::Reference<css::frame::XDesktop2>& Desktop() const { return desktop_; }

  // Runs call (any number of office calls) with UNO failures as HostError in the plain words of
  // activity (see lo::Guard). When the office has not answered within the time-out, the bridge
  // is disposed so that the waiting call fails, and this and every later Run throw HostError
  // saying the office did not answer.
  template <class Call>
  auto Run(const lo::Activity& activity, Call&& call) -> decltype(call());
  template <class Call>
  auto Run(Call&& call) -> decltype(call()) {
    return Run(lo::Activity{}, call);
  }

 private:
  using Clock = std::chrono::steady_clock;
  // Registers a deadline for one Run while it lasts.
  class Deadline {
   public:
    explicit Deadline(OfficeLink& link);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

   private:
    OfficeLink& link_;
    std::multiset<Clock::time_point>::iterator at_;
  };

  void Watch();  // the watch thread: disposes the bridge when the earliest deadline passes
  bool TimedOut();
  [[noreturn]] void ThrowTimedOut() const;

  css::uno::Reference<css::lang::XComponent> bridge_;
  std::chrono::milliseconds timeout_;
  css::uno::Reference<css::uno::XComponentContext> context_;
  css::uno::Reference<css::frame::XDesktop2> desktop_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::multiset<Clock::time_point> deadlines_;
  bool timed_out_ = false;
  bool stopping_ = false;
  std::thread watch_;
};

template <class Call>
auto OfficeLink::Run(const lo::Activity& activity, Call&& call) -> decltype(call()) {
  if (TimedOut()) ThrowTimedOut();
  const Deadline deadline(*this);
  try {
    return lo::Guard(activity, call);
  } catch (const HostError&) {
    // The failure of a call the watch cut off is the time-out, whatever the bridge said.
    if (TimedOut()) ThrowTimedOut();
    throw;
  }
}

}  // namespace norvane
