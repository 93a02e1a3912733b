// Probing files and finding the running program.
#pragma once

#include <string>
#include <string_view>

namespace orv {

inline constexpr int exists_missing = 0;
inline constexpr int exists_nonempty = 1;
inline constexpr int exists_created = -1;

// Mode "S" (any case): creates `fln`, emptying an existing file; exists_created on
// success. Any other mode: exists_nonempty when `fln` is a readable regular file of at
// least one byte. Every failure gives exists_missing. Mode "S" destroys the file's
// contents, so the operations never use it on their targets.
int exists(std::string_view fln, std::string_view par);

// The real path of the running executable, "" when it cannot be found.
std::string abspath();

}  // namespace orv
