// The one-line field editor behind every prompt: a coloured field drawn at the cursor,
// horizontal scrolling with "<" and ">" markers, and an insert/overwrite mode that
// carries over from one field to the next.
#pragma once

#include <string>
#include <string_view>

#include "term/console.h"

namespace orv {

// How a field is edited.
struct EditOptions {
  std::string_view chars = "";  // the characters that may be typed ("" allows 32..255)
  bool exit_when_full = false;  // editing ends (as with Tab) once the text reaches lmax
  bool overwrite = false;       // the field starts in overwrite mode
  bool masked = false;          // each text character is shown as "*"
  // The value is a file name in the outside form, edited by character as a console that
  // shows names as they are draws it (ui/name_field.h); for such a console only.
  bool outside_name = false;
};

// How editing ended, and the field's sizes as the editor took them.
struct EditEnd {
  int key = 0;  // LineEditor::ret_enter, ret_tab, ret_interrupted or the ending key's code
  int length = 0;
  int lmax = 0;
};

// The editor's error convention: edit() always returns how editing ended; a run-ending
// signal that broke the key wait is the end ret_interrupted, never an error of its own.
class LineEditor {
 public:
  // Ends besides the key codes: Enter, Tab, and a run-ending signal that broke the key
  // wait (no key produces it).
  static constexpr int ret_enter = -1;
  static constexpr int ret_tab = 9;
  static constexpr int ret_interrupted = -2;

  // Edits `value` in a field of `length` + 2 cells at the cursor. `length` outside 1..78
  // is taken as 78 and `lmax` outside 1..16384 as 256, as the result says. The returned
  // text of a masked field is the real one. The colours are left at 11 on 1 and the
  // cursor hidden.
  EditEnd edit(Console& console, KeySource& keys, std::string& value, int length, int lmax,
               const EditOptions& options = {});

  // Waits for the next key: one character, or code 0 and a scan code.
  static void read_key(KeySource& keys, std::string& retchar);

  // 0 in insert mode, -1 in overwrite mode.
  int insertkey() const { return insertkey_; }

 private:
  EditEnd edit_name(Console& console, KeySource& keys, std::string& value, int length, int lmax,
                    bool exit_when_full);

  int insertkey_ = 0;
};

}  // namespace orv
