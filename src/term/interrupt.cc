#include "term/interrupt.h"

#include <csignal>

namespace orv {
namespace {

volatile std::sig_atomic_t recorded = 0;

constexpr int recorded_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void record_signal(int signo) {
  if (recorded == 0) recorded = signo;
}

}  // namespace

void install_interrupt_handlers() {
  struct sigaction sa {};
  sa.sa_handler = record_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read must return so the run can unwind
  for (int signo : recorded_signals) sigaction(signo, &sa, nullptr);
}

sigset_t interrupt_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : recorded_signals) sigaddset(&set, signo);
  return set;
}

int pending_signal() { return recorded; }

void clear_pending_signal() { recorded = 0; }

void raise_pending_signal(int signo) {
  if (recorded == 0) recorded = signo;
}

}  // namespace orv
