/*
 * Draws after each advance(), whether or not it reports a changed fill.
 */
#include "ui/progress_bar_testing.h"

namespace orv {

void advance_and_draw(ProgressBar& bar, Console& console, int pos_row, int pos_col, int& max,
                      int init) {
  bar.advance(max, init);
  bar.draw(console, pos_row, pos_col, max);
}

}  // namespace orv
