// Where the operations write their trace: one call per log line. The session log of the
// driver implements it; tests collect the lines.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// What ends each line of the log file.
inline constexpr std::string_view log_line_end = "\r\n";

class LogSink {
 public:
  virtual ~LogSink() = default;
  // Writes one line, exactly as given.
  virtual void add_line(std::string_view line) = 0;
  // Several lines, in order, as one add_line() call each would write them; a file log
  // writes them with a single call.
  virtual void add_lines(std::span<const std::string> lines) {
    for (const std::string& line : lines) add_line(line);
  }
  // Lines already in the log file's form: printable ASCII, each ended by CR LF, none of
  // them a marker word (the pack lines). As one add_line() each would write them; a file
  // log writes the text as it stands, with a single call.
  virtual void add_text_lines(std::string_view text) {
    for (std::size_t end = text.find(log_line_end); end != std::string_view::npos;
         end = text.find(log_line_end)) {
      add_line(text.substr(0, end));
      text.remove_prefix(end + log_line_end.size());
    }
  }
  // False when every line is dropped (no log file), so callers need not make them.
  virtual bool enabled() const { return true; }
  // False once a line could not be written; the operation then stops with retf::io_error.
  virtual bool ok() const { return true; }
  // What went wrong, naming the log file (meaningful when ok() is false).
  virtual std::string error_text() const { return {}; }
};

// A LogSink that keeps its lines in memory.
class MemoryLog : public LogSink {
 public:
  void add_line(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

}  // namespace orv
