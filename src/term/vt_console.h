// The console on a Linux terminal: VT/xterm escape sequences and UTF-8 text, or, when
// the output is not a terminal (or TERM=dumb), plain lines without any escape sequence.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "term/console.h"
#include "term/cursor_tracker.h"

namespace orv {

class VtKeys;

enum class OutputStyle {
  vt,           // escape sequences and colours
  vt_no_color,  // escape sequences, but no colour (NO_COLOR)
  plain,        // no escape sequence at all
};

// The style for an output that is (or is not) a terminal, given the values of TERM and
// NO_COLOR (nullptr when unset).
OutputStyle output_style(bool is_terminal, const char* term, const char* no_color);
// The style for `fd` in this process's environment.
OutputStyle output_style_for(int fd);

// True when the locale that LC_ALL, LC_CTYPE and LANG name (the first one set and not
// empty; nullptr when unset) has UTF-8 characters ("en_US.UTF-8", "C.utf8"): a terminal
// in it shows names in their own characters. No locale at all is the POSIX one, ASCII.
bool utf8_locale(const char* lc_all, const char* lc_ctype, const char* lang);
// The same in this process's environment.
bool utf8_locale_for_process();

class VtConsole : public Console {
 public:
  // `keys`, when given, answers cursor position queries before the position is known.
  VtConsole(int fd, OutputStyle style, VtKeys* keys = nullptr);
  ~VtConsole() override;
  VtConsole(const VtConsole&) = delete;
  VtConsole& operator=(const VtConsole&) = delete;

  void clear() override;
  int row() override;
  int column() override;
  void locate(int row, int column) override;
  void set_cursor_visible(bool visible) override;
  void set_cursor_shape(CursorShape shape) override;
  void color(int foreground, int background) override;
  void print(std::string_view text) override;
  void print_outside(std::string_view text) override;
  bool shows_names_as_they_are() const override { return names_as_they_are(); }
  void newline() override;
  void clear_line_end() override;
  void bell() override;
  bool on_terminal() const override { return on_terminal_; }
  std::string failure() const override;
  void print_whole_line(std::string_view text) override;
  void print_whole_outside_line(std::string_view text) override;

  // The key source that answers cursor position queries from now on (may be null).
  void set_keys(VtKeys* keys) { keys_ = keys; }

  // Plain style: writes out the unfinished line, ending it.
  void finish_line();

 private:
  bool escapes() const { return style_ != OutputStyle::plain; }
  void emit(std::string_view bytes);
  void learn_position();
  // Off a terminal, or on one whose locale is UTF-8, names are shown as they are; the
  // stored form otherwise, and with --charset=cp866, where names are code page 866.
  bool names_as_they_are() const;
  // One character `width` columns wide (0 for a mark on the one before, 1, 2) at the
  // cursor.
  void vt_put(std::string& out, char32_t code_point, int width);
  void plain_put(char32_t code_point, int width);
  void plain_show();
  void plain_end_line();

  int fd_;
  OutputStyle style_;
  VtKeys* keys_;
  CursorTracker pos_;
  bool position_known_ = false;
  bool on_terminal_ = false;
  bool interactive_plain_ = false;  // a dumb terminal: the line is redrawn with CR
  bool utf8_locale_ = false;
  int write_errno_ = 0;  // of the first write that failed
  // Plain style: the current row so far, a cell a column, in UTF-8. A wide character
  // fills its cell and leaves the next one empty, with no columns of its own.
  struct PlainCell {
    std::string text = " ";
    int columns = 1;
  };
  std::vector<PlainCell> line_;
  void plain_blank(std::size_t at);
};

}  // namespace orv
