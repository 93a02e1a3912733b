// The log lines of a batch of packs, made on the worker that codes the batch as the log
// file holds them, and kept between batches, so that their text reuses its room instead
// of being allocated anew and the calling thread only hands it on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class PackLines {
 public:
  void clear() {
    text_.clear();
    ends_.clear();
  }

  // The four lines of pack `i`: "<verb> Pack<i>: Ok", its coded and plain sizes, its CRC.
  void add(std::string_view verb, std::int64_t i, std::int64_t compressed, std::int64_t original,
           std::int64_t crcpack);

  // The lines of the first `packs` packs added since clear(): printable ASCII, each line
  // ended by CR LF (LogSink::add_text_lines).
  std::string_view text(std::size_t packs) const {
    if (packs == 0 || ends_.empty()) return {};
    return std::string_view(text_).substr(0, ends_[std::min(packs, ends_.size()) - 1]);
  }

 private:
  std::string text_;
  std::vector<std::size_t> ends_;  // where each pack's lines end in text_
};

}  // namespace orv
