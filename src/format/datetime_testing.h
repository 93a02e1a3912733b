// A clock for tests and benchmarks that always shows the same moment.
#pragma once

#include <string>

#include "format/datetime.h"

namespace orv {

class FixedClock : public Clock {
 public:
  FixedClock(std::string date_text, std::string time_text);
  std::string date() override;
  std::string time() override;
  void set(std::string date_text, std::string time_text);

 private:
  std::string date_;
  std::string time_;
};

}  // namespace orv
