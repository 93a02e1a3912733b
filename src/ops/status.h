// The operations' error convention: an operation returns a Result, which holds either
// its value or one Fault. A Fault carries exactly one failure flag (the values below,
// which are also the run's exit statuses), one line saying what went wrong where the flag
// alone does not, and the signal that ended the run. Inside the operations a step
// returns one flag value, retf::ok when it passed.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace orv {

namespace retf {
inline constexpr int ok = 0;
inline constexpr int input_missing = 1;    // input file missing, unreadable or empty
inline constexpr int output_unusable = 2;  // output cannot be created or written, or is the input
inline constexpr int auth_failed = 4;      // login/password check, or a pack CRC
inline constexpr int bad_version = 8;      // container version other than 3.00
inline constexpr int damaged = 16;         // damaged heads, lengths or stored name
inline constexpr int too_large = 32;       // more than the format holds; Fault::detail says what
inline constexpr int io_error = 64;        // read or write error; Fault::detail says which
inline constexpr int interrupted = 128;    // a signal arrived; Fault::signal says which
inline constexpr int bad_vlsi = 256;       // malformed credentials code: show vlsi_error_message
}  // namespace retf

// Why an operation failed.
struct Fault {
  int flag = retf::ok;  // exactly one retf value, never retf::ok
  // With retf::too_large and retf::io_error: one line naming the file and the cause. With
  // retf::output_unusable: why the target was refused, when it changed under the run
  // (else empty). The other flags say all there is without it.
  std::string detail = {};
  int signal = 0;  // with retf::interrupted: the signal number
  // The output the operation was to write when it failed, as far as it was known: a
  // decode given no output name has it from the container.
  std::string output = {};

  bool operator==(const Fault&) const = default;
};

// An operation's value, or the Fault that stopped it.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Fault fault) : v_(std::in_place_index<1>, std::move(fault)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; only when ok().
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // The fault; only when !ok().
  const Fault& fault() const { return std::get<1>(v_); }

 private:
  std::variant<T, Fault> v_;
};

}  // namespace orv
