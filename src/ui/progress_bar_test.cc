/*
 * Checks the bar by the characters and colours it leaves on an in-memory screen, and `max` by the
 * value handed back to the caller. Most cases start with a new bar, because the fill outlives a
 * single draw; one test relies on exactly that.
 */
#include "ui/progress_bar.h"

#include <gtest/gtest.h>

#include <string>

#include "term/memory_screen_testing.h"
#include "ui/progress_bar_testing.h"

namespace orv {
namespace {

constexpr char F = ProgressBar::full_block;
constexpr char H = ProgressBar::half_block;

std::string bar(int full, bool half, int colons) {
  std::string s(static_cast<std::size_t>(full), F);
  if (half) s.push_back(H);
  return s + std::string(static_cast<std::size_t>(colons), ':');
}

struct BarCase {
  int init;
  std::string row;
};

TEST(ProgressBar, DrawsTheFillLevelSetByInit) {
  // Each row adds up to 80 cells: init 7 gives 3 full blocks, a half block and (160 - 6 - 2) / 2 =
  // 76 colons.
  const BarCase cases[] = {
      {1, bar(0, true, 79)},   {2, bar(1, false, 79)},   {7, bar(3, true, 76)},
      {159, bar(79, true, 0)}, {160, bar(80, false, 0)},
  };
  for (const auto& c : cases) {
    MemoryScreen screen;
    ProgressBar progress;
    screen.color(11, 1);
    int max = 160;
    advance_and_draw(progress, screen, 3, 1, max, c.init);
    EXPECT_EQ(screen.row_full(3), c.row) << "init " << c.init;
    EXPECT_EQ(max, 160);
    EXPECT_EQ(screen.fg(3, 1), 11);
    EXPECT_EQ(screen.bg(3, 80), 1);
  }
}

TEST(ProgressBar, StepModeGrowsByOneHalfCellAndStopsAtMax) {
  MemoryScreen screen;
  ProgressBar progress;
  int max = 10;  // five cells
  const char* expected[] = {"\xDD::::", "\xDB::::", "\xDB\xDD:::", "\xDB\xDB:::", "\xDB\xDB\xDD::"};
  for (const char* row : expected) {
    advance_and_draw(progress, screen, 1, 1, max, 0);
    EXPECT_EQ(screen.row_text(1), row);
  }
  // The fill stands at 5 here, so five of these steps reach 10 and the other two must leave it
  // there.
  for (int i = 0; i < 7; ++i) advance_and_draw(progress, screen, 1, 1, max, 0);
  EXPECT_EQ(progress.dots(), 10);
  EXPECT_EQ(screen.row_text(1), std::string(5, F));
}

TEST(ProgressBar, FillLevelCarriesOverToTheNextBar) {
  MemoryScreen screen;
  ProgressBar progress;
  int max = 160;
  advance_and_draw(progress, screen, 1, 1, max, 4);
  // Init 0 adds one to the 4 left by the first bar: 5 half cells are two full blocks and a half.
  advance_and_draw(progress, screen, 2, 1, max, 0);
  EXPECT_EQ(screen.row_full(2), bar(2, true, 77));
}

TEST(ProgressBar, OutOfRangeMaxBecomes160InTheCallersVariable) {
  for (int given : {0, -4, 161, 200}) {
    MemoryScreen screen;
    ProgressBar progress;
    int max = given;
    advance_and_draw(progress, screen, 1, 1, max, 2);
    EXPECT_EQ(max, 160) << given;
    EXPECT_EQ(screen.row_full(1), bar(1, false, 79)) << given;
  }
}

TEST(ProgressBar, InitAboveMaxWidensMaxSoNoColonsFollow) {
  MemoryScreen screen;
  ProgressBar progress;
  int max = 20;
  // 30 half cells make 15 blocks from column 5 on, and with `max` widened to 30 no colons remain.
  advance_and_draw(progress, screen, 1, 5, max, 30);
  EXPECT_EQ(max, 30);
  EXPECT_EQ(screen.row_text(1), std::string(4, ' ') + std::string(15, F));
}

TEST(ProgressBar, LeavesTheCursorAfterTheBar) {
  MemoryScreen screen;
  ProgressBar progress;
  int max = 40;
  advance_and_draw(progress, screen, 4, 11, max, 5);
  EXPECT_EQ(screen.row(), 4);
  // A `max` of 40 half cells takes 20 columns, 11 to 30, whatever the fill.
  EXPECT_EQ(screen.column(), 31);
}

TEST(ProgressBar, CompletedClearsInGreyOnBlackAndShowsTheTextAlone) {
  MemoryScreen screen;
  screen.color(11, 1);
  screen.print_line("old text");
  completed(screen, "Orvantis aborted. LOGIN ERROR");
  EXPECT_EQ(screen.row_text(1), "Orvantis aborted. LOGIN ERROR");
  EXPECT_EQ(screen.row_text(2), "");
  EXPECT_EQ(screen.fg(1, 1), 7);
  EXPECT_EQ(screen.bg(1, 1), 0);
  // The text does not reach this cell, so its background shows that the colour was set before the
  // screen was cleared.
  EXPECT_EQ(screen.bg(5, 40), 0);
  EXPECT_EQ(screen.row(), 2);
  EXPECT_EQ(screen.column(), 1);
}

}  // namespace
}  // namespace orv
