#include "cli/prompts.h"

#include <string_view>

#include "cli/abnormal_end.h"
#include "cli/output_names.h"
#include "text/charset.h"
#include "text/secure_clear.h"
#include "text/text.h"

namespace orv {
namespace {

constexpr int normal_fg = 7;
constexpr int normal_bg = 0;
constexpr int wide_field = 62;
constexpr int description_field = 59;
constexpr int name_length = 255;
constexpr int vlsi_field = 32;
constexpr int min_password = 5;

struct Field {
  std::string_view label;  // an outside text: it may name a file
  int width;
  int lmax;
  bool masked = false;
};

constexpr Field filein_field{"Enter FileIN:   ", wide_field, name_length};
constexpr Field fileout_field{"Enter FileOUT:  ", wide_field, name_length};
constexpr Field vlsi_prompt{"Enter VLSI (32 chars): ", vlsi_field, vlsi_field};
constexpr Field login_field{"Enter Login:    ", wide_field, wide_field};
constexpr Field password_field{"Enter Password: ", wide_field, wide_field, true};
// One cell narrower than the others, as its label is one longer: the row stays 80 wide.
constexpr Field repeat_field{"Repeat Password: ", wide_field - 1, wide_field, true};
constexpr std::string_view passwords_differ = "The passwords differ: enter both again";
constexpr Field description_prompt{"Enter Description: ", description_field, name_length};
constexpr int answer_field = 3;

// The label, the field on `value`, colours back to 7 on 0 and the line ended. False when
// a run-ending signal broke the key wait.
bool ask(Console& console, KeySource& keys, LineEditor& editor, const Field& field,
         std::string& value, bool outside_name = false) {
  console.print_outside(field.label);
  EditOptions options;
  options.masked = field.masked;
  options.outside_name = outside_name;
  const EditEnd end = editor.edit(console, keys, value, field.width, field.lmax, options);
  console.color(normal_fg, normal_bg);
  console.newline();
  return end.key != LineEditor::ret_interrupted;
}

// A file name is edited in the form the console shows and kept in the outside form: as
// it is where the console shows names as they are; otherwise in the stored form, and a
// name left as it was keeps its own bytes, even those the shown form cannot hold.
bool ask_name(Console& console, KeySource& keys, LineEditor& editor, const Field& field,
              std::string& name) {
  if (console.shows_names_as_they_are()) {
    std::string value = name;
    if (!ask(console, keys, editor, field, value, true)) return false;
    name = value;
    return true;
  }
  const std::string shown = name_from_outside(name);
  std::string value = shown;
  if (!ask(console, keys, editor, field, value)) return false;
  if (value != shown) name = text_to_outside(value);
  return true;
}

// Every command but info takes the credentials.
bool needs_credentials(Action action) { return action != Action::info; }

// The first value the prompts would ask for, and how to give it instead; `what` is
// empty when they ask for nothing.
struct Asked {
  std::string_view what;
  std::string_view instead;
};

constexpr std::string_view name_instead = ": name it on the command line";
constexpr std::string_view code_instead = ": give it with --credentials FILE or --input-data FILE";

Asked first_asked(const RunState& s) {
  if (s.filein.empty()) return {"the input file name", name_instead};
  if (s.fileout.empty() && writes_output(s.action)) return {"the output file name", name_instead};
  if (needs_credentials(s.action)) return {"the VLSI code", code_instead};
  return {};
}

// The run cannot ask: standard input carries data and there is no terminal.
StepResult no_terminal(const RunState& s) {
  const Asked asked = first_asked(s);
  if (asked.what.empty()) return std::nullopt;
  return abort_end("Orvantis aborted. No terminal to ask for " + std::string(asked.what) +
                   std::string(asked.instead));
}

StepResult broken() {
  if (StepResult end = pending_signal_end()) return end;
  return abort_end("Orvantis aborted. Interrupted");
}

StepResult ask_files(Console& console, KeySource& keys, LineEditor& editor, RunState& s) {
  if (s.filein.empty()) {
    if (!ask_name(console, keys, editor, filein_field, s.filein)) return broken();
    if (trim(s.filein).empty()) return abort_end("Orvantis aborted. FILE_IN ERROR");
  }
  if (s.fileout.empty() && writes_output(s.action)) {
    if (s.action == Action::encode) s.fileout = default_container(s.filein, s.stdin_file);
    if (!ask_name(console, keys, editor, fileout_field, s.fileout)) return broken();
  }
  return std::nullopt;
}

StepResult ask_vlsi(Console& console, KeySource& keys, LineEditor& editor, RunState& s) {
  if (!ask(console, keys, editor, vlsi_prompt, s.vlsi)) return broken();
  if (s.action != Action::encode) {
    if (s.vlsi.size() != static_cast<std::size_t>(vlsi_field)) {
      return abort_end("Orvantis aborted. VLSI ERROR");
    }
    return std::nullopt;
  }
  const bool kept = s.vlsi.size() == static_cast<std::size_t>(vlsi_field) && s.keep_code;
  console.print_line(kept ? "VLSI not updated!" : "VLSI updated!");
  return std::nullopt;
}

// An encode that makes a new code: only the person typing can tell a mistyped password.
bool makes_new_code(const RunState& s) {
  return s.action == Action::encode &&
         !(s.vlsi.size() == static_cast<std::size_t>(vlsi_field) && s.keep_code);
}

StepResult ask_password(Console& console, KeySource& keys, LineEditor& editor, RunState& s) {
  if (!ask(console, keys, editor, password_field, s.password)) return broken();
  if (s.password.size() < static_cast<std::size_t>(min_password)) {
    return abort_end("Orvantis aborted. PASSWORD ERROR (5 and more characters)");
  }
  return std::nullopt;
}

StepResult ask_credentials(Console& console, KeySource& keys, LineEditor& editor, RunState& s,
                           bool confirm) {
  if (!ask(console, keys, editor, login_field, s.login)) return broken();
  if (s.login.empty()) return abort_end("Orvantis aborted. LOGIN ERROR");
  if (StepResult end = ask_password(console, keys, editor, s)) return end;
  while (confirm) {
    std::string repeated;
    const bool read = ask(console, keys, editor, repeat_field, repeated);
    const bool same = repeated == s.password;
    secure_clear(repeated);
    if (!read) return broken();
    if (same) break;
    console.print_line(passwords_differ);
    secure_clear(s.password);
    s.password.clear();
    if (StepResult end = ask_password(console, keys, editor, s)) return end;
  }
  return std::nullopt;
}

}  // namespace

StepResult ask_replace(Console& console, KeySource& keys, LineEditor& editor,
                       const std::string& target, bool& yes) {
  const std::string label = "File `" + target + "` exists. Replace it? (y/N) ";
  const Field field{label, answer_field, answer_field};
  std::string answer;
  yes = false;
  if (!ask(console, keys, editor, field, answer)) return broken();
  const std::string word = lcase(trim(answer));
  yes = word == "y" || word == "yes";
  return std::nullopt;
}

StepResult ask_replace_each(Console& console, KeySource& keys, LineEditor& editor,
                            const std::string& target, ReplaceAnswer& answer) {
  const std::string label = "File `" + target + "` exists. Replace it? (y/N/a=all) ";
  const Field field{label, answer_field, answer_field};
  std::string text;
  answer = ReplaceAnswer::no;
  if (!ask(console, keys, editor, field, text)) return broken();
  if (text == "y" || text == "Y") answer = ReplaceAnswer::yes;
  if (text == "a" || text == "A") answer = ReplaceAnswer::all;
  return std::nullopt;
}

StepResult ask_values(Console& console, KeySource* key_source, LineEditor& editor, RunState& state,
                      bool person) {
  if (key_source == nullptr) return no_terminal(state);
  KeySource& keys = *key_source;
  if (StepResult end = ask_files(console, keys, editor, state)) return end;
  if (!needs_credentials(state.action)) return std::nullopt;
  if (StepResult end = ask_vlsi(console, keys, editor, state)) return end;
  const bool confirm = person && makes_new_code(state);
  if (StepResult end = ask_credentials(console, keys, editor, state, confirm)) return end;
  if (state.action == Action::encode &&
      !ask(console, keys, editor, description_prompt, state.description)) {
    return broken();
  }
  return std::nullopt;
}

}  // namespace orv
