// The account of a run over many files: one line per file, the summary line at the end
// and the exit status of the whole run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv {

// How one file of the batch ended: `status` is 0 when it was done, else the single-bit
// status its own run would have ended with (1, 2, 4, 8, 16, 32 or 64), or 128 for the
// file a signal broke off; a file a signal kept from starting is `started` false.
struct FileOutcome {
  std::string name;  // the input as given
  int status = 0;
  bool started = true;
};

// The word that names a status in the lines: "done", "missing", "refused", "denied",
// "unknown", "damaged", "too large", "failed", "interrupted"; "not started" for a file
// never begun.
std::string_view outcome_word(const FileOutcome& outcome);

// The line of one file: "NAME: WORD", then " -> OUTPUT" for a file coded to one, and
// ": DETAIL" (its run's message) for one that failed.
std::string file_line(const FileOutcome& outcome, const std::string& output,
                      const std::string& detail);

// "12 files: 11 done, 1 damaged (f2.txt.orv)": the count of each word in the order of
// the words above, the names of the files that were not done after their count (the
// first three, then "+N more").
std::string summary_line(const std::vector<FileOutcome>& outcomes);

// The bitwise OR of the files' statuses, or 128 + `signal` when a signal ended the run.
int batch_status(const std::vector<FileOutcome>& outcomes, int signal);

}  // namespace orv
