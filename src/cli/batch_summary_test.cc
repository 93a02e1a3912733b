/*
 * Checks the summary line, the line of a file and the exit status of a batch against tables of
 * cases, comparing whole strings and numbers. The functions under test take plain values, so no
 * file is coded and no console is needed. A helper builds the outcomes from pairs of name and
 * status; files that never started are written out in full, since the helper leaves `started` at
 * its default of true.
 */
#include "cli/batch_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

std::vector<FileOutcome> outcomes(const std::vector<std::pair<std::string, int>>& statuses) {
  std::vector<FileOutcome> out;
  for (const auto& [name, status] : statuses) out.push_back({name, status});
  return out;
}

TEST(BatchSummary, CountsEachWordAndNamesTheFilesNotDone) {
  std::vector<FileOutcome> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back({"f" + std::to_string(i) + ".txt.orv", 0});
  // Index 1 is the second file, f2, because the names count from 1.
  twelve[1].status = 16;
  struct Case {
    std::vector<FileOutcome> files;
    const char* line;
  };
  // Status 77 has no word of its own and is counted as failed beside 64. Five files with status 16
  // go past the three names shown, which leaves "+2 more".
  const Case cases[] = {
      {twelve, "12 files: 11 done, 1 damaged (f2.txt.orv)"},
      {outcomes({{"a", 0}}), "1 file: 1 done"},
      {outcomes({{"a", 1}, {"b", 0}, {"c", 4}, {"d", 1}}),
       "4 files: 1 done, 2 missing (a, d), 1 denied (c)"},
      {outcomes({{"a", 2}, {"b", 8}, {"c", 32}, {"d", 64}, {"e", 77}}),  // order of the words
       "5 files: 1 refused (a), 1 unknown (b), 1 too large (c), 2 failed (d, e)"},
      {outcomes({{"a", 16}, {"b", 16}, {"c", 16}, {"d", 16}, {"e", 16}}),
       "5 files: 5 damaged (a, b, c, +2 more)"},
      {{{"a", 0}, {"b", 128}, {"c", 0, false}, {"d", 0, false}},
       "4 files: 1 done, 1 interrupted (b), 2 not started (c, d)"},
      {{}, "0 files"},
  };
  for (const Case& c : cases) EXPECT_EQ(summary_line(c.files), c.line);
}

TEST(BatchSummary, FileLines) {
  struct Case {
    FileOutcome outcome;
    const char* output;
    const char* detail;
    const char* line;
  };
  const Case cases[] = {
      {{"a.txt", 0}, "a.txt.orv", "", "a.txt: done -> a.txt.orv"},
      {{"a.orv", 0}, "", "", "a.orv: done"},
      {{"f2.orv", 16},
       "f2",
       "File's data integrity error: `f2.orv`",
       "f2.orv: damaged: File's data integrity error: `f2.orv`"},
      {{"x", 0, false}, "x.orv", "", "x: not started"},
  };
  for (const Case& c : cases) EXPECT_EQ(file_line(c.outcome, c.output, c.detail), c.line);
}

TEST(BatchSummary, StatusIsTheOrOfTheFilesOrTheSignal) {
  struct Case {
    std::vector<FileOutcome> files;
    int signal;
    int status;
  };
  // The statuses 1, 4, 16 and 64 share no bit, so their OR is their sum, 85. Signal 15 gives 128 +
  // 15 = 143, although the file itself was done.
  const Case cases[] = {
      {outcomes({{"a", 0}, {"b", 0}}), 0, 0},
      {outcomes({{"a", 16}, {"b", 0}, {"c", 16}}), 0, 16},
      {outcomes({{"a", 1}, {"b", 4}, {"c", 16}, {"d", 64}}), 0, 85},
      {outcomes({{"a", 16}}), 2, 130},  // the signal decides
      {outcomes({{"a", 0}}), 15, 143},
      {{}, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(batch_status(c.files, c.signal), c.status);
}

}  // namespace
}  // namespace orv
