/*
 * Compares the throttled pack loop with a reference that draws each pack on a screen of its own. A
 * drawn entry is matched to its reference by the pack number parsed from its text, so the tests
 * need not know beforehand which packs are skipped. The PackScreen test follows the cursor through
 * a pass, the scan and the return for a second pass.
 */
#include "ui/pack_progress.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "format/number_text.h"
#include "term/memory_screen_testing.h"
#include "ui/progress_bar.h"
#include "ui/progress_bar_testing.h"

namespace orv {
namespace {

// Screen and bar come as a pair because the fill carries over from one draw to the next: a shared
// bar would let one loop disturb the other.
struct Screen {
  MemoryScreen screen;
  ProgressBar bar;
};

// Drawing every pack: the bar and the line for each pack, one transcript entry per pack.
void draw_every_pack(Screen& s, std::int64_t count) {
  for (std::int64_t i = 1; i <= count; ++i) {
    int max = ProgressBar::full_width;
    s.screen.color(11, 1);
    advance_and_draw(s.bar, s.screen, 1, 1, max,
                     static_cast<int>(ProgressBar::full_width * i / count));
    s.screen.color(7, 0);
    s.screen.print_line("Complete" + num(100 * i / count) + "% /" + num(i) + " pack of" +
                        num(count));
  }
}

// In "Complete 50% / 2 pack of 4" the text after the slash is " 2 pack of 4"; stoll skips the
// space and stops after the 2.
std::int64_t pack_of(const std::string& line) {
  const std::size_t slash = line.rfind("% /");
  return std::stoll(line.substr(slash + 3));
}

// The line without its pack number: what else it shows.
std::string without_pack(const std::string& line) { return line.substr(0, line.rfind("% /")); }

TEST(PackProgress, DrawsWhatEveryPackWouldShowWheneverMoreThanThePackNumberChanges) {
  // 160 is the largest count at which each pack moves the bar. With 161, pack 1 has share 0 and
  // steps the fill to 1, and pack 2 has share 320 / 161 = 1, so the fill stays.
  for (const std::int64_t count : {1, 3, 160, 161, 1000, 65535}) {
    Screen every;
    draw_every_pack(every, count);
    const std::vector<std::string>& reference = every.screen.transcript();
    Screen s;
    PackProgress progress(s.screen, s.bar, count);
    for (std::int64_t i = 1; i <= count; ++i) progress.show(i);
    const std::vector<std::string>& drawn = s.screen.transcript();
    std::set<std::int64_t> packs;
    for (const std::string& line : drawn) {
      const std::int64_t i = pack_of(line);
      ASSERT_EQ(line, reference[static_cast<std::size_t>(i - 1)])
          << "pack " << i << " of " << count;
      packs.insert(i);
    }
    // The set drops duplicates, so equal sizes mean that no pack was drawn twice.
    ASSERT_EQ(packs.size(), drawn.size()) << count;
    EXPECT_EQ(drawn.back(), reference.back()) << count;
    for (int row = 1; row <= Console::rows; ++row) {
      EXPECT_EQ(s.screen.row_full(row), every.screen.row_full(row)) << "final screen, row " << row;
    }
    for (std::int64_t i = 1; i <= count; ++i) {
      // Pack 1 has no predecessor; testing for it first keeps the index i - 2 from going below 0.
      const bool changes = i == 1 || without_pack(reference[static_cast<std::size_t>(i - 1)]) !=
                                         without_pack(reference[static_cast<std::size_t>(i - 2)]);
      if (changes) {
        ASSERT_TRUE(packs.count(i)) << "pack " << i << " of " << count << " changes the screen";
      }
    }
    std::int64_t previous = 0;
    for (const std::int64_t i : packs) {
      // Multiples of 64 bound the gap, and after the last multiple the final pack closes a shorter
      // one.
      EXPECT_LE(i - previous, PackProgress::progress_every) << count;
      previous = i;
    }
    if (count <= ProgressBar::full_width) {
      EXPECT_EQ(packs.size(), static_cast<std::size_t>(count));
    }
  }
}

TEST(PackProgress, AFullContainerDrawsAFewThousandTimesNotEveryPack) {
  Screen s;
  PackProgress progress(s.screen, s.bar, 65535);
  for (std::int64_t i = 1; i <= 65535; ++i) progress.show(i);
  // Multiples of 64 account for 65535 / 64 = 1023 draws; changes of the bar and the percentage add
  // a few hundred more.
  EXPECT_LT(s.screen.transcript().size(), 2000U);
  EXPECT_EQ(s.screen.row_text(1), std::string(80, ProgressBar::full_block));
  EXPECT_EQ(s.screen.row_text(2), "Complete 100% / 65535 pack of 65535");
}

TEST(PackProgress, OffATerminalOnlyTheLastPackIsDrawn) {
  for (const std::int64_t count : {1, 3, 2784}) {
    Screen every;
    draw_every_pack(every, count);
    Screen s;
    s.screen.set_on_terminal(false);
    PackProgress progress(s.screen, s.bar, count);
    for (std::int64_t i = 1; i <= count; ++i) progress.show(i);
    ASSERT_EQ(s.screen.transcript().size(), 1u) << count;
    EXPECT_EQ(s.screen.transcript().back(), every.screen.transcript().back()) << count;
    // The bar is full although nothing was drawn before, since show() moves the fill for skipped
    // packs too.
    EXPECT_EQ(s.screen.row_full(1), every.screen.row_full(1)) << "the full bar, " << count;
  }
}

// Salvage's scan comes between the pass that failed and salvage's own pass: it draws in
// the failed pass's bar and line, so the second pass still finds them and draws over.
TEST(PackScreen, TheScanOfADamagedContainerDrawsOverTheFailedPass) {
  Screen s;
  PackScreen screen(s.screen, s.bar);
  screen.pass_title("Decoding file `a` to `b`");
  screen.packs_begin(4);
  screen.pack(1);
  screen.pack(2);
  // The scan's share is 160 * 512 / 2048 = 40 half cells, which is 20 full cells, and 100 * 512 /
  // 2048 = 25 percent.
  screen.scanned(512, 2048);
  EXPECT_EQ(s.screen.row_text(1), "Decoding file `a` to `b`");
  EXPECT_EQ(s.screen.row_full(2).substr(0, 20), std::string(20, ProgressBar::full_block));
  // Pack 2 of 4 had filled 40 cells, so an unfilled cell 21 shows that the scan shortened the bar.
  EXPECT_NE(s.screen.at(2, 21), ProgressBar::full_block);
  EXPECT_EQ(s.screen.row_text(3), "Scanned 25% / 512 of 2048 bytes");
  EXPECT_EQ(s.screen.cursor_row(), 4);
  EXPECT_EQ(s.screen.cursor_column(), 1);
  screen.second_pass(false);
  EXPECT_EQ(s.screen.cursor_row(), 1);

  // A title that a long name wraps onto a second row: the bar is on the third, and a
  // second pass goes back to the title's first row, or with the title kept to the bar.
  const std::string title = "Decoding file `" + std::string(70, 'n') + ".orv` to `b`";
  for (const bool keep_title : {false, true}) {
    Screen wrapped;
    PackScreen wide(wrapped.screen, wrapped.bar);
    wide.pass_title(title);
    wide.packs_begin(4);
    wide.pack(1);
    wide.scanned(1024, 2048);
    // The title has 97 characters, so its last 17 wrap onto row 2 of the 80-column screen.
    EXPECT_EQ(wrapped.screen.row_text(2), title.substr(80));
    EXPECT_EQ(wrapped.screen.row_full(3).substr(0, 40), std::string(40, ProgressBar::full_block));
    EXPECT_EQ(wrapped.screen.row_text(4), "Scanned 50% / 1024 of 2048 bytes");
    EXPECT_EQ(wrapped.screen.cursor_row(), 5);
    wide.second_pass(keep_title);
    EXPECT_EQ(wrapped.screen.cursor_row(), keep_title ? 3 : 1);
  }

  Screen off;
  off.screen.set_on_terminal(false);
  PackScreen piped(off.screen, off.bar);
  piped.pass_title("Test file `a`");
  piped.packs_begin(1);
  piped.pack(1);
  // The single pack is also the last, so it was drawn even off a terminal; the scan must add
  // nothing to that.
  const std::size_t drawn = off.screen.transcript().size();
  piped.scanned(512, 2048);
  EXPECT_EQ(off.screen.transcript().size(), drawn);
}

}  // namespace
}  // namespace orv
