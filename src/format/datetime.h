// The container's packed creation date and time (2 bytes each, high byte first) and the
// readable texts made from them; plus the clock the operations take the moment from.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// Mode words (compared after A-Z lower-casing):
//   "fat"   mm-dd-yyyy -> packed date, 2 bytes ((year-1980)*512 + month*32 + day)
//   "refat" packed date -> dd.mm.yyyy; "" for input shorter than 2 bytes
//   "date"  mm-dd-yyyy -> dd.mm.yyyy
//   other   mm-dd-yyyy -> dd.mm.yy
// Dates outside 1980..2107 do not fit the packed form; their word is kept modulo 65536.
std::string format_date(std::string_view fd, std::string_view dword);

// Mode words (compared after A-Z lower-casing):
//   "fat"   hh:mm:ss -> packed time, 2 bytes (hours*2048 + minutes*32 + seconds/2)
//   "refat" packed time -> hh:mm:ss; "" for input shorter than 2 bytes
//   other   ""
std::string format_time(std::string_view ft, std::string_view tword);

// Where the operations take the current date and time from (tests: FixedClock in
// format/datetime_testing.h).
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::string date() = 0;  // "mm-dd-yyyy"
  virtual std::string time() = 0;  // "hh:mm:ss"
};

// The system's local date and time.
class SystemClock : public Clock {
 public:
  std::string date() override;
  std::string time() override;
};

}  // namespace orv
