/*
 * Reads version texts into fields and writes fields as text. The reader takes one lower-cased
 * character at a time, and a position counter decides which digit text a digit joins; separators
 * move the counter on, and so does the modification digit. Numbers are worked out only in finish,
 * after every character has been accepted, so a refused text leaves the caller's fields untouched.
 */
#include "format/version_text.h"

#include <array>

#include "text/text.h"

namespace orv {
namespace {

// These limits, with the single modification digit, keep parsed values within the ranges
// version_make accepts: at most 99, 9, 9 and 9999.
constexpr std::size_t max_number_digits = 2;
constexpr std::size_t max_correct_digits = 1;
constexpr std::size_t max_build_digits = 4;
constexpr int max_shown_build = 9999;

struct StatusWords {
  const char* letter;
  const char* word;
  const char* shown;
};
// Indexed by status value; 0 and 7 have no words.
constexpr std::array<StatusWords, 7> status_words{{
    {"", "", ""},
    {"a", "alpha", " Alpha"},
    {"b", "beta", " Beta"},
    {"c", "prealpha", " Pre-alpha"},
    {"i", "idea", " Idea"},
    {"r", "released", " Released"},
    {"m", "mature", " Mature"},
}};

// Only the whole letter or the whole word matches; anything else, such as "rel", counts as no
// status and is not an error. The search starts at 1 because entry 0 stands for no status.
int status_of(const std::string& text) {
  if (text.empty()) return 0;
  for (std::size_t s = 1; s < status_words.size(); ++s) {
    if (text == status_words[s].letter || text == status_words[s].word) return static_cast<int>(s);
  }
  return 0;
}

// An empty text gives 0, which is how fields left out of a version, such as the build in "3.00",
// get their value.
int digits_value(const std::string& digits) {
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

// Collects the characters of a version text into its digit and status texts.
class VersionReader {
 public:
  bool take(char c) {
    if (c >= '0' && c <= '9') return digit(c);
    if (c >= 'a' && c <= 'z') return letter(c);
    // Separators are counted, not checked, so an empty place is skipped: "3..1" puts the 1 in the
    // correction and reads as 3.01.
    if (c == '.' || c == ',' || c == ':' || c == ';') ++field_;
    return true;  // blanks, tabs, "-" and every other character are passed over
  }

  void finish(VersionFields& f) const {
    f.vnumber = digits_value(number_);
    f.vmodification = digits_value(modification_);
    f.vcorrect = digits_value(correct_);
    f.vbuild = digits_value(build_);
    f.vstatus = status_of(status_);
  }

 private:
  static bool append(std::string& to, char c, std::size_t max) {
    if (to.size() >= max) return false;
    to.push_back(c);
    return true;
  }

  bool digit(char c) {
    switch (field_) {
      case 0:
        return append(number_, c, max_number_digits);
      case 1:
        // The modification is a single digit, so the reader moves on by itself: in "3.12" the 1
        // lands here and the 2 becomes the correction. In "3.1.2" the second point then moves on
        // to the build.
        modification_.assign(1, c);
        field_ = 2;
        return true;
      case 2:
        return append(correct_, c, max_correct_digits);
      case 3:
        return append(build_, c, max_build_digits);
      default:
        return false;
    }
  }

  bool letter(char c) {
    // The counter reaches 2 once a modification digit has been read, so "beta" and "3.b" are
    // refused while "3.0b" is accepted.
    if (field_ < 2) return false;
    status_.push_back(c);
    return true;
  }

  int field_ = 0;
  std::string number_, modification_, correct_, build_, status_;
};

}  // namespace

bool parse_version_text(std::string_view text, VersionFields& fields) {
  VersionReader reader;
  // Lower-casing comes first because take knows only small letters and would pass over capitals as
  // if they were blanks.
  for (char c : lcase(text)) {
    if (!reader.take(c)) return false;
  }
  reader.finish(fields);
  return true;
}

std::string version_text(const VersionFields& f) {
  std::string out = std::to_string(f.vnumber) + "." + std::to_string(f.vmodification) +
                    std::to_string(f.vcorrect);
  if (f.vbuild > 0 && f.vbuild <= max_shown_build) out += "." + std::to_string(f.vbuild);
  // The lower bound is tested before the cast, which would turn a negative status into a huge
  // index. Status 7 lies past the table and adds no word.
  if (f.vstatus > 0 && static_cast<std::size_t>(f.vstatus) < status_words.size()) {
    out += status_words[static_cast<std::size_t>(f.vstatus)].shown;
  }
  return out;
}

}  // namespace orv
