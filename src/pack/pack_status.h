// The failure flags. Every step below the operations that can fail for a reason the run
// reports returns one of these values, retf::ok when it passed; they are also the run's
// exit statuses. The operations wrap the flag of the step that failed in a Fault
// (ops/status.h).
#pragma once

namespace orv::retf {

inline constexpr int ok = 0;
inline constexpr int input_missing = 1;    // input file missing, unreadable or empty
inline constexpr int output_unusable = 2;  // output cannot be created or written, or is the input
inline constexpr int auth_failed = 4;      // login/password check, or a pack CRC
inline constexpr int bad_version = 8;      // container version other than 3.00
inline constexpr int damaged = 16;         // damaged heads, lengths or stored name
inline constexpr int too_large = 32;       // more than the format holds; the detail says what
inline constexpr int io_error = 64;        // read or write error; the detail says which
inline constexpr int interrupted = 128;    // a signal arrived; the signal is kept with it
inline constexpr int bad_vlsi = 256;       // malformed credentials code: show vlsi_error_message

}  // namespace orv::retf
