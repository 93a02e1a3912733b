// The session log: plain lines ended by CR LF between a start and a finish marker. One
// descriptor opened in append mode is kept and every line goes out with a single
// write, so the file is complete up to the last line written even when the run stops.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "io/log_sink.h"

namespace orv {

inline constexpr std::string_view log_start_marker = "-- Start session --";
inline constexpr std::string_view log_finish_marker = "-- Finish session --";

class SessionLog : public LogSink {
 public:
  // A blank path means no log: every call then does nothing and succeeds.
  explicit SessionLog(std::string path);
  SessionLog(const SessionLog&) = delete;
  SessionLog& operator=(const SessionLog&) = delete;
  ~SessionLog() override;

  // LOGDEBUG: "start" (any case) creates or empties the file and writes the start
  // marker; the file is never reached through a link, and an existing one must be a
  // regular file of the running user and is made 0600. "finish" (any case) writes the
  // finish marker and an empty line and closes the file. Any other text, code page 866,
  // is one line in the outside form (text/charset.h), its control bytes in caret form
  // (ESC as "^[") so that the log is safe to show. False when the file cannot be opened
  // or written; error_text() then names it.
  bool write_line(std::string_view value);
  void add_line(std::string_view value) override { write_line(value); }
  // One write for all the lines (a marker word among them still acts as one).
  void add_lines(std::span<const std::string> lines) override;
  void add_text_lines(std::string_view text) override;
  bool ok() const override { return error_.empty(); }
  std::string error_text() const override { return error_; }

  const std::string& path() const { return path_; }
  bool enabled() const override { return enabled_; }

 private:
  bool open_file(bool truncate);
  bool put(std::string_view bytes);
  void close_file();

  std::string path_;
  bool enabled_ = false;
  int fd_ = -1;
  std::string joined_;  // several lines on their way to one write
  std::string error_;
};

// The logging half of an abnormal end (cli/abnormal_end.h): the message, then the finish marker.
// False when the log could not be written.
bool log_abnormal_end(SessionLog& log, std::string_view text);

}  // namespace orv
