#include "term/interrupt.h"

#include <poll.h>
#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "io/exit_cleanup.h"
#include "term/terminal_state.h"

namespace orv {
namespace {

// The run-ending signals with a fixed number and their usual names; the real-time ones
// are added at run time.
struct FixedSignal {
  int signo;
  const char* name;
};

constexpr FixedSignal fixed_recorded_signals[] = {
    {SIGINT, "SIGINT"},       {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},   {SIGPIPE, "SIGPIPE"},
    {SIGQUIT, "SIGQUIT"},     {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"},
    {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGXCPU, "SIGXCPU"}, {SIGIO, "SIGIO"},
#if defined(SIGPWR)
    {SIGPWR, "SIGPWR"},
#endif
#if defined(SIGSTKFLT)
    {SIGSTKFLT, "SIGSTKFLT"},
#endif
};

constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE, SIGSYS};

// What each crash signal did before, so the crash ends as it would have without us.
struct sigaction previous_crash_action[NSIG];

extern "C" void record_signal(int signo) { raise_pending_signal(signo); }

// Ctrl-Z: the terminal as the user had it while stopped, then raw mode again.
extern "C" void stop_with_terminal_restored(int) {
  const int saved_errno = errno;
  suspend_terminal();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction mine {};
  sigaction(SIGTSTP, &stop, &mine);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);  // the process stops here until SIGCONT
  pthread_sigmask(SIG_BLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &mine, nullptr);
  resume_terminal();
  errno = saved_errno;
}

extern "C" void continue_with_raw_mode(int) { resume_terminal(); }

// A crash: what can be put right without risk is, then the signal takes its course (a
// fault returns to the faulting instruction and meets it again; a sent signal is sent
// once more).
extern "C" void clean_up_after_crash(int signo, siginfo_t* info, void*) {
  restore_terminal();
  remove_temp_files();
  sigaction(signo, &previous_crash_action[signo], nullptr);
  if (info == nullptr || info->si_code <= 0 || signo == SIGABRT) raise(signo);
}

template <typename F>
void for_each_recorded_signal(F f) {
  for (const FixedSignal& fixed : fixed_recorded_signals) f(fixed.signo);
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) f(signo);
}

void install(int signo, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(signo, &sa, nullptr);
}

void install_crash_handlers() {
  static bool installed = false;  // a second call must not save our own handler
  if (installed) return;
  installed = true;
  for (int signo : crash_signals) {
    struct sigaction sa {};
    sa.sa_sigaction = clean_up_after_crash;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO;
    sigaction(signo, &sa, &previous_crash_action[signo]);
  }
}

}  // namespace

void install_interrupt_handlers() {
  // No SA_RESTART: a blocked read must return so the run can unwind.
  for_each_recorded_signal([](int signo) { install(signo, record_signal, 0); });
  install(SIGXFSZ, SIG_IGN, 0);
  install(SIGTSTP, stop_with_terminal_restored, SA_RESTART);
  install(SIGCONT, continue_with_raw_mode, SA_RESTART);
  install_crash_handlers();
}

std::string signal_abbreviation(int signo) {
  for (const FixedSignal& fixed : fixed_recorded_signals) {
    if (fixed.signo == signo) return fixed.name;
  }
  if (signo >= SIGRTMIN && signo <= SIGRTMAX) {
    return signo == SIGRTMIN ? "SIGRTMIN" : "SIGRTMIN+" + std::to_string(signo - SIGRTMIN);
  }
  return "signal " + std::to_string(signo);
}

sigset_t interrupt_signals() {
  sigset_t set;
  sigemptyset(&set);
  for_each_recorded_signal([&set](int signo) { sigaddset(&set, signo); });
  return set;
}

int wait_readable(int fd, int timeout_ms) {
  const sigset_t signals = interrupt_signals();
  sigset_t open_mask;
  pthread_sigmask(SIG_BLOCK, &signals, &open_mask);
  int ready = -1;
  errno = EINTR;
  if (pending_signal() == 0) {
    sigset_t wait_mask = open_mask;  // the recorded signals always reach the wait
    for (int signo = 1; signo < NSIG; ++signo) {
      if (sigismember(&signals, signo) == 1) sigdelset(&wait_mask, signo);
    }
    pollfd p{fd, POLLIN, 0};
    const timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    ready = ::ppoll(&p, 1, timeout_ms < 0 ? nullptr : &limit, &wait_mask);
  }
  const int saved = errno;
  pthread_sigmask(SIG_SETMASK, &open_mask, nullptr);
  errno = saved;
  return ready;
}

}  // namespace orv
