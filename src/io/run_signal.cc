/*
 * Keeps one signal number in a flag that is polled, not waited on.
 */
#include "io/run_signal.h"

#include <csignal>

namespace orv {
namespace {

volatile std::sig_atomic_t recorded = 0;

}  // namespace

int pending_signal() { return recorded; }

void clear_pending_signal() { recorded = 0; }

void raise_pending_signal(int signo) {
  // After 2 then 15, 2 stays.
  if (recorded == 0) recorded = signo;
}

}  // namespace orv
