#include "params/cfg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "text/secure_clear.h"

namespace orv {
namespace {

constexpr std::size_t read_chunk = 65536;

std::optional<std::string> read_file(const std::string& filename) {
  const int fd = ::open(filename.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  int error = 0;
  const CfgRead read = cfg_read_text(fd, text, error);
  ::close(fd);
  if (read == CfgRead::read) return text;
  return std::nullopt;
}

}  // namespace

CfgRead cfg_read_text(int fd, std::string& text, int& error, const CfgWait& wait) {
  secure_clear(text);
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular && static_cast<std::uintmax_t>(st.st_size) > cfg_size_limit) {
    return CfgRead::too_large;
  }
  // Room for the whole file at once, so that no copy of the password is left behind
  // by a reallocation; a pipe's text may grow to the limit.
  text.reserve(regular ? static_cast<std::size_t>(st.st_size) + 1 : read_chunk);
  // Only the bytes the reads filled are cleared: the rest of the buffer was never
  // touched, and clearing it would fault in pages that a short file never needs.
  char buf[read_chunk];
  std::size_t filled = 0;
  const ClearOnExit clear_buf(buf, &filled);
  const auto give_up = [&text](CfgRead why) {
    secure_clear(text);
    return why;
  };
  for (;;) {
    if (wait && !wait(fd)) return give_up(CfgRead::stopped);
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) return CfgRead::read;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      error = errno;
      return give_up(CfgRead::failed);
    }
    const auto got = static_cast<std::size_t>(n);
    filled = std::max(filled, got);
    if (text.size() + got > cfg_size_limit) return give_up(CfgRead::too_large);
    if (text.size() + got > text.capacity()) {
      // Grows by doubling into new room, the old room cleared before it is freed.
      std::string bigger;
      bigger.reserve(std::min(cfg_size_limit, 2 * (text.size() + got)));
      bigger = text;
      secure_clear(text);
      text.swap(bigger);
    }
    text.append(buf, got);
  }
}

bool load_parameter_file(const std::string& filename, std::string& record,
                         const MessageSink& warn) {
  auto text = read_file(filename);
  if (!text || text->empty()) return false;
  const ClearOnExit clear_text(*text);
  return cfg_parse(*text, record, warn) == SsiStatus::stored;
}

bool save_parameter_file(const std::string& filename, const std::string& record,
                         const CfgStamp& stamp, const CfgWriter& write) {
  return write(filename, cfg_format(record, stamp));
}

}  // namespace orv
