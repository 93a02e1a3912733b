/*
 * Turns a record into file text and back. cfg_format writes the header block and then each
 * element's value as it stands; cfg_parse cuts the text into lines, lets a LineReader pick out the
 * datagrams and stores them with ssiput. The reader carries its block state from line to line, so
 * each parse starts with a new one.
 */
#include "params/cfg_text.h"

#include <utility>

namespace orv {
namespace {

constexpr std::string_view line_end = "\r\n";
constexpr std::string_view element_type = "S";

void put_line(std::string& out, std::string_view line) {
  out += line;
  out += line_end;
}

std::string_view ltrim(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : s.substr(first);
}

std::string_view rtrim(std::string_view s) {
  const auto last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

// Tells the kinds of line apart and keeps the bracket-block state between lines.
class LineReader {
 public:
  // The datagram the line holds, or an empty view for a line that is skipped.
  std::string_view datagram(std::string_view line) {
    // Blanks at the end are cut only to classify the line; the datagram returned keeps them, as
    // they may belong to its value.
    const std::string_view s = ltrim(line);
    const std::string_view c = rtrim(s);
    if (c.empty() || c.front() == '#') return {};
    const bool closes = c.back() == ']';
    if (c.front() == '[') {
      in_block_ = !closes;
      return {};
    }
    if (in_block_) {
      in_block_ = !closes;
      return {};
    }
    return s;
  }

 private:
  bool in_block_ = false;
};

}  // namespace

std::string cfg_format(std::string_view record, const CfgStamp& stamp) {
  std::string out;
  put_line(out, "[" + std::string(cfg_banner));
  put_line(out, cfg_identification);
  put_line(out, "Created by " + stamp.date + " - " + stamp.time + "]");
  put_line(out, "");
  for (const SsiElement& e : ssi_elements(record)) put_line(out, e.value);
  return out;
}

SsiStatus cfg_parse(std::string_view text, std::string& record, const MessageSink& warn) {
  // Stores go into a copy that replaces the record only after the last line, so a refusal midway
  // changes nothing for the caller.
  std::string rec = record;
  LineReader reader;
  while (!text.empty()) {
    const auto lf = text.find('\n');
    // Without a line feed, lf is npos and substr takes all that is left, so an unended last line
    // still counts.
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view datagram = reader.datagram(line);
    if (datagram.empty()) continue;
    const SsiStatus st = ssiput(rec, datagram, element_type, 0, warn);
    if (st != SsiStatus::stored) return st;
  }
  record = std::move(rec);
  return SsiStatus::stored;
}

}  // namespace orv
