#include "term/interrupt.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "io/capture_pipe_testing.h"
#include "io/exit_cleanup.h"
#include "term/terminal_state.h"

namespace orv {
namespace {

// Every signal that ends a process by default is recorded instead, so the run can
// unwind; the real-time ones included.
TEST(Interrupt, EverySignalThatWouldEndTheProcessIsRecorded) {
  install_interrupt_handlers();
  const int signals[] = {SIGINT,  SIGTERM,  SIGHUP,       SIGPIPE, SIGQUIT, SIGUSR1,
                         SIGUSR2, SIGALRM,  SIGVTALRM,    SIGPROF, SIGXCPU, SIGIO,
                         SIGPWR,  SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
  const sigset_t set = interrupt_signals();
  for (int signo : signals) {
    clear_pending_signal();
    EXPECT_EQ(sigismember(&set, signo), 1) << signo;
    ASSERT_EQ(raise(signo), 0);
    EXPECT_EQ(pending_signal(), signo) << signo;
  }
  clear_pending_signal();
}

TEST(Interrupt, FileSizeLimitIsIgnoredSoWritesFail) {
  install_interrupt_handlers();
  struct sigaction sa {};
  ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &sa), 0);
  EXPECT_EQ(sa.sa_handler, SIG_IGN);
  const sigset_t set = interrupt_signals();
  EXPECT_EQ(sigismember(&set, SIGXFSZ), 0);
}

// A pseudo-terminal whose slave stands in for the run's keyboard.
struct Pty {
  Pty() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) tcgetattr(slave, &cooked);
    raw = cooked;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  }
  ~Pty() {
    restore_terminal();
    ::close(master);
    ::close(slave);
  }
  // Raw mode as the key reader enters it.
  void enter_raw() {
    remember_input_modes(slave, cooked);
    tcsetattr(slave, TCSANOW, &raw);
    note_raw_modes(raw);
  }
  tcflag_t lflag() const {
    termios t{};
    tcgetattr(slave, &t);
    return t.c_lflag & (ICANON | ECHO);
  }
  int master = -1;
  int slave = -1;
  termios cooked{};
  termios raw{};
};

TEST(Interrupt, StoppedRunLeavesTheTerminalCookedAndContinuesRaw) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  CapturePipe screen;
  pty.enter_raw();
  note_output_changes(screen.write_fd(), true, true, false);
  suspend_terminal();
  EXPECT_EQ(pty.lflag(), ICANON | ECHO);
  EXPECT_EQ(screen.drain(), "\x1b[0m\x1b[?25h");
  resume_terminal();
  EXPECT_EQ(pty.lflag(), 0u);
  EXPECT_EQ(screen.drain(), "\x1b[?25l");  // the cursor stays hidden as before the stop
  // A shell that reset the modes while the run was stopped by SIGSTOP: raw again.
  tcsetattr(pty.slave, TCSANOW, &pty.cooked);
  resume_terminal();
  EXPECT_EQ(pty.lflag(), 0u);
  restore_terminal();
  EXPECT_EQ(pty.lflag(), ICANON | ECHO);
  resume_terminal();  // after the end of the run nothing comes back
  EXPECT_EQ(pty.lflag(), ICANON | ECHO);
}

// Ctrl-Z for real, in a child of its own process group: stopped with cooked modes, raw
// again as soon as it continues, before it reads anything.
TEST(Interrupt, CtrlZStopsWithTheTerminalRestored) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);
    install_interrupt_handlers();
    pty.enter_raw();
    raise(SIGTSTP);
    _exit(pty.lflag() == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  EXPECT_EQ(pty.lflag(), ICANON | ECHO);
  kill(child, SIGCONT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "raw mode was not re-applied on continuing";
  tcsetattr(pty.slave, TCSANOW, &pty.cooked);
}

// A crash restores the terminal and removes the temporary file, then ends the process
// with the signal (under the sanitizers their own report ends it).
TEST(Interrupt, CrashRestoresTheTerminalAndRemovesTheTemporaryFile) {
  for (int signo : {SIGSEGV, SIGBUS, SIGABRT}) {
    SCOPED_TRACE(signo);
    char dir[] = "/tmp/orv-crash-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string temp = std::string(dir) + "/.out.orv-tmp-abcdef";
    CapturePipe screen;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      install_interrupt_handlers();
      const int dir_fd = ::open(dir, O_RDONLY | O_DIRECTORY);
      const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (dir_fd < 0 || fd < 0 || hold_temp_file(dir_fd, ".out.orv-tmp-abcdef") < 0) _exit(2);
      note_output_changes(screen.write_fd(), true, false, false);
      if (signo == SIGABRT) std::abort();
      kill(getpid(), signo);
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFEXITED(status) && (WEXITSTATUS(status) == 2 || WEXITSTATUS(status) == 3))
        << "the child did not crash: " << status;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signo);
#endif
    struct stat st {};
    EXPECT_NE(::stat(temp.c_str(), &st), 0) << "temporary file left";
    EXPECT_EQ(screen.drain().substr(0, 4), "\x1b[0m");
    ::unlink(temp.c_str());
    ::rmdir(dir);
  }
}

}  // namespace
}  // namespace orv
