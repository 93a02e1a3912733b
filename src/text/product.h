// The product's identity: the banner line shown at the end of a run and on the help
// screen, and stored as every container's signature (so its length fixes the offsets).
#pragma once

#include <string_view>

namespace orv {

inline constexpr std::string_view product_banner =
    "Orvantis 3.00 - protected file containers: run-length coded enciphered packs";
static_assert(product_banner.size() == 76, "the signature length fixes the container layout");

inline constexpr std::string_view product_version = "3.00";

}  // namespace orv
