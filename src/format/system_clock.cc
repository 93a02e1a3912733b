#include <ctime>

#include "format/datetime.h"

namespace orv {
namespace {

// The earliest moment the packed form holds, used should the local time be unavailable.
constexpr const char* fallback_date = "01-01-1980";
constexpr const char* fallback_time = "00:00:00";
constexpr std::size_t text_room = 32;

std::string local_text(const char* pattern, const char* fallback) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &parts) == nullptr) return fallback;
  char buf[text_room];
  const std::size_t n = std::strftime(buf, sizeof buf, pattern, &parts);
  return n == 0 ? std::string(fallback) : std::string(buf, n);
}

}  // namespace

std::string SystemClock::date() { return local_text("%m-%d-%Y", fallback_date); }

std::string SystemClock::time() { return local_text("%H:%M:%S", fallback_time); }

}  // namespace orv
