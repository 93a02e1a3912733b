// The one-line progress bar with half-cell resolution that the pack loops redraw, and
// the screen half of the run's abnormal end.
#pragma once

#include <string_view>

#include "term/console.h"

namespace orv {

class ProgressBar {
 public:
  static constexpr int full_width = 160;      // half cells: 80 screen cells
  static constexpr char full_block = '\xDB';  // code page 866 219
  static constexpr char half_block = '\xDD';  // code page 866 221
  static constexpr char unfilled = ':';

  // Moves the fill. `max` (half cells) outside 1..160 becomes 160, and is widened to
  // `init` when `init` exceeds it; both corrections reach the caller. `init` 0 advances
  // the fill by one half cell (stopping at `max`); any other value sets it. True when the
  // fill changed.
  bool advance(int& max, int init);
  // Draws the current fill at (pos_row, pos_col) in the current colours and leaves the
  // cursor after the bar.
  void draw(Console& console, int pos_row, int pos_col, int max) const;

  int dots() const { return dots_; }

 private:
  int dots_ = 0;  // filled length in half cells; lives for the whole run
};

// Light grey on black, cleared screen, `text` (an outside text, text/charset.h: it may
// name files) alone on its line. The caller closes its files before and ends the run after.
void completed(Console& console, std::string_view text);

}  // namespace orv
