// The quit signals' handler: only async-signal-safe work happens in it (an atomic counter, and
// for a second signal the default action raised again).
#include "platform/os/signals.h"

#include <atomic>
#include <csignal>

namespace platform::os {

namespace {

std::atomic<int> signals_seen{0};
std::atomic<bool> signal_waiting{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void on_quit_signal(int number) {
  if (signals_seen.fetch_add(1) == 0) {
    signal_waiting.store(true);
    return;
  }
  // The second: the process ends at once, as the signal's own default action ends it.
  std::signal(number, SIG_DFL);
  std::raise(number);
}

}  // namespace

void catch_quit_signals() {
  static const bool installed = [] {
    struct sigaction action = {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a read or write the signal interrupts goes on
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return true;
  }();
  (void)installed;
}

bool take_quit_signal() { return signal_waiting.exchange(false); }

void forget_quit_signals() {
  signal_waiting.store(false);
  signals_seen.store(0);
}

}  // namespace platform::os
