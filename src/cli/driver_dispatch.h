// The one operation of a run, and the message and status its Fault ends the run with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/driver_state.h"
#include "ops/op_env.h"
#include "ops/status.h"
#include "term/console.h"

namespace orv {

// Runs the operation `state.action` names with the run's values in `env`. On success
// `state.result_record` holds the result record, the login and code are those the
// operation settled, the output name the one it wrote, and after an encode the new code
// is shown on `console` in yellow unless /Q is given. Otherwise the Fault, with the
// output name it names kept in `state.fileout`.
// An encode whose stored name differs from the real one, and a decode that cut the
// stored name to fit the file system, say so on `warnings`, when given.
std::optional<Fault> dispatch(OpEnv& env, Console& console, Console* warnings, RunState& state);

// True when an encode of `state` makes a new code: no 32-character code is kept.
bool makes_new_code(const RunState& state);

// Encode replaces nothing but a container, even with --force: a plain file of that name
// is someone's data. True when `target` is such a file for `action`.
bool keeps_non_container(Action action, const std::string& target);
inline constexpr std::string_view non_container_reason =
    "not a container: encode replaces only containers";

// The end of an encode whose new code no report holds and nothing would show: it would
// open the container and be lost.
RunEnd code_shown_nowhere();

// The pack the last pack loop reached, of how many; 0 when no pack was read.
struct PacksSeen {
  std::int64_t last = 0;
  std::int64_t count = 0;
};

// The end that `fault` calls for, with the file names of `state`; `packs` tells a pack
// that failed its CRC from credentials that do not fit.
RunEnd failure_end(const Fault& fault, const RunState& state, const PacksSeen& packs = {});

}  // namespace orv
