#include "term/vt_keys.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "term/interrupt.h"
#include "term/key_decoder.h"
#include "term/keys.h"
#include "term/terminal_state.h"
#include "text/charset.h"
#include "text/secure_clear.h"

namespace orv {
namespace {

constexpr int escape_timeout_ms = 50;
constexpr int report_timeout_ms = 250;
constexpr std::size_t read_chunk = 256;
constexpr char cursor_query[] = "\x1b[6n";

std::string enter_key() { return std::string(1, key::enter); }

constexpr unsigned char ascii_end = 0x80;

// Piped text is outside text: a UTF-8 character at the start of `bytes` is its code page
// 866 key (or the refused key) and takes its whole length; any other byte is itself.
std::string plain_character(std::string_view bytes, std::size_t& used) {
  char32_t cp = 0;
  used = outside_charset() == Charset::utf8 ? utf8_sequence(bytes, cp) : 0;
  if (used == 0) {
    used = 1;
    return std::string(1, bytes[0]);
  }
  return character_key(cp);
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR && pending_signal() == 0) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

KeyInput VtKeys::input_kind_for(int fd) {
  return ::isatty(fd) == 1 ? KeyInput::terminal : KeyInput::plain;
}

std::string VtKeys::read_key() {
  return kind_ == KeyInput::terminal ? read_terminal_key() : read_plain_key();
}

// Waits up to `timeout_ms` (-1: without limit) for input and appends what arrives.
VtKeys::Fill VtKeys::fill(int timeout_ms) {
  for (;;) {
    if (pending_signal() != 0) return Fill::interrupted;
    const int ready = wait_readable(fd_, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return Fill::timeout;
    if (ready < 0) return Fill::end;
    char chunk[read_chunk];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Fill::end;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    secure_clear(chunk, sizeof chunk);  // typed keys may be the password
    return Fill::data;
  }
}

// Switches a terminal to raw mode unless it is in it already (a shell may have reset
// the modes while the program was stopped).
void VtKeys::enter_raw_mode() {
  termios modes{};
  if (::isatty(fd_) != 1 || ::tcgetattr(fd_, &modes) != 0) return;
  if ((modes.c_lflag & (ICANON | ECHO)) == 0) return;
  remember_input_modes(fd_, modes);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  if (::tcsetattr(fd_, TCSANOW, &modes) == 0) note_raw_modes(modes);
}

std::string VtKeys::read_terminal_key() {
  enter_raw_mode();
  for (;;) {
    if (pending_signal() != 0) return "";
    if (buffer_.empty()) {
      const Fill f = fill(-1);
      if (f == Fill::interrupted) return "";
      if (f == Fill::end) return enter_key();
      continue;
    }
    DecodedKey d = decode_key(buffer_, false);
    if (d.status == DecodedKey::Status::need_more) {
      const Fill f = fill(escape_timeout_ms);
      if (f == Fill::interrupted) return "";
      if (f == Fill::data) continue;
      d = decode_key(buffer_, true);
    }
    consume(d.used);
    if (d.status == DecodedKey::Status::key) return d.key;
  }
}

// Drops the first `n` bytes read; once none are left, the buffer is cleared whole, as
// the keys it held may have been the password's.
void VtKeys::consume(std::size_t n) {
  buffer_.erase(0, n);
  if (buffer_.empty()) secure_clear(buffer_);
}

std::string VtKeys::read_plain_key() {
  for (;;) {
    if (pending_signal() != 0) return "";
    if (buffer_.empty() && at_end_) return enter_key();
    const unsigned char lead = buffer_.empty() ? 0 : static_cast<unsigned char>(buffer_[0]);
    // The rest of a character may still be coming.
    const bool partial = lead >= ascii_end && buffer_.size() < utf8_length(lead) && !at_end_;
    if (buffer_.empty() || partial) {
      const Fill f = fill(-1);
      if (f == Fill::interrupted) return "";
      if (f == Fill::end) at_end_ = true;
      continue;
    }
    const char c = buffer_[0];
    if (lead >= ascii_end) {
      after_cr_ = false;
      std::size_t used = 0;
      std::string key = plain_character(buffer_, used);
      consume(used);
      return key;
    }
    consume(1);
    const bool lf_after_cr = c == '\n' && after_cr_;
    after_cr_ = c == '\r';
    if (lf_after_cr) continue;
    if (c == '\r' || c == '\n') return enter_key();
    return std::string(1, c);
  }
}

bool VtKeys::query_cursor(int out_fd, int& row, int& column) {
  if (kind_ != KeyInput::terminal || ::isatty(fd_) != 1) return false;
  enter_raw_mode();
  write_all(out_fd, cursor_query);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(report_timeout_ms);
  for (;;) {
    if (take_cursor_report(row, column)) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (fill(static_cast<int>(left.count())) != Fill::data) return false;
  }
}

// Finds "ESC [ row ; column R" in the buffer and removes it.
bool VtKeys::take_cursor_report(int& row, int& column) {
  for (std::size_t start = buffer_.find('\x1b'); start != std::string::npos;
       start = buffer_.find('\x1b', start + 1)) {
    std::size_t i = start + 1;
    if (i >= buffer_.size() || buffer_[i] != '[') continue;
    int values[2] = {0, 0};
    int which = 0;
    bool digits = false;
    for (++i; i < buffer_.size(); ++i) {
      const char c = buffer_[i];
      if (c >= '0' && c <= '9' && values[which] < 10000) {
        values[which] = values[which] * 10 + (c - '0');
        digits = true;
      } else if (c == ';' && which == 0 && digits) {
        which = 1;
        digits = false;
      } else {
        break;
      }
    }
    if (i < buffer_.size() && buffer_[i] == 'R' && which == 1 && digits) {
      buffer_.erase(start, i + 1 - start);
      row = values[0];
      column = values[1];
      return true;
    }
  }
  return false;
}

}  // namespace orv
