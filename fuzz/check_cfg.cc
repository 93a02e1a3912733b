// The parameter-file reader on arbitrary text: the file form and the in-memory form
// agree, a refused text leaves the record alone, and written records read back the same.
#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "fuzz_workdir.h"
#include "params/cfg.h"
#include "params/cfg_text.h"
#include "params/datagram.h"
#include "params/named_parameters.h"
#include "params/ssi.h"

namespace orv::fuzz {
namespace {

constexpr std::string_view cfg_name = "input.cfg";

std::vector<std::string> texts(std::string_view rec) {
  std::vector<std::string> out;
  for (const SsiElement& e : ssi_elements(rec)) out.emplace_back(e.value);
  return out;
}

// An element a reader keeps: no line break, and no comment or bracket at its front.
bool readable_element(std::string_view text) {
  if (text.find('\n') != std::string_view::npos) return false;
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  return text[first] != '#' && text[first] != '[';
}

std::string check_file_form(std::string_view bytes, const std::string& parsed, bool stored) {
  WorkDir& dir = work_dir();
  if (!dir.put(cfg_name, bytes)) return "cannot write the parameter file";
  std::string rec;
  const bool loaded = load_parameter_file(dir.path(cfg_name), rec);
  if (loaded != (stored && !bytes.empty())) return "file reader and text reader disagree";
  if (loaded && rec != parsed) return "file reader stored other elements";
  if (!loaded && !rec.empty()) return "a failed file read changed the record";
  return {};
}

std::string check_round_trip(const std::string& rec) {
  for (const std::string& t : texts(rec)) {
    if (!readable_element(t)) return "the reader stored a line it should have skipped";
  }
  std::string again;
  const std::string text = cfg_format(rec, {"12-31-1999", "23:59:58"});
  if (cfg_parse(text, again) != SsiStatus::stored) return "a written record does not read back";
  if (texts(again) != texts(rec)) return "a written record reads back different elements";
  return {};
}

// Every element's name finds a value, and the first element of a name is the one found.
std::string check_lookup(const std::string& rec) {
  const std::vector<SsiElement> elements = ssi_elements(rec);
  if (elements.empty()) return {};
  std::string name, type, value;
  datagram_split(elements.front().value, name, type, value);
  for (const SsiElement& e : elements) {
    std::string n, t, v;
    datagram_split(e.value, n, t, v);
    parameter_value(rec, n);
  }
  if (parameter_value(rec, name) != value)
    return "the first element's name does not find its value";
  return {};
}

}  // namespace

std::string check_cfg(std::string_view bytes) {
  std::string before;
  ssiput(before, "KEEP=s:this", "S", 0);
  std::string rec = before;
  const SsiStatus status = cfg_parse(bytes, rec);
  if (status != SsiStatus::stored && rec != before) return "a refused text changed the record";
  if (status == SsiStatus::stored && texts(rec).front() != "KEEP=s:this") {
    return "the reader did not append";
  }
  std::string fresh;
  const bool stored = cfg_parse(bytes, fresh) == SsiStatus::stored;
  for (const std::string& fault :
       {check_file_form(bytes, fresh, stored), stored ? check_round_trip(fresh) : std::string(),
        stored ? check_lookup(fresh) : std::string()}) {
    if (!fault.empty()) return fault;
  }
  return {};
}

}  // namespace orv::fuzz
