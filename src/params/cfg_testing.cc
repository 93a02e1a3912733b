#include "params/cfg_testing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <string_view>

#include "text/text.h"

namespace orv {
namespace {

constexpr mode_t report_mode = 0600;
constexpr int two_digits = 2;
constexpr int four_digits = 4;
constexpr int first_year = 1900;

std::string digits(int width, int v) { return format_euro(width, std::to_string(v)); }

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

CfgStamp cfg_stamp_now() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return {digits(two_digits, t.tm_mon + 1) + "-" + digits(two_digits, t.tm_mday) + "-" +
              digits(four_digits, t.tm_year + first_year),
          digits(two_digits, t.tm_hour) + ":" + digits(two_digits, t.tm_min) + ":" +
              digits(two_digits, t.tm_sec)};
}

bool save_parameter_file(const std::string& filename, const std::string& record,
                         const CfgStamp& stamp) {
  return save_parameter_file(filename, record, stamp, write_report);
}

}  // namespace orv
