/*
 * Hands a run's result to the user, as a box on the screen or as a parameter file when a report
 * name is given. The two target checks only look at the named places and write nothing, so a bad
 * name can end the run before its work starts. `show_result` comes last: it converts a copy of the
 * record, brings each value onto one line and saves it through `write_report_file`, which puts the
 * file in place with a final commit.
 */
#include "cli/driver_report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/abnormal_end.h"
#include "cli/driver_text.h"
#include "cli/result_box.h"
#include "io/path_parts.h"
#include "io/private_file.h"
#include "io/safe_output.h"
#include "params/cfg.h"
#include "params/datagram.h"
#include "params/ssi.h"
#include "text/text.h"

namespace orv {
namespace {

// `why`, when given, says what stands in the way and what to do.
RunEnd report_denied(const RunState& s, const std::string& why = "") {
  const std::string reason = why.empty() ? "" : ": " + why;
  return abort_end("File report `" + s.reportfile + "` access denied" + reason);
}

}  // namespace

// True only once the commit has succeeded. On failure `why` is set only if a cause is known, so
// the caller passes it in empty.
bool write_report_file(const std::string& path, std::string_view text, std::string& why,
                       const std::function<void(const std::string&)>& before_final_check) {
  SafeOutput out(before_final_check);
  const bool opened = out.open_private(path);
  if (opened && out.write(text) && out.commit()) return true;
  // A refusal counts only when opening failed; after a good open the cause lies in the writing or
  // the commit.
  if (const std::string refusal = private_file_refusal(path); !refusal.empty() && !opened) {
    why = refusal;
  } else if (out.target_changed()) {
    why = "it was replaced meanwhile";
  } else if (out.error_number() != 0) {
    why = std::strerror(out.error_number());
  }
  return false;
}

namespace {

// The report and the salvage map are made beside their names and renamed onto them:
// the directory must take a new file. "" when it does, else what stands in the way.
std::string place_problem(const std::string& path) {
  const std::string dir = path_directory(path);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "no such directory";
  // Making and renaming a file in a directory takes both write and search permission on it.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    return "its directory is not writable; name one that is";
  }
  return "";
}

// "Report `r.cfg`: line breaks in FILE_DECODE, DESCRIPTION written as blanks".
std::string line_breaks_notice(const std::string& reportfile,
                               const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return "Report `" + reportfile + "`: line breaks in " + list + " written as blanks";
}

}  // namespace

// Returns only the names whose values had line breaks; other control bytes are rewritten without
// being reported.
std::vector<std::string> one_line_values(std::string& record) {
  std::vector<std::string> names;
  // The walk goes over a copy, because `ssiput` changes `record` inside the loop.
  const std::string walked = record;
  std::int32_t number = 0;
  for (const SsiElement& e : ssi_elements(walked)) {
    // Counted before the skip, so `number` stays the element's position, from 1, that `ssiput`
    // needs.
    ++number;
    if (!has_control_bytes(e.value)) continue;
    std::string text(e.value);
    const bool breaks = text.find_first_of("\r\n") != std::string::npos;
    // Each byte becomes one blank, so CR LF gives two. Done before `caret_form`, which then meets
    // only the other control bytes.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    text = caret_form(text);
    ssiput(record, text, std::string(1, e.type), number);
    if (!breaks) continue;
    std::string name, type, value;
    datagram_split(text, name, type, value);
    names.push_back(name);
  }
  return names;
}

StepResult check_report_target(const RunState& state) {
  if (state.reportfile.empty()) return std::nullopt;
  // The file itself is judged first, its directory only when nothing is wrong with the file.
  std::string why = private_file_refusal(state.reportfile);
  if (why.empty()) why = place_problem(state.reportfile);
  if (why.empty()) return std::nullopt;
  return report_denied(state, why);
}

StepResult check_salvage_map_target(const RunState& state) {
  // The standard stream has no directory or file to check.
  if (state.salvage_map.empty() || state.salvage_map == std_stream_name) return std::nullopt;
  std::string why = place_problem(state.salvage_map);
  if (why.empty() && !output_target_usable(state.salvage_map, "")) {
    why = "it is no regular file; name one that is";
  }
  if (why.empty()) return std::nullopt;
  return abort_end(salvage_map_denied(state.salvage_map, why));
}

std::string salvage_map_denied(const std::string& path, const std::string& why) {
  return "Salvage map `" + path + "` cannot be written: " + why;
}

// Returns nothing both after the box and after a saved report; only a report that could not be
// saved ends the run.
StepResult show_result(Console& console, Console& warnings, RunState& state, const CfgStamp& stamp,
                       const std::function<void(const std::string&)>& before_report_check) {
  if (state.reportfile.empty()) {
    print_result_box(console, state.result_record, state.login);
    return std::nullopt;
  }
  std::string report = record_to_outside(state.result_record);
  const std::vector<std::string> broken = one_line_values(report);
  if (!broken.empty())
    warnings.print_whole_outside_line(line_breaks_notice(state.reportfile, broken));
  std::string why;
  // The save reports only success or failure, so the reason comes out through the captured `why`.
  const bool saved = save_parameter_file(
      state.reportfile, report, stamp,
      [&why, &before_report_check](const std::string& path, std::string_view text) {
        return write_report_file(path, text, why, before_report_check);
      });
  if (saved) return std::nullopt;
  RunEnd end = report_denied(state, why);
  // The container is in place already: its new code is shown, whatever /Q says.
  if (state.action == Action::encode) end.vlsi = state.vlsi;
  return end;
}

}  // namespace orv
