// The operations' two status values: RET (-1 after a complete run, 0 otherwise) and the
// failure flag RETF, of which exactly one value is set when an operation fails.
#pragma once

namespace orv {

inline constexpr int ret_done = -1;

namespace retf {
inline constexpr int ok = 0;
inline constexpr int input_missing = 1;    // input file missing, unreadable or empty
inline constexpr int output_unusable = 2;  // output cannot be created or written, or is the input
inline constexpr int auth_failed = 4;      // login/password check, or a pack CRC
inline constexpr int bad_version = 8;      // container version other than 3.00
inline constexpr int damaged = 16;         // damaged heads, lengths or stored name
inline constexpr int too_large = 32;       // more than the format holds; OpContext::error says what
inline constexpr int io_error = 64;        // read or write error; OpContext::error says which
inline constexpr int interrupted = 128;    // a signal arrived; OpContext::signal says which
inline constexpr int bad_vlsi = 256;       // malformed credentials code: show vlsi_error_message
}  // namespace retf

}  // namespace orv
