#include "params/cfg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <optional>

#include "text/secure_clear.h"

namespace orv {
namespace {

constexpr std::size_t read_chunk = 65536;

// An input-data file holds the password: its text is read into room taken at once from
// the file's size, and the read buffer is cleared afterwards.
std::optional<std::string> read_all(int fd) {
  std::string text;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0)
    text.reserve(static_cast<std::size_t>(st.st_size) + 1);
  char buf[read_chunk];
  const ClearOnExit clear_buf(buf, sizeof buf);
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) return text;
    if (n < 0) {
      if (errno == EINTR) continue;
      secure_clear(text);
      return std::nullopt;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
}

std::optional<std::string> read_file(const std::string& filename) {
  const int fd = ::open(filename.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto text = read_all(fd);
  ::close(fd);
  return text;
}

}  // namespace

void rsp_load_cfg(const std::string& filename, std::string& rspstruct, int& status,
                  const MessageSink& warn) {
  status = cfg_status_failed;
  auto text = read_file(filename);
  if (!text || text->empty()) return;
  const ClearOnExit clear_text(*text);
  if (cfg_parse(*text, rspstruct, warn) != SsiStatus::stored) return;
  status = cfg_status_ok;
}

void rsp_save_cfg(const std::string& filename, std::string& rspstruct, int& status,
                  const CfgStamp& stamp, const CfgWriter& write) {
  status = write(filename, cfg_format(rspstruct, stamp)) ? cfg_status_ok : cfg_status_failed;
}

}  // namespace orv
