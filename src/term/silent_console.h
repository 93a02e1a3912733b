// A console that draws nothing: a run told to be silent (--quiet) draws its progress,
// result box and banner here, so that a successful run writes nothing at all.
#pragma once

#include <string_view>

#include "term/console.h"

namespace orv {

class SilentConsole : public Console {
 public:
  void clear() override {}
  int row() override { return 1; }
  int column() override { return 1; }
  void locate(int, int) override {}
  void set_cursor_visible(bool) override {}
  void set_cursor_shape(CursorShape) override {}
  void color(int, int) override {}
  void print(std::string_view) override {}
  void newline() override {}
  void clear_line_end() override {}
  bool on_terminal() const override { return false; }
};

}  // namespace orv
