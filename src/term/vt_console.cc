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
#include "text/cp866.h"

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

int sgr_code(int colour, int base, int bright_base) {
  const int c = colour & (palette_size - 1);
  return c < bright ? base + ansi_of[static_cast<std::size_t>(c)]
                    : bright_base + ansi_of[static_cast<std::size_t>(c - bright)];
}

int window_rows(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
  return Console::rows;
}

}  // namespace

OutputStyle output_style(bool is_terminal, const char* term, const char* no_color) {
  if (!is_terminal) return OutputStyle::plain;
  if (term != nullptr && std::string_view(term) == "dumb") return OutputStyle::plain;
  if (no_color != nullptr && *no_color != '\0') return OutputStyle::vt_no_color;
  return OutputStyle::vt;
}

OutputStyle output_style_for(int fd) {
  return output_style(::isatty(fd) == 1, std::getenv("TERM"), std::getenv("NO_COLOR"));
}

VtConsole::VtConsole(int fd, OutputStyle style, VtKeys* keys)
    : fd_(fd),
      style_(style),
      keys_(keys),
      pos_(style == OutputStyle::plain ? Console::rows : window_rows(fd)),
      on_terminal_(::isatty(fd) == 1),
      interactive_plain_(style == OutputStyle::plain && on_terminal_) {}

VtConsole::~VtConsole() { finish_line(); }

void VtConsole::emit(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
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
    if (row != pos_.row() && !line_.empty()) plain_end_line();
    pos_.locate(row, column);
    if (interactive_plain_) plain_show();
    return;
  }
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
    for (char c : text) plain_put(c);
    if (interactive_plain_) plain_show();
    return;
  }
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) {
    if (pos_.begin_byte()) out += "\r\n";
    append_utf8(out, cp866_to_unicode(static_cast<unsigned char>(c)));
    pos_.end_byte();
  }
  emit(out);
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
  if (pos_.wrap_pending()) return;
  if (escapes()) {
    emit("\x1b[K");
    return;
  }
  const auto at = static_cast<std::size_t>(pos_.column() - 1);
  if (line_.size() > at) line_.resize(at);
}

void VtConsole::finish_line() {
  if (!escapes() && !line_.empty()) plain_end_line();
}

void VtConsole::print_whole_line(std::string_view text) {
  if (on_terminal_) return print_line(text);
  finish_line();
  emit(cp866_to_utf8(text) + "\n");
  pos_.line_end();
}

// Plain style keeps the current row and writes it out whole when the row ends, so
// redrawing a field leaves one line with its final contents.
void VtConsole::plain_put(char c) {
  if (pos_.begin_byte()) plain_end_line();
  const auto at = static_cast<std::size_t>(pos_.column() - 1);
  if (line_.size() < at) line_.resize(at, ' ');
  if (at < line_.size()) {
    line_[at] = c;
  } else {
    line_.push_back(c);
  }
  pos_.end_byte();
}

// On a dumb terminal the row is redrawn from its start and the cursor walked back.
void VtConsole::plain_show() {
  std::string out = "\r" + cp866_to_utf8(line_);
  const auto at = static_cast<std::size_t>(pos_.column() - 1);
  if (at >= line_.size()) {
    out.append(at - line_.size(), ' ');
  } else {
    out.append(line_.size() - at - (pos_.wrap_pending() ? 1 : 0), '\b');
  }
  emit(out);
}

void VtConsole::plain_end_line() {
  std::string out = interactive_plain_ ? "\r" : "";
  out += cp866_to_utf8(line_);
  out += '\n';
  emit(out);
  line_.clear();
}

}  // namespace orv
