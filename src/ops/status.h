// The operations' error convention: an operation returns a Result, which holds either
// its value or one Fault. A Fault carries exactly one failure flag (pack/pack_status.h,
// which are also the run's exit statuses), one line saying what went wrong where the flag
// alone does not, and the signal that ended the run. Inside the operations a step
// returns one flag value, retf::ok when it passed.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "pack/pack_status.h"

namespace orv {

// Why an operation failed.
struct Fault {
  int flag = retf::ok;  // exactly one retf value, never retf::ok
  // With retf::too_large and retf::io_error: one line naming the file and the cause. With
  // retf::output_unusable: why the target was refused, when it changed under the run
  // (else empty). With retf::input_missing: the system's reason the input did not open
  // ("it cannot be opened: Too many open files"), when it gave one. The other flags say
  // all there is without it.
  std::string detail = {};
  int signal = 0;  // with retf::interrupted: the signal number
  // The output the operation was to write when it failed, as far as it was known: a
  // decode given no output name has it from the container.
  std::string output = {};
  // A temporary output the directory would not let go (made read-only meanwhile): "the
  // temporary file `path` (N bytes) could not be removed: why"; "" when none is left, or
  // when `detail` says so already.
  std::string left_behind = {};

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
