// Key codes as the key sources deliver them: a plain key is one character, an extended
// key is code 0 followed by its DOS scan code.
#pragma once

#include <string>

namespace orv {

namespace key {
inline constexpr char backspace = 8;
inline constexpr char tab = 9;
inline constexpr char enter = 13;
inline constexpr char escape = 27;
}  // namespace key

namespace scan {
inline constexpr int f1 = 59;
inline constexpr int f10 = 68;
inline constexpr int home = 71;
inline constexpr int up = 72;
inline constexpr int page_up = 73;
inline constexpr int left = 75;
inline constexpr int right = 77;
inline constexpr int end = 79;
inline constexpr int down = 80;
inline constexpr int page_down = 81;
inline constexpr int insert = 82;
inline constexpr int del = 83;
inline constexpr int f11 = 133;
inline constexpr int f12 = 134;
// Not a DOS key: a typed character that code page 866 lacks, which a field of code page
// 866 text refuses; its UTF-8 form follows the scan code.
inline constexpr int refused = 255;
}  // namespace scan

// The two-byte form of an extended key.
inline std::string extended_key(int scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

}  // namespace orv
