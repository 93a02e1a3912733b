/*
 * Checks how messages are converted for the log, the status and wording of signal ends, and what
 * the screen holds after an abnormal end. The first two tests run tables of cases; the last
 * dirties a MemoryScreen and then examines every cell of it.
 */
#include "cli/abnormal_end.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <tuple>

#include "term/memory_screen_testing.h"

namespace orv {
namespace {

TEST(ScreenText, Utf8LettersOfCodePage866BecomeTheirBytes) {
  // In the second row eight Cyrillic letters of two bytes each and a space, 17 bytes in all,
  // become 9.
  const std::pair<std::string, std::string> cases[] = {
      {"plain ASCII `x`", "plain ASCII `x`"},
      {"\xD0\x9D\xD0\xB5 \xD0\xB2\xD0\xB5\xD1\x80\xD0\xBD\xD1\x8B\xD0\xB9",
       "\x8D\xA5 \xA2\xA5\xE0\xAD\xEB\xA9"},
      {"\xE2\x96\x88", "\xDB"},    // full block
      {"\xE2\x82\xAC", "_"},       // the euro sign has no byte: shown as a file name stores it
      {"\xD0", "\xD0"},            // cut sequence: kept
      {"\xD0x\x9D", "\xD0x\x9D"},  // broken sequence: kept
      {"\x8D\xA5", "\x8D\xA5"},    // bytes already in code page 866
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(screen_text(in), out) << in;
}

TEST(SignalEnd, StatusIsOneHundredTwentyEightPlusTheSignalAndTheMessageNamesIt) {
  // The literal statuses rest on Linux signal numbers, such as 10 for SIGUSR1. The last row is
  // computed because SIGRTMIN is not a compile-time constant in the C library.
  const std::tuple<int, int, std::string> cases[] = {
      {SIGINT, 130, "Orvantis aborted. Interrupted (Ctrl-C)"},
      {SIGTERM, 143, "Orvantis aborted. Terminated (SIGTERM)"},
      {SIGHUP, 129, "Orvantis aborted. Hung up (SIGHUP)"},
      {SIGQUIT, 131, "Orvantis aborted. Quit (SIGQUIT)"},
      {SIGUSR1, 138, "Orvantis aborted. Stopped by SIGUSR1"},
      {SIGALRM, 142, "Orvantis aborted. Stopped by SIGALRM"},
      {SIGRTMIN + 2, 128 + SIGRTMIN + 2, "Orvantis aborted. Stopped by SIGRTMIN+2"},
  };
  for (const auto& [signo, status, message] : cases) {
    EXPECT_EQ(signal_end(signo).status, status) << signo;
    EXPECT_EQ(signal_end(signo).message, message) << signo;
  }
  EXPECT_EQ(abort_end("x").status, 64);
}

TEST(Orvcomlete, ClearsInGreyOnBlackAndLeavesTheMessageAlone) {
  MemoryScreen screen;
  // Text and colours other than 7 on 0 are set first, so anything the clearing missed would show
  // up below.
  screen.color(11, 1);
  screen.print_line("a field and some output");
  screen.color(14, 0);
  const int status = show_abnormal_end(screen, nullptr, abort_end("Orvantis aborted. LOGIN ERROR"));
  EXPECT_EQ(status, 64);
  EXPECT_EQ(screen.row_text(1), "Orvantis aborted. LOGIN ERROR");
  for (int r = 1; r <= Console::rows; ++r) {
    for (int c = 1; c <= Console::columns; ++c) {
      ASSERT_EQ(screen.fg(r, c), 7);
      ASSERT_EQ(screen.bg(r, c), 0);
      // Row 1 holds the message, so only the rows under it must be blank.
      if (r > 1) {
        ASSERT_EQ(screen.at(r, c), ' ');
      }
    }
  }
  EXPECT_EQ(screen.cursor_row(), 2);
}

}  // namespace
}  // namespace orv
