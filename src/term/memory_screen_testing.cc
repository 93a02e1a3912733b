/*
 * Implements the in-memory screen and the scripted keyboard. Printed text goes two ways: byte by
 * byte into the cell grid, with wrapping and scrolling, and whole into the pending line that
 * newline moves to the transcript. Rows and columns count from 1, and the cursor is kept in range
 * by clamping, so drawing always hits a real cell. Scripted keys are handed out by slot, with a
 * signal list alongside for interrupts.
 */
#include "term/memory_screen_testing.h"

#include <algorithm>

#include "term/interrupt.h"
#include "term/keys.h"

namespace orv {
namespace {

constexpr int max_color = 15;

bool in_range(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

MemoryScreen::MemoryScreen() = default;

void MemoryScreen::clear() {
  for (auto& line : cells_) line.fill(Cell{' ', fg_, bg_});
  cursor_row_ = 1;
  cursor_col_ = 1;
  wrap_pending_ = false;
  ++clears_;
}

void MemoryScreen::locate(int row, int column) {
  if (!in_range(row, 1, rows) || !in_range(column, 1, columns)) ++invalid_;
  wrap_pending_ = false;
  cursor_row_ = std::clamp(row, 1, rows);
  cursor_col_ = std::clamp(column, 1, columns);
}

void MemoryScreen::color(int foreground, int background) {
  if (!in_range(foreground, 0, max_color) || !in_range(background, 0, max_color)) ++invalid_;
  fg_ = std::clamp(foreground, 0, max_color);
  bg_ = std::clamp(background, 0, max_color);
}

void MemoryScreen::print(std::string_view text) {
  for (char c : text) put(c);
  pending_.append(text);
}

void MemoryScreen::newline() {
  transcript_.push_back(pending_);
  pending_.clear();
  wrap_pending_ = false;
  next_row();
}

void MemoryScreen::clear_line_end() {
  // With a wrap pending the cursor still stands on column 80, whose byte was just printed;
  // clearing from there would erase it.
  if (wrap_pending_) return;
  for (int c = cursor_col_; c <= columns; ++c) cell_ref(cursor_row_, c) = Cell{' ', fg_, bg_};
}

std::string MemoryScreen::row_full(int row) const {
  std::string out;
  for (int c = 1; c <= columns; ++c) out.push_back(at(row, c));
  return out;
}

std::string MemoryScreen::row_text(int row) const {
  std::string out = row_full(row);
  // On a blank row the search gives npos, and adding 1 wraps it to 0, so the whole string is
  // erased.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

const MemoryScreen::Cell& MemoryScreen::cell(int row, int column) const {
  // Not clamped: row 0 turns into a huge index, and at() throws std::out_of_range.
  return cells_.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
}

MemoryScreen::Cell& MemoryScreen::cell_ref(int row, int column) {
  return cells_.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
}

// As on a terminal, a byte written into the last column leaves the cursor there; the
// next byte wraps first, so a full row followed by a line end takes one row, not two.
void MemoryScreen::put(char c) {
  if (wrap_pending_) {
    wrap_pending_ = false;
    next_row();
  }
  cell_ref(cursor_row_, cursor_col_) = Cell{c, fg_, bg_};
  if (cursor_col_ == columns) {
    wrap_pending_ = true;
  } else {
    ++cursor_col_;
  }
}

void MemoryScreen::next_row() {
  cursor_col_ = 1;
  if (cursor_row_ == rows) {
    scroll_up();
  } else {
    ++cursor_row_;
  }
}

void MemoryScreen::scroll_up() {
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  // The new bottom row takes the current colours, not those of the row that scrolled away.
  cells_.back().fill(Cell{' ', fg_, bg_});
}

ScriptedKeys& ScriptedKeys::text(std::string_view text) {
  for (char c : text) key(std::string(1, c));
  return *this;
}

ScriptedKeys& ScriptedKeys::key(std::string key) {
  keys_.push_back(std::move(key));
  return *this;
}

ScriptedKeys& ScriptedKeys::extended(int scan_code) { return key(extended_key(scan_code)); }

ScriptedKeys& ScriptedKeys::interrupt(int signo) {
  // Pads with zeros up to the slot the key below will take: after text("a") the size becomes 2 and
  // the signal sits in slot 1.
  signals_.resize(keys_.size() + 1, 0);
  signals_.back() = signo;
  return key("");
}

std::string ScriptedKeys::read_key() {
  ++reads_;
  // Before "::" only namespaces and types are looked up, so this is the namespace key, not the
  // method.
  if (next_ >= keys_.size()) return std::string(1, key::enter);
  const std::size_t slot = next_++;
  // Keys added after the last interrupt do not lengthen signals_, hence the size check.
  if (slot < signals_.size() && signals_[slot] != 0) raise_pending_signal(signals_[slot]);
  return keys_[slot];
}

}  // namespace orv
