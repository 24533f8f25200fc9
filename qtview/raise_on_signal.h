// SIGUSR1 as a request to bring the dialog to the front: the office extension sends it when a
// second command finds this process's dialog still up.
#pragma once

#include <QObject>
#include <csignal>
#include <functional>

class QSocketNotifier;

namespace norvane::qtview {

// While it lives, each SIGUSR1 runs raise on the Qt thread (through a pipe the signal handler
// writes to); the former handler comes back at its end. One at a time per process.
class RaiseOnSignal : public QObject {
  Q_OBJECT

 public:
  explicit RaiseOnSignal(std::function<void()> raise);
  ~RaiseOnSignal() override;
  RaiseOnSignal(const RaiseOnSignal&) = delete;
  RaiseOnSignal& operator=(const RaiseOnSignal&) = delete;

 private:
  void Drain();

  std::function<void()> raise_;
  int pipe_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
  struct sigaction former_ {};
  bool installed_ = false;
};

}  // namespace norvane::qtview
