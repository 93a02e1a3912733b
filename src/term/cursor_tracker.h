// Follows the cursor through what is written, as a terminal with automatic margins
// moves it: a byte in the last column leaves the cursor there and the next byte wraps.
#pragma once

#include <algorithm>

namespace orv {

class CursorTracker {
 public:
  static constexpr int columns = 80;

  explicit CursorTracker(int rows) : rows_(std::max(rows, 1)) {}

  int row() const { return row_; }
  int column() const { return col_; }
  int rows() const { return rows_; }
  void set_rows(int rows) {
    rows_ = std::max(rows, 1);
    row_ = std::min(row_, rows_);
  }
  bool wrap_pending() const { return wrap_pending_; }

  void home() { locate(1, 1); }
  void locate(int row, int column) {
    row_ = std::clamp(row, 1, rows_);
    col_ = std::clamp(column, 1, columns);
    wrap_pending_ = false;
  }
  // Before a byte is written: takes a pending wrap; true when it moved to a new row.
  bool begin_byte() {
    if (!wrap_pending_) return false;
    line_end();
    return true;
  }
  // After a byte is written at the cursor.
  void end_byte() {
    if (col_ == columns) {
      wrap_pending_ = true;
    } else {
      ++col_;
    }
  }
  void line_end() {
    wrap_pending_ = false;
    col_ = 1;
    if (row_ < rows_) ++row_;
  }

 private:
  int rows_;
  int row_ = 1;
  int col_ = 1;
  bool wrap_pending_ = false;
};

}  // namespace orv
