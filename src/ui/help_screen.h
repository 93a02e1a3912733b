// The usage screen shown for "/help" and "/?": two pages of text with a key wait between.
#pragma once

#include "term/console.h"

namespace orv {

// Prints the first page, waits for a key, prints the second page and returns; the caller
// ends the run. A signal that breaks the wait skips the second page. Without `keys`
// (off a terminal) both pages are printed without a wait.
void video_help(Console& console, KeySource* keys);

}  // namespace orv
