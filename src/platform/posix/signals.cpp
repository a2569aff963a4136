// SIGINT becomes a byte on a pipe (the only safe thing to do inside a signal
// handler); a watcher thread reads the pipe and runs the callback outside
// signal context, where taking locks and waking threads is allowed. SIGTERM
// and SIGHUP (the terminal closed) are handled the same way: a one-shot
// asked to end keeps and saves what it has, as it does on Ctrl+C.
#include "platform/signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <thread>

namespace dovrel::platform {

namespace {

constexpr char kInterrupt = 1;
constexpr char kStop = 0;

// Created once and never closed, so a handler still running on another thread
// while a watch ends never writes to a closed (or reused) descriptor.
int g_pipe[2] = {-1, -1};

void OnSignal(int) {
  int saved = errno;
  char b = kInterrupt;
  // Non-blocking: with the pipe full, further interrupts add nothing anyway.
  [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &b, 1);
  errno = saved;
}

bool OpenPipe() {
  static const bool ok = [] {
    if (::pipe2(g_pipe, O_CLOEXEC) != 0) return false;
    ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    return true;
  }();
  return ok;
}

void Drain() {
  ::fcntl(g_pipe[0], F_SETFL, ::fcntl(g_pipe[0], F_GETFL) | O_NONBLOCK);
  char buf[64];
  while (::read(g_pipe[0], buf, sizeof buf) > 0) {
  }
  ::fcntl(g_pipe[0], F_SETFL, ::fcntl(g_pipe[0], F_GETFL) & ~O_NONBLOCK);
}

}  // namespace

constexpr std::array kWatched = {SIGINT, SIGTERM, SIGHUP};

struct InterruptWatch::Impl {
  std::array<struct sigaction, kWatched.size()> previous{};
  std::thread watcher;
};

InterruptWatch::InterruptWatch(std::function<void()> on_interrupt) : impl_(std::make_unique<Impl>()) {
  if (!OpenPipe()) return;  // no pipe: the interrupt keeps its default effect
  Drain();                  // forget interrupts from an earlier watch
  impl_->watcher = std::thread([fn = std::move(on_interrupt)] {
    for (;;) {
      char b;
      ssize_t n = ::read(g_pipe[0], &b, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || b == kStop) return;
      fn();
    }
  });
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kWatched.size(); ++i) ::sigaction(kWatched[i], &sa, &impl_->previous[i]);
}

InterruptWatch::~InterruptWatch() {
  if (!impl_->watcher.joinable()) return;
  for (size_t i = 0; i < kWatched.size(); ++i) ::sigaction(kWatched[i], &impl_->previous[i], nullptr);
  // The stop byte queues behind any interrupt not yet handled; the write end
  // is non-blocking, so retry until the watcher has made room.
  char b = kStop;
  while (::write(g_pipe[1], &b, 1) != 1) std::this_thread::yield();
  impl_->watcher.join();
}

void InterruptWatch::RaiseInterrupt() { ::kill(::getpid(), SIGINT); }

}  // namespace dovrel::platform
