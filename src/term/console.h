// The text console the program draws on: an 80-column screen with 16 colours, a cursor
// and code page 866 text, and the names of files on this system in their own characters
// where the terminal can show them. The real terminal and the in-memory test screen
// implement it.
// Drawing never fails a call: a console that lost writes says so in failure(), and a key
// wait broken by a run-ending signal returns "" (io/run_signal.h tells which).
#pragma once

#include <string>
#include <string_view>

#include "text/charset.h"

namespace orv {

enum class CursorShape { underline, block };

class Console {
 public:
  static constexpr int columns = 80;
  static constexpr int rows = 25;

  virtual ~Console() = default;

  // Clears the whole screen in the current colours and puts the cursor at row 1, column 1.
  virtual void clear() = 0;
  // Cursor position, 1-based.
  virtual int row() = 0;
  virtual int column() = 0;
  virtual void locate(int row, int column) = 0;
  virtual void set_cursor_visible(bool visible) = 0;
  virtual void set_cursor_shape(CursorShape shape) = 0;
  // Foreground and background colour numbers 0–15 of the text palette.
  virtual void color(int foreground, int background) = 0;
  // Writes code page 866 bytes at the cursor, which advances; text past column 80
  // wraps to the next row, and a row past the last scrolls the screen up. As on a
  // terminal, a byte in column 80 leaves the cursor there until the next byte, so a
  // full row followed by newline() takes one row and the bottom-right cell can be
  // drawn without scrolling.
  virtual void print(std::string_view text) = 0;
  // Writes an outside text (text/charset.h: a message or line that names files as they
  // are on this system) at the cursor, as print() does. A console that draws code page
  // 866 only shows it in the stored form (name_from_outside); the terminal shows the
  // characters code page 866 lacks as themselves where its locale is UTF-8
  // (text/shown_text.h), each in the columns it takes.
  virtual void print_outside(std::string_view text) { print(name_from_outside(text)); }
  // True when print_outside() shows names as they are rather than in the stored form, so
  // that a file name is best edited as it is too.
  virtual bool shows_names_as_they_are() const { return false; }
  // Ends the line: the cursor goes to column 1 of the next row (scrolling at the bottom).
  virtual void newline() = 0;
  // Blanks the row from the cursor to its end in the current colours, so a row drawn over
  // an older one keeps nothing of it; after a byte in column 80 (a full row) nothing.
  virtual void clear_line_end() = 0;
  // Says no to a key (the terminal's bell); nothing is drawn.
  virtual void bell() {}

  // False when the console is not drawn on a terminal (a file, a pipe): the pack loops
  // then leave out their per-pack redraws.
  virtual bool on_terminal() const { return true; }
  // "" while every write reached the console; otherwise one line naming the output and
  // the first write error.
  virtual std::string failure() const { return {}; }

  // Every line clears what was left on its row after its text.
  void print_line(std::string_view text) {
    print(text);
    clear_line_end();
    newline();
  }
  // print_line, except that off a terminal (a file, a pipe) the text stays one line
  // however long it is: a message a script reads whole.
  virtual void print_whole_line(std::string_view text) { print_line(text); }
  // print_line and print_whole_line for an outside text.
  void print_outside_line(std::string_view text) {
    print_outside(text);
    clear_line_end();
    newline();
  }
  virtual void print_whole_outside_line(std::string_view text) { print_outside_line(text); }
};

// Where keys come from. A key is one character, or code 0 followed by the DOS scan code
// of an extended key (arrows, Home, End, Insert, Delete, Page Up/Down, F1–F12).
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for the next key. Returns "" only when the wait was broken by a signal that
  // ends the run (term/interrupt.h tells which).
  virtual std::string read_key() = 0;
};

}  // namespace orv
