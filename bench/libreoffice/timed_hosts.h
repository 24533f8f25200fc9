// The office programs with a stopwatch: every call of the host interfaces adds its time to one
// total, so that the office's own work inside a routine (load, store, lookups) is known exactly.
#pragma once

#include <chrono>

#include "documents/session.h"

namespace norvane::bench {

// The seconds spent inside host calls since the last reset.
class OfficeStopwatch {
 public:
  void Reset() { total_ = {}; }
  double Seconds() const { return std::chrono::duration<double>(total_).count(); }
  // Runs call, adding its time to the total.
  template <class Call>
  auto Time(Call&& call) -> decltype(call()) {
    const auto start = std::chrono::steady_clock::now();
    struct Add {
      OfficeStopwatch& watch;
      std::chrono::steady_clock::time_point start;
      ~Add() { watch.total_ += std::chrono::steady_clock::now() - start; }
    } add{*this, start};
    return call();
  }

 private:
  std::chrono::steady_clock::duration total_{};
};

// hosts, each call timed by watch (which must outlive what the factories make).
HostFactories TimedHosts(const HostFactories& hosts, OfficeStopwatch& watch);

}  // namespace norvane::bench
