/*
 * Exercises the planning of a batch on names alone: which output each input gets, when a set of
 * inputs is refused, and when an input or output collides with another file of the run. The
 * lookups a plan needs are passed in as two functions, so aliases and stored names come from maps
 * here instead of the disk. `plan_batch` yields either a refusal or the list of files, and that
 * list is what `check_run_files` then compares with the log, report and credentials files. Most
 * tests walk a table of cases, where an empty message marks a row that must be accepted.
 */
#include "cli/batch_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace orv {
namespace {

// Names are files by their text, less a leading "./"; `links` makes two names one file.
// Containers store the names of `stored`.
PlanLookups fake_lookups(std::map<std::string, std::string> stored,
                         std::map<std::string, std::string> links = {}) {
  // Identity comes first, stored name second. Both functions take and return a string, so swapping
  // them would still compile. The maps are captured by copy because the lambdas outlive the
  // parameters.
  return {[links](const std::string& path) {
            // One leading "./" is dropped before the link lookup, so "./hard.txt" and "hard.txt"
            // reach the same entry. A link is followed once, not chained.
            std::string name = path.starts_with("./") ? path.substr(2) : path;
            const auto link = links.find(name);
            return link == links.end() ? name : link->second;
          },
          [stored](const std::string& container) {
            // Containers are looked up by their exact text, without dropping "./". One that is not
            // in the map gives an empty name, which is how the rows with "unreadable.orv" and
            // "bad1.orv" get no output.
            const auto found = stored.find(container);
            return found == stored.end() ? std::string() : found->second;
          }};
}

TEST(BatchPlan, EachInputGetsItsOutput) {
  const PlanLookups lookups = fake_lookups({
      {"notes.orv", "notes.txt"},
      {"dir/x.orv", "report.txt"},
      {"deep/y.orv", "sub/dir/inner.txt"},  // reduced to its base name
      {"/abs/z.orv", "z.txt"},
      {"dash.orv", "./-"},  // a stored "-", as decode writes it
      {"dir/dash.orv", "./-"},
  });
  // `batch_output` is called for one file at a time, so clashes between rows play no part here.
  struct Case {
    Action action;
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {Action::encode, "a.2024.txt", "a.2024.txt.orv"},  // appended: no collision with a.2025.txt
      {Action::encode, "dir/notes", "dir/notes.orv"},
      {Action::encode, "x.orv", "x.orv.orv"},
      {Action::decode, "notes.orv", "notes.txt"},
      {Action::decode, "dir/x.orv", "dir/report.txt"},  // beside the container, not in the cwd
      {Action::decode, "deep/y.orv", "deep/inner.txt"},
      {Action::decode, "/abs/z.orv", "/abs/z.txt"},
      {Action::decode, "dash.orv", "./-"},  // a file, never read as standard output
      {Action::decode, "dir/dash.orv", "dir/-"},
      {Action::decode, "unreadable.orv", ""},  // its run fails as a single decode would
      {Action::test, "notes.orv", ""},
      {Action::info, "notes.orv", ""},
  };
  for (const Case& c : cases) {
    // EXPECT lets the loop go on after a wrong row, and the streamed input tells which row it was.
    EXPECT_EQ(batch_output(c.action, c.input, lookups), c.output) << c.input;
  }
}

TEST(BatchPlan, KeepsTheGivenOrder) {
  // The names are deliberately unsorted: a plan that sorted its inputs would put "a.txt" at index
  // 0 and fail below.
  const BatchPlan plan =
      plan_batch(Action::encode, {"b.txt", "a.txt", "c/d.txt"}, fake_lookups({}));
  ASSERT_FALSE(plan.refusal);
  // Must stop the test on a wrong size, since the lines below index up to 2.
  ASSERT_EQ(plan.files.size(), 3u);
  EXPECT_EQ(plan.files[0].input, "b.txt");
  EXPECT_EQ(plan.files[1].output, "a.txt.orv");
  EXPECT_EQ(plan.files[2].output, "c/d.txt.orv");
}

TEST(BatchPlan, RefusesBeforeAnythingIsWritten) {
  // "x/one.orv" and "x/two.orv" both lead to "x/same.txt", while "y/three.orv" leads to
  // "y/same.txt".
  const PlanLookups lookups = fake_lookups({{"x/one.orv", "same.txt"},
                                            {"x/two.orv", "same.txt"},
                                            {"y/three.orv", "same.txt"},
                                            {"self.orv", "self.orv"},
                                            {"p.orv", "q.orv"}},
                                           {{"hard.txt", "a.txt"}});
  struct Case {
    Action action;
    std::vector<std::string> inputs;
    const char* message;  // "" when the plan is taken
    // Compared for refused rows only; an accepted row leaves the loop body before it is read.
    int status;
  };
  // Repeated inputs expect 64, clashes with an output expect 2. An output has to be compared with
  // inputs before and after its own: "a.txt" gives "a.txt.orv", which is the second input in one
  // row and the first in the next.
  const Case cases[] = {
      {Action::encode,
       {"a.txt", "b.txt", "a.txt"},
       "File: `a.txt` is given twice: --each takes each file once",
       64},
      {Action::test,
       {"a.txt", "./a.txt"},
       "File: `a.txt` is given twice (also as `./a.txt`): --each takes each file once",
       64},
      {Action::encode,
       {"a.txt", "hard.txt"},  // one file under two names
       "File: `a.txt` is given twice (also as `hard.txt`): --each takes each file once",
       64},
      {Action::encode,
       {"a.txt", "a.txt.orv"},
       "File: `a.txt.orv` is both an input and the output of `a.txt`!",
       2},
      {Action::encode,
       {"a.txt.orv", "a.txt"},  // whichever comes first
       "File: `a.txt.orv` is both an input and the output of `a.txt`!",
       2},
      {Action::decode,
       {"x/one.orv", "x/two.orv"},
       "File: `x/same.txt` is the output of both `x/one.orv` and `x/two.orv`!",
       2},
      {Action::decode, {"x/one.orv", "y/three.orv"}, "", 0},  // one name, two directories
      {Action::decode,
       {"self.orv"},
       "File: `self.orv` is both an input and the output of `self.orv`!",
       2},
      {Action::decode,
       {"p.orv", "q.orv"},
       "File: `q.orv` is both an input and the output of `p.orv`!",
       2},
      {Action::test, {"x/one.orv", "x/two.orv"}, "", 0},  // test writes nothing
      {Action::decode, {"bad1.orv", "bad2.orv"}, "", 0},  // no stored names: no outputs to clash
  };
  for (const Case& c : cases) {
    const BatchPlan plan = plan_batch(c.action, c.inputs, lookups);
    if (c.message[0] == '\0') {
      // The streamed message is evaluated only when the expectation fails, so the refusal is
      // dereferenced only when there is one.
      EXPECT_FALSE(plan.refusal) << plan.refusal->message;
      // Files without an output, as in a test run, still keep their place in the plan.
      EXPECT_EQ(plan.files.size(), c.inputs.size());
      continue;
    }
    ASSERT_TRUE(plan.refusal) << c.message;
    EXPECT_EQ(plan.refusal->message, c.message);
    EXPECT_EQ(plan.refusal->status, c.status) << c.message;
  }
}

TEST(BatchPlan, NoInputOrOutputIsAnotherFileOfTheRun) {
  const PlanLookups lookups = fake_lookups({{"notes.orv", "notes.txt"}}, {{"hard.log", "run.log"}});
  // The second field is an identity as the fake lookup returns it. The credentials entry has none
  // and must match nothing, not even the empty output of "a.orv" in a test run.
  const std::vector<RunFile> others = {
      {"log file", "run.log"}, {"report file", "r.cfg"}, {"credentials file", ""}};
  struct Case {
    Action action;
    std::vector<std::string> inputs;
    const char* message;  // "" when they are apart
    int status;
  };
  // "r" and "run" encode to "r.orv" and "run.orv": sharing a beginning with "r.cfg" or "run.log"
  // is no match. Messages quote the name as given, so the linked log is reported as `hard.log`.
  const Case cases[] = {
      {Action::encode, {"a.txt", "b.txt"}, "", 0},
      {Action::test,
       {"a.orv", "run.log"},
       "File: `run.log` is both the input file and the log file!",
       64},
      {Action::test,
       {"hard.log"},  // the log under another name
       "File: `hard.log` is both the input file and the log file!",
       64},
      {Action::encode,
       {"a.txt", "r.cfg"},
       "File: `r.cfg` is both the input file and the report file!",
       64},
      {Action::decode, {"notes.orv"}, "", 0},
      {Action::encode, {"r"}, "", 0},
      {Action::encode, {"run"}, "", 0},
      {Action::encode,
       {"x", "run.log"},
       "File: `run.log` is both the input file and the log file!",
       64},
  };
  for (const Case& c : cases) {
    const BatchPlan plan = plan_batch(c.action, c.inputs, lookups);
    // The plan itself has to pass, so that a refusal below can come only from `check_run_files`.
    ASSERT_FALSE(plan.refusal);
    const std::optional<BatchRefusal> refusal = check_run_files(plan.files, others);
    if (c.message[0] == '\0') {
      EXPECT_FALSE(refusal) << refusal->message;
      continue;
    }
    ASSERT_TRUE(refusal) << c.message;
    EXPECT_EQ(refusal->message, c.message);
    EXPECT_EQ(refusal->status, c.status);
  }
  // An output that is the report: 2, the output named.
  const BatchPlan out = plan_batch(Action::encode, {"r"}, lookups);
  // Input "r" differs from the report, but its output "r.orv" equals it, so this refusal can come
  // only from the output side.
  const std::optional<BatchRefusal> refusal =
      check_run_files(out.files, {{"report file", "r.orv"}});
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->message, "File: `r.orv` is both the output file and the report file!");
  EXPECT_EQ(refusal->status, 2);
}

}  // namespace
}  // namespace orv
