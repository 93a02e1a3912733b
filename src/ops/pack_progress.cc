/*
 * Draws a pack loop's bar and percentage line, skipping redraws that would show nothing new except
 * at set packs, and can move the cursor back up to a title row.
 */
#include "ops/pack_progress.h"

#include <algorithm>

#include "ops/op_common.h"

namespace orv {
namespace {

constexpr int bar_fg = 11;
constexpr int bar_bg = 1;
constexpr int normal_fg = 7;
constexpr int normal_bg = 0;

}  // namespace

PackProgress::PackProgress(OpContext& ctx, std::int64_t count)
    : ctx_(ctx), row_(std::min(ctx.console.row(), Console::rows)), count_(count) {}

void PackProgress::show(std::int64_t i) {
  // Exact integer shares, so the last pack always reads 100 %.
  const auto fill = static_cast<int>(ProgressBar::full_width * i / count_);
  // Rounds down: pack 37 of 102 gives 3700 / 102 = 36. A count of zero would divide by zero here
  // and above.
  const std::int64_t percent = 100 * i / count_;
  int max = ProgressBar::full_width;
  const bool bar_moved = ctx_.bar.advance(max, fill);
  const bool seen =
      bar_moved || percent != percent_ || i == 1 || i == count_ || i % progress_every == 0;
  percent_ = percent;
  // Off a terminal every redraw would be one more line: only the last pack's stays.
  if (!seen || (!ctx_.console.on_terminal() && i != count_)) return;
  ctx_.console.color(bar_fg, bar_bg);
  ctx_.bar.draw(ctx_.console, row_, 1, max);
  ctx_.console.color(normal_fg, normal_bg);
  ctx_.console.print_line("Complete" + num(percent) + "% /" + num(i) + " pack of" + num(count_));
}

void back_to_first_pass(Console& console, int title_row, bool keep_title) {
  constexpr int pass_rows = 3;
  if (title_row == 0 || !console.on_terminal() || console.column() != 1) return;
  // Only a cursor exactly three rows below the title is moved; at any other distance the rows
  // above may not be this pass's.
  if (console.row() - title_row != pass_rows) return;
  console.locate(keep_title ? title_row + 1 : title_row, 1);
}

}  // namespace orv
