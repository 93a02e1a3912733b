// One step of a progress bar as tests drive it: the fill moved, then drawn.
#pragma once

#include "term/console.h"
#include "ui/progress_bar.h"

namespace orv {

// bar.advance(max, init), then bar.draw() at (pos_row, pos_col) with the corrected `max`.
void advance_and_draw(ProgressBar& bar, Console& console, int pos_row, int pos_col, int& max,
                      int init);

}  // namespace orv
