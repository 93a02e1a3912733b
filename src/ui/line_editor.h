// The one-line field editor behind every prompt: a coloured field drawn at the cursor,
// horizontal scrolling with "<" and ">" markers, and an insert/overwrite mode that
// carries over from one field to the next.
#pragma once

#include <string>
#include <string_view>

#include "term/console.h"

namespace orv {

class LineEditor {
 public:
  // Option bits of `retf` on entry.
  static constexpr int flag_exit_when_full = 128;
  static constexpr int flag_overwrite = 64;
  // Values of `ret` on return besides the key codes: Enter, and a run-ending signal
  // that broke the key wait (no key produces it).
  static constexpr int ret_enter = -1;
  static constexpr int ret_tab = 9;
  static constexpr int ret_interrupted = -2;

  // Edits `value` in a field of `length` + 2 cells at the cursor. `length` outside 1..78
  // becomes 78 and `lmax` outside 1..16384 becomes 256, written back. `chars` lists the
  // characters that may be typed ("" allows 32..255). `retf` holds the option bits on
  // entry and is 0 on return; `ret` tells how editing ended. With `masked` each text
  // character is shown as "*"; the returned text is the real one. The colours are left
  // at 11 on 1 and the cursor hidden.
  void edit(Console& console, KeySource& keys, std::string& value, int& length, int& lmax,
            std::string_view chars, int& ret, int& retf, bool masked = false);

  // Waits for the next key: one character, or code 0 and a scan code.
  static void readkbd(KeySource& keys, std::string& retchar);

  // 0 in insert mode, -1 in overwrite mode.
  int insertkey() const { return insertkey_; }

 private:
  int insertkey_ = 0;
};

}  // namespace orv
