/*
 * Turns the outcomes of a batch into text and one exit status. A single table ties each status to
 * its word, and both the line of a file and the summary look words up the same way, so a file is
 * counted under the word its own line shows. The summary walks the table in order, scanning all
 * the outcomes for each word, and then once more for the files not started. The combined status
 * comes from the numbers alone.
 */
#include "cli/batch_summary.h"

#include <array>
#include <cstddef>

#include "cli/driver_status.h"
#include "ops/status.h"

namespace orv {
namespace {

struct Word {
  int status;
  std::string_view text;
};

// In the order the summary counts them.
constexpr std::array<Word, 9> words{{
    {0, "done"},
    {retf::input_missing, "missing"},
    {retf::output_unusable, "refused"},
    {retf::auth_failed, "denied"},
    {retf::bad_version, "unknown"},
    {retf::damaged, "damaged"},
    {retf::too_large, "too large"},
    {exit_status::abnormal, "failed"},
    {exit_status::signal_base, "interrupted"},
}};
// Kept out of the table because no status stands for it: the `started` flag alone picks it.
constexpr std::string_view not_started = "not started";
constexpr std::size_t names_shown = 3;

std::string_view word_of(int status) {
  for (const Word& word : words) {
    if (word.status == status) return word.text;
  }
  // A status the table lacks, such as 77, reads as "failed". The second call finds its entry in
  // the table, so the recursion stops there.
  return word_of(exit_status::abnormal);
}

// The count and word of the outcomes with `word`, and the first of their names.
std::string count_part(const std::vector<FileOutcome>& outcomes, std::string_view word) {
  std::size_t count = 0;
  std::string names;
  for (const FileOutcome& o : outcomes) {
    if (outcome_word(o) != word) continue;
    ++count;
    if (count <= names_shown) names += (names.empty() ? "" : ", ") + o.name;
  }
  if (count == 0) return {};
  std::string part = std::to_string(count) + " " + std::string(word);
  // The first entry of the table must stay "done": it is the one word of the table counted without
  // names.
  if (word == words.front().text) return part;
  // With five names, three are listed and ", +2 more" follows.
  if (count > names_shown) names += ", +" + std::to_string(count - names_shown) + " more";
  return part + " (" + names + ")";
}

}  // namespace

std::string_view outcome_word(const FileOutcome& outcome) {
  return outcome.started ? word_of(outcome.status) : not_started;
}

std::string file_line(const FileOutcome& outcome, const std::string& output,
                      const std::string& detail) {
  std::string line = outcome.name + ": " + std::string(outcome_word(outcome));
  if (outcome.started && outcome.status == 0 && !output.empty()) line += " -> " + output;
  if (outcome.status != 0 && !detail.empty()) line += ": " + detail;
  return line;
}

std::string summary_line(const std::vector<FileOutcome>& outcomes) {
  std::string line = std::to_string(outcomes.size()) + (outcomes.size() == 1 ? " file" : " files");
  std::string parts;
  for (const Word& word : words) {
    const std::string part = count_part(outcomes, word.text);
    if (!part.empty()) parts += (parts.empty() ? "" : ", ") + part;
  }
  const std::string left = count_part(outcomes, not_started);
  if (!left.empty()) parts += (parts.empty() ? "" : ", ") + left;
  return parts.empty() ? line : line + ": " + parts;
}

int batch_status(const std::vector<FileOutcome>& outcomes, int signal) {
  if (signal != 0) return exit_status::signal_base + signal;
  int status = 0;
  // A status that repeats adds nothing: 16, 0 and 16 give 16.
  for (const FileOutcome& o : outcomes) status |= o.status;
  return status;
}

}  // namespace orv
