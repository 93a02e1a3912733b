#include "cli/session_log.h"

#include <unistd.h>

#include <cstring>
#include <utility>

#include "io/fd_write.h"
#include "io/private_file.h"
#include "text/charset.h"
#include "text/text.h"

namespace orv {
namespace {

// Appends a line's text as the file holds it: outside form, control bytes in caret form
// (the log's own CR LF line ends are added after it). Controls are ASCII, which the
// outside form keeps, so they may be turned first, and the usual line is not copied.
void append_log_text(std::string& out, std::string_view value) {
  // Printable ASCII, as every pack line is, is its own file form: one scan, one copy.
  if (is_printable_ascii(value)) {
    out += value;
  } else if (has_control_bytes(value)) {
    append_to_outside(out, caret_form(value));
  } else {
    append_to_outside(out, value);
  }
}

}  // namespace

SessionLog::SessionLog(std::string path) : path_(std::move(path)), enabled_(!trim(path_).empty()) {}

SessionLog::~SessionLog() { close_file(); }

bool SessionLog::write_line(std::string_view value) {
  if (!enabled_) return true;
  const std::string word = lcase(value);
  if (word == "start") {
    close_file();
    if (!open_file(true)) return false;
    return put(std::string(log_start_marker) + std::string(log_line_end));
  }
  if (fd_ < 0 && !open_file(false)) return false;
  if (word == "finish") {
    const bool written =
        put(std::string(log_finish_marker) + std::string(log_line_end) + std::string(log_line_end));
    close_file();
    return written;
  }
  std::string line;
  append_log_text(line, value);
  line += log_line_end;
  return put(line);
}

void SessionLog::add_lines(std::span<const std::string> lines) {
  if (!enabled_) return;
  joined_.clear();
  const auto flush = [this] {
    const bool written = joined_.empty() || ((fd_ >= 0 || open_file(false)) && put(joined_));
    joined_.clear();
    return written;
  };
  for (const std::string& line : lines) {
    if (iequals(line, "start") || iequals(line, "finish")) {
      if (!flush() || !write_line(line)) return;
      continue;
    }
    append_log_text(joined_, line);
    joined_ += log_line_end;
  }
  flush();
}

void SessionLog::add_text_lines(std::string_view text) {
  if (!enabled_ || text.empty()) return;
  if (fd_ >= 0 || open_file(false)) put(text);
}

// Never through a link, and an existing file only when it is the user's own: the log
// holds the credentials code.
bool SessionLog::open_file(bool truncate) {
  std::string why;
  fd_ = open_private_file(path_, truncate, why);
  if (fd_ >= 0) return true;
  error_ = "Log file `" + path_ + "` cannot be opened: " + why;
  return false;
}

bool SessionLog::put(std::string_view bytes) {
  const int err = write_fd(fd_, bytes);
  if (err == 0) return true;
  error_ = "Log file `" + path_ + "` cannot be written: " + std::strerror(err);
  return false;
}

void SessionLog::close_file() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool log_abnormal_end(SessionLog& log, std::string_view text) {
  const bool message = log.write_line(text);
  const bool marker = log.write_line("finish");
  return message && marker;
}

}  // namespace orv
