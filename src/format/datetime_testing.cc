/*
 * Hands back the date and time text last given to it, unchecked and unchanged by the passing of
 * time, until set() replaces both.
 */
#include "format/datetime_testing.h"

#include <utility>

namespace orv {

FixedClock::FixedClock(std::string date_text, std::string time_text)
    : date_(std::move(date_text)), time_(std::move(time_text)) {}

std::string FixedClock::date() { return date_; }

std::string FixedClock::time() { return time_; }

void FixedClock::set(std::string date_text, std::string time_text) {
  date_ = std::move(date_text);
  time_ = std::move(time_text);
}

}  // namespace orv
