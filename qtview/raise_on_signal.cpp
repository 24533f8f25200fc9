/*
 * Turns SIGUSR1 into a call of raise on the Qt thread: the handler writes one byte to a
 * nonblocking pipe, and a socket notifier on its read end runs Drain, which empties the pipe and
 * calls raise once however many bytes were read.
 */
#include "qtview/raise_on_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <utility>

namespace norvane::qtview {
namespace {

std::atomic<int> raise_pipe{-1};

extern "C" void OnRaiseSignal(int) {
  // The write may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const int fd = raise_pipe.load();
  if (fd >= 0) {
    const char byte = 1;
    (void)!::write(fd, &byte, 1);  // a full pipe already holds a request
  }
  errno = saved;
}

}  // namespace

RaiseOnSignal::RaiseOnSignal(std::function<void()> raise) : raise_(std::move(raise)) {
  // A live instance already holds raise_pipe, so a second one installs nothing and stays inert.
  if (raise_pipe.load() >= 0 || ::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  raise_pipe = pipe_[1];
  struct sigaction action {};
  action.sa_handler = OnRaiseSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  installed_ = ::sigaction(SIGUSR1, &action, &former_) == 0;
  notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
}

RaiseOnSignal::~RaiseOnSignal() {
  if (installed_) ::sigaction(SIGUSR1, &former_, nullptr);
  if (pipe_[1] >= 0) {
    raise_pipe = -1;
    ::close(pipe_[1]);
    ::close(pipe_[0]);
  }
}

void RaiseOnSignal::Drain() {
  char bytes[64];
  bool requested = false;
  while (::read(pipe_[0], bytes, sizeof bytes) > 0) requested = true;
  if (requested && raise_) raise_();
}

}  // namespace norvane::qtview
