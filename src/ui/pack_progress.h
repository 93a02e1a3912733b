// The bar and the "Complete…" line of a pack loop, for the pack about to be coded. On a
// terminal every redraw costs, so a pack is drawn only when the bar or the percentage
// changes, at every progress_every-th pack, and at the first and the last pack. Up to
// 160 packs the bar changes at every pack, so small files draw every one; the last pack
// is always drawn, so the final screen is the same as when every pack is drawn.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "term/console.h"
#include "ui/progress_bar.h"

namespace orv {

class PackProgress {
 public:
  static constexpr std::int64_t progress_every = 64;

  // Draws with `bar` on `console`; takes the bar's row from the cursor (at most the last
  // row).
  PackProgress(Console& console, ProgressBar& bar, std::int64_t count);

  // Pack `i` of the count, 1-based, in order. The bar's fill follows every pack, drawn
  // or not, so each drawn bar is the one an unthrottled loop would show.
  void show(std::int64_t i);

 private:
  Console& console_;
  ProgressBar& bar_;
  int row_;
  std::int64_t count_;
  std::int64_t percent_ = -1;
};

// A second pass over the same packs (salvage after a failed decode or test) draws over
// the first: on a terminal whose last rows are the first pass's title (from `title_row`
// on: a long name wraps it), bar (on `bar_row`) and "Complete" line, the cursor goes back
// to the title row, or with `keep_title` to the bar's row, so one bar stays on the
// screen. Otherwise, or with `title_row` 0 (no pass was drawn), the cursor stays.
void back_to_first_pass(Console& console, int title_row, int bar_row, bool keep_title);

// What an operation shows, drawn on a console: its lines, the title line of each pass
// over the packs, and each pack loop's bar. The driver's and the tests' operation events
// draw through it.
class PackScreen {
 public:
  PackScreen(Console& console, ProgressBar& bar) : console_(console), bar_(bar) {}

  // The lines name files as they are on this system (outside texts).
  void line(std::string_view text) { console_.print_outside_line(text); }
  // A line that heads a pass over the packs; its rows are kept for second_pass().
  void pass_title(std::string_view text) {
    title_row_ = console_.row();
    console_.print_outside_line(text);
    bar_row_ = console_.row();
  }
  // back_to_first_pass() for the last pass title shown (none: the cursor stays).
  void second_pass(bool keep_title) {
    back_to_first_pass(console_, title_row_, bar_row_, keep_title);
  }
  void packs_begin(std::int64_t count) { progress_.emplace(console_, bar_, count); }
  void pack(std::int64_t i) { progress_->show(i); }
  // Salvage's scan, `at` of `total` bytes: on a terminal whose last rows are a pass's
  // title, bar and "Complete" line, the bar and a "Scanned" line are drawn in their place
  // and the cursor comes back, so second_pass() finds them; otherwise nothing is drawn.
  void scanned(std::int64_t at, std::int64_t total);

 private:
  Console& console_;
  ProgressBar& bar_;
  int title_row_ = 0;
  int bar_row_ = 0;  // the row below the title
  std::optional<PackProgress> progress_;
};

}  // namespace orv
