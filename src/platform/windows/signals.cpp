// Ctrl+C and Ctrl+Break reach a console program as control events, delivered
// on a thread the system creates; the handler runs the callback right there.
#include "platform/signals.hpp"

#include <windows.h>

#include <mutex>

namespace dovrel::platform {

namespace {

std::mutex g_mu;  // guards g_callback; held while it runs
std::function<void()> g_callback;

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  std::lock_guard lock(g_mu);
  if (g_callback) g_callback();
  return TRUE;  // handled: the process goes on
}

}  // namespace

struct InterruptWatch::Impl {};

InterruptWatch::InterruptWatch(std::function<void()> on_interrupt) : impl_(std::make_unique<Impl>()) {
  {
    std::lock_guard lock(g_mu);
    g_callback = std::move(on_interrupt);
  }
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

InterruptWatch::~InterruptWatch() {
  ::SetConsoleCtrlHandler(OnControl, FALSE);
  std::lock_guard lock(g_mu);  // waits for a callback in progress
  g_callback = nullptr;
}

void InterruptWatch::RaiseInterrupt() { ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0); }

}  // namespace dovrel::platform
