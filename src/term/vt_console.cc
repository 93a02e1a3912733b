/*
 * Draws a text screen on a file descriptor in one of two ways. With escape sequences a call
 * becomes bytes that are written at once; in plain style characters gather as cells in line_ and
 * the row goes out when it ends. Both ways move the same pos_, so row() and column() answer from
 * counting and ask the terminal at most once. A failed write is only remembered, for failure() to
 * tell. Colour and cursor changes are noted in the shared terminal state, so that
 * restore_terminal() can undo them.
 */
#include "term/vt_console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "term/terminal_state.h"
#include "term/vt_keys.h"
#include "text/charset.h"
#include "text/cp866.h"
#include "text/shown_text.h"

namespace orv {
namespace {

constexpr int palette_size = 16;
constexpr int bright = 8;
// The text palette's order (black, blue, green, cyan, red, magenta, brown, grey)
// in the terminal's colour numbers (black, red, green, yellow, blue, magenta, cyan, white).
constexpr std::array<int, 8> ansi_of = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int sgr_fg = 30;
constexpr int sgr_fg_bright = 90;
constexpr int sgr_bg = 40;
constexpr int sgr_bg_bright = 100;

// The mask keeps the index inside the table, so 17 draws as 1. Colour 11 is 8 + 3: ansi_of[3] is
// 6, giving 96 as a foreground. Colour 1 gives 40 + 4 = 44 as a background.
int sgr_code(int colour, int base, int bright_base) {
  const int c = colour & (palette_size - 1);
  return c < bright ? base + ansi_of[static_cast<std::size_t>(c)]
                    : bright_base + ansi_of[static_cast<std::size_t>(c - bright)];
}

int window_rows(int fd) {
  winsize ws{};
  // The call fails on a pipe, and a pseudo-terminal whose size was never set reports 0 rows; both
  // fall back to the fixed screen height.
  if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
  return Console::rows;
}

}  // namespace

// The order matters: TERM=dumb wins over NO_COLOR, which would still let escape sequences through.
// An unset TERM counts as able to take them.
OutputStyle output_style(bool is_terminal, const char* term, const char* no_color) {
  if (!is_terminal) return OutputStyle::plain;
  if (term != nullptr && std::string_view(term) == "dumb") return OutputStyle::plain;
  if (no_color != nullptr && *no_color != '\0') return OutputStyle::vt_no_color;
  return OutputStyle::vt;
}

OutputStyle output_style_for(int fd) {
  return output_style(::isatty(fd) == 1, std::getenv("TERM"), std::getenv("NO_COLOR"));
}

bool utf8_locale(const char* lc_all, const char* lc_ctype, const char* lang) {
  const char* name = "";
  for (const char* value : {lc_all, lc_ctype, lang}) {
    // The first non-empty value decides alone: LC_ALL=C gives false even when LANG is en_US.UTF-8.
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  // The codeset follows the dot, up to a modifier: "UTF-8", "utf8", in any case.
  std::string_view codeset(name);
  const std::size_t dot = codeset.find('.');
  if (dot == std::string_view::npos) return false;
  codeset = codeset.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string word;
  for (const char c : codeset) {
    if (c != '-') word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return word == "utf8";
}

bool utf8_locale_for_process() {
  return utf8_locale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

// The locale is read once, so a later change of the environment has no effect on this console.
VtConsole::VtConsole(int fd, OutputStyle style, VtKeys* keys)
    : fd_(fd),
      style_(style),
      keys_(keys),
      pos_(style == OutputStyle::plain ? Console::rows : window_rows(fd)),
      on_terminal_(::isatty(fd) == 1),
      interactive_plain_(style == OutputStyle::plain && on_terminal_),
      utf8_locale_(utf8_locale_for_process()) {}

VtConsole::~VtConsole() { finish_line(); }

void VtConsole::emit(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    // A write may take only part of the bytes, so the loop goes on with the rest; after an error
    // other than an interrupted call the rest is dropped.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Kept for the driver, which ends the run with it: a console cannot tell itself.
      if (write_errno_ == 0) write_errno_ = n < 0 ? errno : EIO;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string VtConsole::failure() const {
  if (write_errno_ == 0) return {};
  const char* name = fd_ == STDOUT_FILENO   ? "standard output"
                     : fd_ == STDERR_FILENO ? "standard error"
                                            : "the terminal";
  return std::string("Write error on ") + name + ": " + std::strerror(write_errno_);
}

void VtConsole::clear() {
  if (escapes()) {
    // The window may have been resized since the last look. Erasing leaves the cursor where it is,
    // hence the separate move home.
    pos_.set_rows(window_rows(fd_));
    emit("\x1b[2J\x1b[H");
  } else {
    finish_line();
  }
  pos_.home();
  position_known_ = true;
}

void VtConsole::learn_position() {
  if (position_known_) return;
  // Set before asking, so that a terminal that does not answer is waited for only once; the count
  // in pos_ stands then.
  position_known_ = true;
  int r = 0;
  int c = 0;
  if (escapes() && keys_ != nullptr && keys_->query_cursor(fd_, r, c)) {
    pos_.set_rows(std::max(pos_.rows(), r));
    pos_.locate(r, c);
  }
}

int VtConsole::row() {
  learn_position();
  return pos_.row();
}

int VtConsole::column() {
  learn_position();
  return pos_.column();
}

void VtConsole::locate(int row, int column) {
  position_known_ = true;
  if (!escapes()) {
    // Moving within the row keeps its cells, to be overwritten; leaving it writes the row out with
    // a single line end, however far the cursor goes.
    if (row != pos_.row() && !line_.empty()) plain_end_line();
    pos_.locate(row, column);
    if (interactive_plain_) plain_show();
    return;
  }
  // The tracker goes first because it clamps: locate(0, 99) sends row 1, column 80.
  pos_.locate(row, column);
  emit("\x1b[" + std::to_string(pos_.row()) + ";" + std::to_string(pos_.column()) + "H");
}

void VtConsole::set_cursor_visible(bool visible) {
  if (!escapes()) return;
  emit(visible ? "\x1b[?25h" : "\x1b[?25l");
  note_output_changes(fd_, false, !visible, false);
}

void VtConsole::set_cursor_shape(CursorShape shape) {
  if (!escapes()) return;
  emit(shape == CursorShape::underline ? "\x1b[4 q" : "\x1b[2 q");
  note_output_changes(fd_, false, false, true);
}

void VtConsole::color(int foreground, int background) {
  if (style_ != OutputStyle::vt) return;
  emit("\x1b[" + std::to_string(sgr_code(foreground, sgr_fg, sgr_fg_bright)) + ";" +
       std::to_string(sgr_code(background, sgr_bg, sgr_bg_bright)) + "m");
  note_output_changes(fd_, true, false, false);
}

void VtConsole::bell() {
  if (escapes()) emit("\a");
}

void VtConsole::print(std::string_view text) {
  if (!escapes()) {
    // Each byte is one column, and a control byte becomes its glyph: ESC is drawn as a left arrow.
    for (char c : text) plain_put(cp866_to_unicode(static_cast<unsigned char>(c)), 1);
    if (interactive_plain_) plain_show();
    return;
  }
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) vt_put(out, cp866_to_unicode(static_cast<unsigned char>(c)), 1);
  emit(out);
}

bool VtConsole::names_as_they_are() const {
  return outside_charset() == Charset::utf8 && (!on_terminal_ || utf8_locale_);
}

void VtConsole::print_outside(std::string_view text) {
  if (!names_as_they_are()) return print(name_from_outside(text));
  if (!escapes()) {
    for_each_shown(text, [this](char32_t cp, int width) { plain_put(cp, width); });
    if (interactive_plain_) plain_show();
    return;
  }
  std::string out;
  out.reserve(text.size() * 3);
  for_each_shown(text, [this, &out](char32_t cp, int width) { vt_put(out, cp, width); });
  emit(out);
}

// A mark goes with the character before it and moves nothing. A wide character that
// would not fit in the last column leaves it blank and starts the next row, as the
// terminal would wrap it.
void VtConsole::vt_put(std::string& out, char32_t code_point, int width) {
  if (width == 0) {
    append_utf8(out, code_point);
    return;
  }
  if (width == 2 && !pos_.wrap_pending() && pos_.column() == CursorTracker::columns) {
    vt_put(out, U' ', 1);
  }
  // The line end is written out because a window wider than 80 columns would not wrap here, and
  // the terminal and pos_ would part.
  if (pos_.begin_byte()) out += "\r\n";
  append_utf8(out, code_point);
  for (int i = 0; i < width; ++i) pos_.end_byte();
}

void VtConsole::newline() {
  if (escapes()) {
    emit("\r\n");
  } else {
    plain_end_line();
  }
  pos_.line_end();
}

void VtConsole::clear_line_end() {
  // With a wrap pending the cursor is still on column 80, and erasing would take the character
  // just put there.
  if (pos_.wrap_pending()) return;
  if (escapes()) {
    emit("\x1b[K");
    return;
  }
  const auto at = static_cast<std::size_t>(pos_.column() - 1);
  if (line_.size() <= at) return;
  // Done before the cut, as a wide character may straddle it: its first half, which stays in the
  // row, has to go blank.
  plain_blank(at);
  line_.resize(at);
}

void VtConsole::finish_line() {
  if (!escapes() && !line_.empty()) plain_end_line();
}

void VtConsole::print_whole_line(std::string_view text) {
  if (on_terminal_) return print_line(text);
  // Off a terminal the line skips the 80-column wrapping and stays one line at any length. The
  // unfinished row goes out first to keep the order.
  finish_line();
  emit(cp866_to_utf8(text) + "\n");
  pos_.line_end();
}

void VtConsole::print_whole_outside_line(std::string_view text) {
  if (on_terminal_) return print_outside_line(text);
  if (!names_as_they_are()) return print_whole_line(name_from_outside(text));
  finish_line();
  std::string out;
  for_each_shown(text, [&out](char32_t cp, int) { append_utf8(out, cp); });
  emit(out + "\n");
  pos_.line_end();
}

// Plain style keeps the current row and writes it out whole when the row ends, so
// redrawing a field leaves one line with its final contents.
void VtConsole::plain_put(char32_t code_point, int width) {
  if (width == 0) {
    // On the cell before the cursor, or on a blank one when the row has none.
    std::size_t at = static_cast<std::size_t>(pos_.column() - (pos_.wrap_pending() ? 0 : 1));
    // The count is 4 at column 5, but 80 with a wrap pending at column 80. It is 0 at the start of
    // a row, and beyond the row after a move past its end.
    if (at == 0 || at > line_.size()) {
      plain_put(U' ', 1);
      at = static_cast<std::size_t>(pos_.column() - (pos_.wrap_pending() ? 0 : 1));
    }
    // An empty cell with no columns is the second half of a wide character, so the mark joins the
    // text in the first half.
    PlainCell& base = line_[at - 1].columns == 0 && at > 1 ? line_[at - 2] : line_[at - 1];
    append_utf8(base.text, code_point);
    return;
  }
  if (width == 2 && !pos_.wrap_pending() && pos_.column() == CursorTracker::columns) {
    plain_put(U' ', 1);
  }
  // The old row has to go out before the index is taken, since the wrap moves the cursor to column
  // 1.
  if (pos_.begin_byte()) plain_end_line();
  const auto at = static_cast<std::size_t>(pos_.column() - 1);
  const std::size_t cells = at + static_cast<std::size_t>(width);
  if (line_.size() < cells) line_.resize(cells);
  for (std::size_t i = at; i < cells; ++i) plain_blank(i);
  line_[at].text.clear();
  append_utf8(line_[at].text, code_point);
  line_[at].columns = width;
  if (width == 2) line_[at + 1] = PlainCell{"", 0};
  for (int i = 0; i < width; ++i) pos_.end_byte();
}

// Cell `at` becomes a blank, and so does the other half of a wide character it held.
void VtConsole::plain_blank(std::size_t at) {
  if (line_[at].columns == 0 && at > 0) line_[at - 1] = PlainCell{};
  if (line_[at].columns == 2 && at + 1 < line_.size()) line_[at + 1] = PlainCell{};
  line_[at] = PlainCell{};
}

// On a dumb terminal the row is redrawn from its start and the cursor walked back.
void VtConsole::plain_show() {
  std::string out = "\r";
  for (const PlainCell& cell : line_) out += cell.text;
  const auto at = static_cast<std::size_t>(pos_.column() - 1);
  // A cell is a column, so cell counts move the cursor: "abcd" at column 2 needs 4 - 1 = 3
  // backspaces, "ab" at column 5 two spaces. With a wrap pending the cursor belongs on the last
  // column, hence one less.
  if (at >= line_.size()) {
    out.append(at - line_.size(), ' ');
  } else {
    out.append(line_.size() - at - (pos_.wrap_pending() ? 1 : 0), '\b');
  }
  emit(out);
}

void VtConsole::plain_end_line() {
  std::string out = interactive_plain_ ? "\r" : "";
  for (const PlainCell& cell : line_) out += cell.text;
  out += '\n';
  emit(out);
  line_.clear();
}

}  // namespace orv
