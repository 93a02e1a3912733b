// An in-memory 80x25 console for tests: every cell keeps its byte and colours, the
// cursor keeps position, visibility and shape, and every printed line is recorded.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "term/console.h"

namespace orv {

class MemoryScreen : public Console {
 public:
  struct Cell {
    char ch = ' ';
    int fg = 7;
    int bg = 0;
  };

  MemoryScreen();

  void clear() override;
  int row() override { return cursor_row_; }
  int column() override { return cursor_col_; }
  void locate(int row, int column) override;
  void set_cursor_visible(bool visible) override { visible_ = visible; }
  void set_cursor_shape(CursorShape shape) override { shape_ = shape; }
  void color(int foreground, int background) override;
  void print(std::string_view text) override;
  void newline() override;
  void clear_line_end() override;
  void bell() override { ++bells_; }
  int bells() const { return bells_; }
  bool on_terminal() const override { return on_terminal_; }
  // Tests of what a run does off a terminal.
  void set_on_terminal(bool yes) { on_terminal_ = yes; }

  // Row 1..25 as 80 bytes, and the same without trailing blanks.
  std::string row_full(int row) const;
  std::string row_text(int row) const;
  char at(int row, int column) const { return cell(row, column).ch; }
  int fg(int row, int column) const { return cell(row, column).fg; }
  int bg(int row, int column) const { return cell(row, column).bg; }
  const Cell& cell(int row, int column) const;

  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_col_; }
  bool cursor_visible() const { return visible_; }
  CursorShape cursor_shape() const { return shape_; }
  int current_fg() const { return fg_; }
  int current_bg() const { return bg_; }

  // Every line ended by newline(), in order, with the text printed on it since the
  // previous line end (locate does not split it); pending() is the unfinished line.
  const std::vector<std::string>& transcript() const { return transcript_; }
  const std::string& pending() const { return pending_; }
  int clear_count() const { return clears_; }
  // Calls with a position or colour outside the screen's range (clamped when drawn).
  int invalid_calls() const { return invalid_; }

 private:
  Cell& cell_ref(int row, int column);
  void put(char c);
  void next_row();
  void scroll_up();

  std::array<std::array<Cell, columns>, rows> cells_{};
  int cursor_row_ = 1;
  int bells_ = 0;
  int cursor_col_ = 1;
  bool wrap_pending_ = false;
  bool visible_ = true;
  CursorShape shape_ = CursorShape::underline;
  int fg_ = 7;
  int bg_ = 0;
  std::vector<std::string> transcript_;
  std::string pending_;
  int clears_ = 0;
  int invalid_ = 0;
  bool on_terminal_ = true;
};

// Keys from a script, in order; once the script is used up every read gives Enter,
// as piped input does at its end. A scripted interrupt records the signal and reads "".
class ScriptedKeys : public KeySource {
 public:
  ScriptedKeys() = default;
  explicit ScriptedKeys(std::vector<std::string> keys) : keys_(std::move(keys)) {}

  // Each byte of `text` as one key.
  ScriptedKeys& text(std::string_view text);
  ScriptedKeys& key(std::string key);
  ScriptedKeys& enter() { return key(std::string(1, '\r')); }
  ScriptedKeys& escape() { return key(std::string(1, '\x1b')); }
  ScriptedKeys& backspace() { return key(std::string(1, '\b')); }
  ScriptedKeys& extended(int scan_code);
  // The signal `signo` arrives while this key is awaited.
  ScriptedKeys& interrupt(int signo);

  std::string read_key() override;

  int reads() const { return reads_; }
  std::size_t remaining() const { return keys_.size() - next_; }

 private:
  std::vector<std::string> keys_;
  std::vector<int> signals_;  // parallel to keys_: 0, or the signal for that slot
  std::size_t next_ = 0;
  int reads_ = 0;
};

}  // namespace orv
