#include "term/vt_keys.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "io/capture_pipe_testing.h"
#include "term/interrupt.h"
#include "term/keys.h"
#include "term/terminal_state.h"
#include "term/vt_console.h"
#include "text/charset_testing.h"

namespace orv {
namespace {

std::vector<std::string> read_keys(const std::string& input, KeyInput kind, int count) {
  CapturePipe pipe;
  pipe.put(input);
  pipe.close_write();
  VtKeys keys(pipe.read_fd(), kind);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(keys.read_key());
  return out;
}

using Keys = std::vector<std::string>;

TEST(VtKeysPlain, BytesAreKeysAndEveryLineEndIsOneEnter) {
  EXPECT_EQ(read_keys("ab\r\ncd\nef\r\rg\n\n", KeyInput::plain, 12),
            (Keys{"a", "b", "\r", "c", "d", "\r", "e", "f", "\r", "\r", "g", "\r"}));
}

TEST(VtKeysPlain, EndOfInputReadsAsEnterEveryTime) {
  EXPECT_EQ(read_keys("x", KeyInput::plain, 4), (Keys{"x", "\r", "\r", "\r"}));
  EXPECT_EQ(read_keys("", KeyInput::plain, 2), (Keys{"\r", "\r"}));
}

TEST(VtKeysPlain, EscapeSequencesAndHighBytesStayAsTheyCame) {
  const ScopedCharset cp866(Charset::cp866);
  EXPECT_EQ(read_keys("\x1b[A\xd0\x90\x7f", KeyInput::plain, 6),
            (Keys{"\x1b", "[", "A", "\xd0", "\x90", "\x7f"}));
}

TEST(VtKeysPlain, Utf8CharactersAreTheirCodePage866Keys) {
  const std::string refused = extended_key(scan::refused) + "\xe5\xaf\x86";  // 密
  EXPECT_EQ(read_keys("\x1b[A\xd0\x90\x7f", KeyInput::plain, 5),
            (Keys{"\x1b", "[", "A", "\x80", "\x7f"}));
  // Not UTF-8: code page 866 bytes already. A character the code page lacks is refused.
  EXPECT_EQ(read_keys("\xae\xe2\xe5\xaf\x86z\xd0", KeyInput::plain, 6),
            (Keys{"\xae", "\xe2", refused, "z", "\xd0", "\r"}));
}

TEST(VtKeysTerminal, DecodesSequencesAndResolvesALoneEsc) {
  const std::string up = extended_key(scan::up);
  EXPECT_EQ(read_keys("a\x1b[A\x1b[3~\x7f\xd0\x90\x1b", KeyInput::terminal, 7),
            (Keys{"a", up, extended_key(scan::del), "\b", "\x80", "\x1b", "\r"}));
}

TEST(VtKeysTerminal, UnfinishedSequenceAtTheEndIsDropped) {
  EXPECT_EQ(read_keys("\x1b[1;5", KeyInput::terminal, 1), (Keys{"\r"}));
}

TEST(VtKeys, RecordedSignalEndsTheWaitWithNothing) {
  for (KeyInput kind : {KeyInput::plain, KeyInput::terminal}) {
    clear_pending_signal();
    CapturePipe pipe;
    pipe.put("abc");
    VtKeys keys(pipe.read_fd(), kind);
    EXPECT_EQ(keys.read_key(), "a");
    raise_pending_signal(SIGTERM);
    EXPECT_EQ(keys.read_key(), "");
    clear_pending_signal();
  }
}

TEST(VtKeys, SignalArrivingDuringABlockedReadEndsIt) {
  install_interrupt_handlers();
  clear_pending_signal();
  CapturePipe pipe;  // nothing is ever written: only the signal can end the wait
  VtKeys keys(pipe.read_fd(), KeyInput::terminal);
  const pthread_t reader = pthread_self();
  std::thread sender([reader] {
    while (pending_signal() == 0) {
      pthread_kill(reader, SIGINT);
      std::this_thread::yield();
    }
  });
  EXPECT_EQ(keys.read_key(), "");
  sender.join();
  EXPECT_EQ(pending_signal(), SIGINT);
  clear_pending_signal();
}

// A signal that is already waiting to be delivered when the key wait starts (as one
// arriving just after the last check would be) must end the wait, not sit until a key.
TEST(VtKeys, SignalPendingAsTheWaitStartsEndsIt) {
  install_interrupt_handlers();
  clear_pending_signal();
  CapturePipe pipe;
  sigset_t term_only;
  sigemptyset(&term_only);
  sigaddset(&term_only, SIGTERM);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &term_only, &before);
  raise(SIGTERM);  // held back by the mask: not yet recorded
  ASSERT_EQ(pending_signal(), 0);
  // A key arrives later in any case, so a wait that misses the signal returns "x".
  std::thread typist([&pipe] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    pipe.put("x");
  });
  VtKeys keys(pipe.read_fd(), KeyInput::terminal);
  EXPECT_EQ(keys.read_key(), "");
  EXPECT_EQ(pending_signal(), SIGTERM);
  typist.join();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  clear_pending_signal();
}

// A pseudo-terminal: the test plays the terminal on the master side.
class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave, &original), 0);
  }
  void TearDown() override {
    restore_terminal();
    close(master);
    close(slave);
  }
  termios modes() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
  // What the program wrote to the terminal, collected until it has been quiet a while.
  std::string written() const { return read_until_quiet(master, 200); }
  void type(const std::string& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int master = -1;
  int slave = -1;
  termios original{};
};

TEST_F(PtyTest, RawModeWhileReadingKeepsSignalsAndIsRestored) {
  ASSERT_NE(original.c_lflag & ICANON, 0u);
  VtKeys keys(slave, VtKeys::input_kind_for(slave));
  type("k");
  EXPECT_EQ(keys.read_key(), "k");
  const termios raw = modes();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u);
  restore_terminal();
  const termios back = modes();
  EXPECT_EQ(back.c_lflag, original.c_lflag);
  EXPECT_EQ(back.c_iflag, original.c_iflag);
  EXPECT_EQ(back.c_cc[VMIN], original.c_cc[VMIN]);
}

TEST_F(PtyTest, TerminalGuardRestoresModesAndColoursWhenItGoesAway) {
  {
    VtKeys keys(slave, KeyInput::terminal);
    VtConsole console(slave, OutputStyle::vt, &keys);
    TerminalGuard guard;  // goes first, as in the process's own terminal
    type("\x1b[D");
    EXPECT_EQ(keys.read_key(), extended_key(scan::left));
    console.color(14, 0);
    console.set_cursor_visible(false);
  }
  EXPECT_EQ(modes().c_lflag, original.c_lflag);
  const std::string shown = written();
  EXPECT_NE(shown.find("\x1b[0m\x1b[?25h"), std::string::npos) << shown;
}

TEST_F(PtyTest, CursorQueryUsesTheTerminalsAnswerAndKeepsOtherKeys) {
  VtKeys keys(slave, KeyInput::terminal);
  VtConsole console(slave, OutputStyle::vt, &keys);
  termios raw = original;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  type("q\x1b[12;34R");  // a key typed ahead, then the answer
  EXPECT_EQ(console.row(), 12);
  EXPECT_EQ(console.column(), 34);
  EXPECT_EQ(written(), "\x1b[6n");
  EXPECT_EQ(keys.read_key(), "q");
  console.print("ab");
  EXPECT_EQ(console.column(), 36);
  tcsetattr(slave, TCSANOW, &original);
}

TEST_F(PtyTest, CursorQueryWithoutAnswerFallsBackToTracking) {
  VtKeys keys(slave, KeyInput::terminal);
  VtConsole console(slave, OutputStyle::vt, &keys);
  console.print("Label: ");
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 8);
}

}  // namespace
}  // namespace orv
