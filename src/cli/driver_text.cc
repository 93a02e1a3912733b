#include "cli/driver_text.h"

#include <optional>

#include "cli/completion.h"
#include "params/rsp.h"
#include "text/charset.h"
#include "text/secure_clear.h"

namespace orv {
namespace {

constexpr std::string_view text_type = "s";
constexpr std::string_view record_texts[] = {"VLSI", "LOGIN", "DESCRIPTION"};

// The texts a parameter file gives the run, by their record names.
struct RunText {
  std::string_view name;
  std::string RunState::*value;
};

constexpr RunText run_texts[] = {
    {"VLSI", &RunState::vlsi},
    {"LOGIN", &RunState::login},
    {"PASSWORD", &RunState::password},
    {"DESCRIPTION", &RunState::description},
};

RunEnd lacking(std::string_view name) {
  return abort_end("Orvantis aborted. " + std::string(name) +
                   " ERROR (a character not in code page 866)");
}

}  // namespace

void take_texts(const std::string& rec, RunState& into) {
  for (const RunText& text : run_texts) into.*text.value = rspget(rec, text.name);
}

StepResult texts_from_outside(RunState& state) {
  for (const RunText& text : run_texts) {
    std::string& value = state.*text.value;
    std::optional<std::string> inside = text_from_outside(value);
    if (!inside) return lacking(text.name);
    // Written back into the value's own buffer (the inside form is never longer), so the
    // password leaves no copy in freed memory; what the buffer held is cleared with it.
    value.assign(*inside);
    secure_clear(*inside);
  }
  return std::nullopt;
}

std::string record_to_outside(std::string_view rspstruct) {
  std::string out(rspstruct);
  for (const std::string_view name : record_texts) {
    const std::string value = rspget(out, name);
    if (!value.empty()) rspput(out, name, text_type, 0, text_to_outside(value));
  }
  return out;
}

}  // namespace orv
