/*
 * Keeps the fill in half cells and turns it into characters: full blocks, one end cell that is
 * half or full, then colons up to `max`. Callers pass draw() the `max` that advance() corrected.
 */
#include "ui/progress_bar.h"

#include <string>

namespace orv {
namespace {

constexpr int normal_fg = 7;
constexpr int normal_bg = 0;

// n / 2 rounded to the nearest whole number, halves to the even one.
int half_to_even(int n) {
  // Rounds down first, for negative n too: 3 gives 1, which is odd and becomes 2, while 5 gives 2
  // and stays.
  const int down = n >= 0 ? n / 2 : -((-n + 1) / 2);
  if (n % 2 == 0) return down;
  return down % 2 == 0 ? down : down + 1;
}

}  // namespace

bool ProgressBar::advance(int& max, int init) {
  const int before = dots_;
  if (max <= 0 || max > full_width) max = full_width;
  if (dots_ != max) ++dots_;
  if (init != 0) dots_ = init;
  if (init > max) max = init;
  return dots_ != before;
}

void ProgressBar::draw(Console& console, int pos_row, int pos_col, int max) const {
  // The end cell is left out here: 7 dots give 3 blocks plus a half block.
  const int blocks = (dots_ - 1) / 2;
  const char end = (dots_ % 2 != 0) ? half_block : full_block;
  console.locate(pos_row, pos_col);
  std::string cells(static_cast<std::size_t>(blocks > 0 ? blocks : 0), full_block);
  cells.push_back(end);
  const int colons = half_to_even(max - 2 * blocks - 2);
  if (colons > 0) cells.append(static_cast<std::size_t>(colons), unfilled);
  console.print(cells);
}

void completed(Console& console, std::string_view text) {
  console.color(normal_fg, normal_bg);
  console.clear();
  console.print_whole_outside_line(text);
}

}  // namespace orv
