#include "cli/driver_text.h"

#include <cstdint>
#include <optional>

#include "cli/abnormal_end.h"
#include "params/named_parameters.h"
#include "text/charset.h"
#include "text/secure_clear.h"
#include "text/text.h"

namespace orv {
namespace {

constexpr char datagram_flag = 'D';
constexpr std::string_view record_texts[] = {"VLSI", "LOGIN", "DESCRIPTION"};

bool is_record_text(std::string_view datagram) {
  std::string name, type, value;
  datagram_split(datagram, name, type, value);
  for (const std::string_view text : record_texts) {
    if (iequals(name, text)) return true;
  }
  return false;
}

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
  for (const RunText& text : run_texts) into.*text.value = parameter_value(rec, text.name);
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

std::string record_to_outside(std::string_view record) {
  // Each datagram is converted whole, not through its looked-up value, which loses the
  // trailing blanks a login or description was typed with; the names are ASCII.
  std::string out(record);
  std::int32_t number = 0;
  for (const SsiElement& element : ssi_elements(record)) {
    ++number;
    if (element.flag != datagram_flag || !is_record_text(element.value)) continue;
    ssiput(out, text_to_outside(element.value), std::string_view(&element.type, 1), number);
  }
  return out;
}

}  // namespace orv
