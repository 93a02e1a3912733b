// The credentials-code reader on arbitrary text: a code it accepts is normalised and
// well-formed, RAND for an encode agrees with it, and a made code reads back its fields.
#include <cstdint>
#include <string>

#include "codec/random_source_testing.h"
#include "fuzz_checks.h"
#include "ops/vlsi.h"
#include "text/text.h"

namespace orv::fuzz {
namespace {

// Runs one text through vlsi_load, which rewrites its string in place and fills three numbers,
// then holds the result against a separate test of the code's shape. The raw text also goes to
// code_rand, and the numbers of an accepted code go through vlsi_make and back. The first fault
// found is the one returned, and the random draws are scripted, so a run repeats exactly.
constexpr std::int64_t max_password_checksum = 65535;
constexpr std::int64_t max_rand_field = 99;
constexpr std::int64_t max_drawn_rand = 98;

struct Fields {
  std::int64_t login = 0;
  std::int64_t password = 0;
  std::int64_t rand = 0;
};

// The length must be tested first, because substr throws when its start lies past the end of a
// short text.
bool well_formed(std::string_view code) {
  return code.size() == vlsi_length && code.substr(14, 2) == "VL" && code.substr(23, 3) == "-QC";
}

std::string check_made(const Fields& f) {
  // Numbers outside these ranges are skipped, not reported as a fault, so an accepted code with
  // such a login passes without a round trip.
  if (f.login < 0 || f.login >= vlsi_login_modulus || f.password < 0 ||
      f.password > max_password_checksum || f.rand < 0 || f.rand > max_rand_field) {
    return {};
  }
  ScriptedRandom filler({0.1, 0.9, 0.5});
  std::string made;
  vlsi_make(f.login, f.password, f.rand, made, filler);
  Fields back;
  if (!vlsi_load(back.login, back.password, back.rand, made)) return "a made code is refused";
  if (back.login != f.login || back.password != f.password || back.rand != f.rand) {
    return "a made code reads back other fields";
  }
  return {};
}

std::string check_randgenerate(std::string_view text, bool loaded, const Fields& f) {
  ScriptedRandom draws({0.999999});
  // Starting at -1 exposes a call that reports success without storing a number.
  std::int64_t rand = -1;
  const bool ok = code_rand(text, draws, rand);
  if (text.size() != vlsi_length) {
    if (!ok || rand < 0 || rand > max_drawn_rand) return "a drawn RAND is out of range";
    return {};
  }
  // A 32-character code is read as it stands; the reader's trimming may still accept it.
  std::string copy(text);
  Fields g;
  const bool again = vlsi_load(g.login, g.password, g.rand, copy);
  if (ok != again || (ok && rand != g.rand)) return "code_rand and vlsi_load disagree";
  // Holds only when trimming removes nothing, so both readers saw the same 32 characters apart
  // from case.
  if (loaded && ucase(text) == ucase(trim(text)) && (!ok || rand != f.rand)) {
    return "code_rand refuses a code the reader accepts";
  }
  return {};
}

}  // namespace

std::string check_vlsi(std::string_view bytes) {
  std::string code(bytes);
  Fields f;
  const bool loaded = vlsi_load(f.login, f.password, f.rand, code);
  if (code != ucase(trim(bytes))) return "the code was not trimmed and upper-cased in place";
  if (loaded != well_formed(code)) return "acceptance differs from the markers and the length";
  // The fields start at zero, so any other number here was written by a refused read.
  if (!loaded && (f.login != 0 || f.password != 0 || f.rand != 0)) {
    return "a refused code gave fields";
  }
  if (loaded && (f.password < 0 || f.password > max_password_checksum)) {
    return "the password field is out of range";
  }
  // Passes the raw bytes, because code has already been trimmed and upper-cased.
  if (std::string fault = check_randgenerate(bytes, loaded, f); !fault.empty()) return fault;
  return loaded ? check_made(f) : std::string();
}

}  // namespace orv::fuzz
