/*
 * Turns pack and byte counts into a bar with a percentage line, and moves the cursor so that a
 * later pass can draw over an earlier one. Pack loops and the scan share one bar, so its fill
 * carries over between them. The scan and the return to the first pass act only while the cursor
 * stands two rows below the bar's row.
 */
#include "ui/pack_progress.h"

#include <algorithm>
#include <string>

#include "format/number_text.h"

namespace orv {
namespace {

constexpr int bar_fg = 11;
constexpr int bar_bg = 1;
constexpr int normal_fg = 7;
constexpr int normal_bg = 0;

}  // namespace

PackProgress::PackProgress(Console& console, ProgressBar& bar, std::int64_t count)
    : console_(console), bar_(bar), row_(std::min(console.row(), Console::rows)), count_(count) {}

void PackProgress::show(std::int64_t i) {
  // Exact integer shares, so the last pack always reads 100 %.
  const auto fill = static_cast<int>(ProgressBar::full_width * i / count_);
  const std::int64_t percent = 100 * i / count_;
  int max = ProgressBar::full_width;
  // Must run before the early return below: a fill of 0 steps the bar by one half cell instead of
  // setting it, so a skipped call would change later bars.
  const bool bar_moved = bar_.advance(max, fill);
  const bool seen =
      bar_moved || percent != percent_ || i == 1 || i == count_ || i % progress_every == 0;
  percent_ = percent;
  // Off a terminal every redraw would be one more line: only the last pack's stays.
  if (!seen || (!console_.on_terminal() && i != count_)) return;
  console_.color(bar_fg, bar_bg);
  bar_.draw(console_, row_, 1, max);
  console_.color(normal_fg, normal_bg);
  // num() puts a space before the number, so the text in front of it ends without one.
  console_.print_line("Complete" + num(percent) + "% /" + num(i) + " pack of" + num(count_));
}

// The bar and the "Complete" line: the rows a pass takes below its title.
constexpr int rows_below_title = 2;

void PackScreen::scanned(std::int64_t at, std::int64_t total) {
  if (title_row_ == 0 || total <= 0 || !console_.on_terminal() || console_.column() != 1) return;
  const int row = console_.row();
  if (row - bar_row_ != rows_below_title) return;
  int max = ProgressBar::full_width;
  bar_.advance(max, static_cast<int>(ProgressBar::full_width * at / total));
  console_.color(bar_fg, bar_bg);
  bar_.draw(console_, bar_row_, 1, max);
  console_.color(normal_fg, normal_bg);
  console_.locate(bar_row_ + 1, 1);
  console_.print("Scanned" + num(100 * at / total) + "% / " + std::to_string(at) + " of " +
                 std::to_string(total) + " bytes");
  // The "Complete" line drawn here before may be longer, and its tail would stay visible.
  console_.clear_line_end();
  console_.locate(row, 1);
}

void back_to_first_pass(Console& console, int title_row, int bar_row, bool keep_title) {
  if (title_row == 0 || !console.on_terminal() || console.column() != 1) return;
  if (console.row() - bar_row != rows_below_title) return;
  console.locate(keep_title ? bar_row : title_row, 1);
}

}  // namespace orv
