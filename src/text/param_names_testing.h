// Test names for parameterised cases built from their bytes, so that a name stays the same
// from build to build and can be picked out with `ctest -R` or `--gtest_filter`.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// The words spelled_bytes() gives common controls and punctuation.
struct ByteWord {
  unsigned char byte;
  const char* word;
};
inline constexpr ByteWord byte_words[] = {
    {0x00, "Nul"},  {0x08, "Backspace"}, {0x09, "Tab"},    {0x0a, "Lf"},   {0x0d, "Cr"},
    {0x1b, "Esc"},  {0x7f, "Del"},       {' ', "Space"},   {'!', "Bang"},  {'.', "Dot"},
    {':', "Colon"}, {';', "Semicolon"},  {'[', "Bracket"}, {'~', "Tilde"},
};

// Spells bytes with letters, digits and underscores only: letters and digits stay, common
// controls and punctuation get a word ("Esc", "Cr", "Bracket"), any other byte is "x" and two
// hex digits. Runs of letters and digits stay together; other tokens are set apart by "_".
inline std::string spelled_bytes(std::string_view bytes) {
  std::string out;
  bool in_word = false;
  auto token = [&](std::string_view t) {
    if (!out.empty()) out += '_';
    out += t;
    in_word = false;
  };
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
      if (!in_word && !out.empty()) out += '_';
      out += ch;
      in_word = true;
      continue;
    }
    const char* word = nullptr;
    for (const auto& [byte, name] : byte_words) {
      if (byte == b) word = name;
    }
    if (word != nullptr) {
      token(word);
    } else {
      constexpr char hex[] = "0123456789ABCDEF";
      const char spelled[] = {'x', hex[b >> 4], hex[b & 15], '\0'};
      token(spelled);
    }
  }
  return out.empty() ? "Empty" : out;
}

// A parameter name for free text: letters and digits stay, anything else becomes "_".
inline std::string name_part(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    const auto b = static_cast<unsigned char>(ch);
    const bool alnum = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    if (!alnum) ch = '_';
  }
  return out.empty() ? "Empty" : out;
}

}  // namespace orv
