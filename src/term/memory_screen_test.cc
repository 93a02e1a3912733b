/*
 * Checks the test doubles themselves, so that tests built on them can trust what they report. The
 * screen tests print near the edges of the 80x25 grid and read back cells, cursor, transcript and
 * the count of bad calls. The key tests read a script past its end and through an interrupt, which
 * leaves its mark in the process-wide pending signal.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "term/interrupt.h"
#include "term/keys.h"
#include "term/memory_screen_testing.h"

namespace orv {
namespace {

TEST(MemoryScreen, PrintKeepsColoursPerCellAndAdvancesCursor) {
  MemoryScreen s;
  s.locate(3, 10);
  s.color(11, 1);
  s.print("ab");
  s.color(7, 0);
  s.print("c");
  EXPECT_EQ(s.row_text(3), std::string(9, ' ') + "abc");
  EXPECT_EQ(s.fg(3, 10), 11);
  EXPECT_EQ(s.bg(3, 11), 1);
  EXPECT_EQ(s.fg(3, 12), 7);
  EXPECT_EQ(s.bg(3, 12), 0);
  EXPECT_EQ(s.row(), 3);
  EXPECT_EQ(s.column(), 13);
  EXPECT_EQ(s.row_full(3).size(), 80u);
}

TEST(MemoryScreen, TextPastColumn80WrapsAndTheLastRowScrolls) {
  MemoryScreen s;
  s.locate(25, 79);
  // The x and y fill columns 79 and 80 of row 25; the z wraps first, which scrolls them up to row
  // 24, and lands in column 1.
  s.print("xyz");
  EXPECT_EQ(s.at(24, 79), 'x');
  EXPECT_EQ(s.at(24, 80), 'y');
  EXPECT_EQ(s.at(25, 1), 'z');
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.column(), 2);
  EXPECT_EQ(s.invalid_calls(), 0);
}

TEST(MemoryScreen, FullRowThenLineEndTakesOneRow) {
  MemoryScreen s;
  s.print(std::string(80, '-'));
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.column(), 80);
  s.newline();
  EXPECT_EQ(s.row(), 2);
  EXPECT_EQ(s.column(), 1);
  s.print("x");
  EXPECT_EQ(s.row_text(2), "x");
}

TEST(MemoryScreen, FullBottomRowScrollsOnlyWhenMoreFollows) {
  MemoryScreen s;
  s.print("top");
  s.locate(25, 1);
  s.print(std::string(80, '#'));
  EXPECT_EQ(s.row_text(1), "top");
  // Moving the cursor drops the wrap left pending by the full row, so the "!" overwrites the last
  // '#' without scrolling.
  s.locate(25, 80);
  s.print("!");
  EXPECT_EQ(s.row_text(1), "top");
  s.print("?");
  EXPECT_EQ(s.row_text(1), "");
  EXPECT_EQ(s.row_text(24), std::string(79, '#') + "!");
  EXPECT_EQ(s.row_text(25), "?");
}

TEST(MemoryScreen, ClearUsesCurrentColoursAndHomesCursor) {
  MemoryScreen s;
  s.print("junk");
  s.color(14, 4);
  s.clear();
  EXPECT_EQ(s.row_text(1), "");
  EXPECT_EQ(s.fg(25, 80), 14);
  EXPECT_EQ(s.bg(1, 1), 4);
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.column(), 1);
  EXPECT_EQ(s.clear_count(), 1);
}

TEST(MemoryScreen, TranscriptRecordsEndedLines) {
  MemoryScreen s;
  s.print("one ");
  // Moving the cursor does not end the line: the transcript follows the order of printing, not the
  // place on screen.
  s.locate(10, 1);
  s.print_line("two");
  s.print("three");
  ASSERT_EQ(s.transcript().size(), 1u);
  EXPECT_EQ(s.transcript()[0], "one two");
  EXPECT_EQ(s.pending(), "three");
}

TEST(MemoryScreen, OutOfRangeCallsAreCountedAndClamped) {
  MemoryScreen s;
  // Row and column are both out of range, yet this counts as one invalid call; the colour call
  // below adds the second.
  s.locate(0, 81);
  s.color(16, -1);
  EXPECT_EQ(s.invalid_calls(), 2);
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.column(), 80);
  EXPECT_EQ(s.current_fg(), 15);
  EXPECT_EQ(s.current_bg(), 0);
}

TEST(ScriptedKeys, YieldsScriptThenEnterForever) {
  ScriptedKeys k;
  k.text("ab").extended(scan::left).escape();
  EXPECT_EQ(k.read_key(), "a");
  EXPECT_EQ(k.read_key(), "b");
  // Scan code 75 is 'K'; the explicit length keeps the leading zero byte.
  EXPECT_EQ(k.read_key(), std::string("\0K", 2));
  EXPECT_EQ(k.read_key(), "\x1b");
  EXPECT_EQ(k.read_key(), "\r");
  EXPECT_EQ(k.read_key(), "\r");
  EXPECT_EQ(k.reads(), 6);
}

TEST(ScriptedKeys, InterruptRecordsSignalAndReadsEmpty) {
  // The pending signal outlives a test, so it is cleared before and after.
  clear_pending_signal();
  ScriptedKeys k;
  k.text("a").interrupt(SIGINT);
  EXPECT_EQ(k.read_key(), "a");
  EXPECT_EQ(pending_signal(), 0);
  EXPECT_EQ(k.read_key(), "");
  EXPECT_EQ(pending_signal(), SIGINT);
  clear_pending_signal();
}

}  // namespace
}  // namespace orv
