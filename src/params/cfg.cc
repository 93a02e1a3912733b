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

constexpr mode_t report_mode = 0600;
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

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::string> read_file(const std::string& filename) {
  const int fd = ::open(filename.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto text = read_all(fd);
  ::close(fd);
  return text;
}

// A report file opened for writing, emptied; `created` tells whether this run made it.
struct OpenedReport {
  int fd = -1;
  bool created = false;
};

OpenedReport open_report(const std::string& filename) {
  const int fd = ::open(filename.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, report_mode);
  if (fd >= 0 || errno != EEXIST) return {fd, fd >= 0};
  return {::open(filename.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC), false};
}

// After a failed write no partial report stays: a file this run made goes, an existing
// one is left empty, as opening it for writing had already left it.
void discard_report(const std::string& filename, bool created) {
  const int rc = created ? ::unlink(filename.c_str()) : ::truncate(filename.c_str(), 0);
  static_cast<void>(rc);
}

bool write_report(const std::string& filename, std::string_view text) {
  const OpenedReport out = open_report(filename);
  if (out.fd < 0) return false;
  const bool written = write_all(out.fd, text);
  const bool closed = ::close(out.fd) == 0;
  if (written && closed) return true;
  discard_report(filename, out.created);
  return false;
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

void rsp_save_cfg(const std::string& filename, std::string& rspstruct, int& status) {
  rsp_save_cfg(filename, rspstruct, status, cfg_stamp_now());
}

void rsp_save_cfg(const std::string& filename, std::string& rspstruct, int& status,
                  const CfgStamp& stamp) {
  rsp_save_cfg(filename, rspstruct, status, stamp, write_report);
}

void rsp_save_cfg(const std::string& filename, std::string& rspstruct, int& status,
                  const CfgStamp& stamp, const CfgWriter& write) {
  status = write(filename, cfg_format(rspstruct, stamp)) ? cfg_status_ok : cfg_status_failed;
}

}  // namespace orv
