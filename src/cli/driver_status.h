// The exit statuses of a run. An operation's failure flag (1, 2, 4, 8, 16, 32) is its own
// status; every other abnormal end is 64; a run-ending signal gives 128 + its number.
#pragma once

namespace orv::exit_status {

inline constexpr int success = 0;
inline constexpr int abnormal = 64;
inline constexpr int signal_base = 128;

}  // namespace orv::exit_status
