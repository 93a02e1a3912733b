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

std::int64_t pack_of(const std::string& line) {
  const std::size_t slash = line.rfind("% /");
  return std::stoll(line.substr(slash + 3));
}

// The line without its pack number: what else it shows.
std::string without_pack(const std::string& line) { return line.substr(0, line.rfind("% /")); }

TEST(PackProgress, DrawsWhatEveryPackWouldShowWheneverMoreThanThePackNumberChanges) {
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
    ASSERT_EQ(packs.size(), drawn.size()) << count;
    EXPECT_EQ(drawn.back(), reference.back()) << count;
    for (int row = 1; row <= Console::rows; ++row) {
      EXPECT_EQ(s.screen.row_full(row), every.screen.row_full(row)) << "final screen, row " << row;
    }
    for (std::int64_t i = 1; i <= count; ++i) {
      const bool changes = i == 1 || without_pack(reference[static_cast<std::size_t>(i - 1)]) !=
                                         without_pack(reference[static_cast<std::size_t>(i - 2)]);
      if (changes) {
        ASSERT_TRUE(packs.count(i)) << "pack " << i << " of " << count << " changes the screen";
      }
    }
    std::int64_t previous = 0;
    for (const std::int64_t i : packs) {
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
    EXPECT_EQ(s.screen.row_full(1), every.screen.row_full(1)) << "the full bar, " << count;
  }
}

}  // namespace
}  // namespace orv
