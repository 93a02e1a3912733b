// What tests ask of the process after its setup.
#pragma once

namespace orv {

// True while the process is non-dumpable (forbid_core_dumps() has taken effect).
bool core_dumps_forbidden();

}  // namespace orv
