// Whole runs given long options: absolute paths with blanks, the switches, help, version
// and the usage errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli/driver_testing.h"
#include "cli/long_options.h"
#include "params/cfg.h"
#include "params/named_parameters.h"
#include "text/product.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using testing::answers;
using testing::DriverTest;
using testing::read_file;
using testing::write_file;

constexpr std::string_view plain = "plain text, kept safe\n";

// The directories are made by relative names, so the base SetUp has to leave dir_ as the current
// directory; the listing of dir_ in the first test depends on that too.
class LongOptionsRun : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    // The path tests mean something only if dir_ is absolute, because log_, rep_ and the others
    // are built from it.
    ASSERT_EQ(dir_.string().front(), '/');
    for (const char* d : {"in dir", "out dir", "logs", "reps"}) ::mkdir(d, 0700);
    write_file(in_, plain);
    write_file("a.txt", plain);
  }

  // A sorted set makes the comparison independent of the order in which the directory is read, and
  // an unexpected extra name fails the test just as a missing one does.
  std::set<std::string> names_in(const fs::path& dir) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }

  std::string abs(const char* relative) const { return (dir_ / relative).string(); }

  // A failed load is reported with the file's name but does not stop the test, so the checks that
  // follow still run on whatever rec holds.
  std::string record_of(const std::string& cfg) const {
    std::string rec;
    EXPECT_TRUE(load_parameter_file(cfg, rec)) << cfg;
    return rec;
  }

  // These initialisers run when the fixture is constructed, before SetUp, so dir_ has to hold its
  // final path once the base class is constructed.
  const std::string in_ = abs("in dir/plain text.txt");
  const std::string out_ = abs("out dir/my box.orv");
  const std::string log_ = abs("logs/run 1.log");
  const std::string rep_ = abs("reps/report.cfg");
};

TEST_F(LongOptionsRun, AbsolutePathsWithBlanksGoThroughLogReportAndDoubleDash) {
  // One run covers both ways of giving a value, the next argument and the text after "=", and
  // every path in it holds a blank or lies beside one that does. The empty first answer asks for a
  // new code.
  ASSERT_EQ(run({"e", "--log", log_, "--report=" + rep_, "--", in_, out_},
                answers({"", "alice", "secret1", "notes"})),
            0);
  const std::string log = read_file(log_);
  EXPECT_TRUE(log.starts_with("-- Start session --\r\n")) << log;
  EXPECT_TRUE(log.ends_with("-- Finish session --\r\n\r\n")) << log;
  const std::string rep = record_of(rep_);
  // The path is read back out of the report, so a name cut at its blank would show here.
  EXPECT_EQ(parameter_value(rep, "FILE_ENCODE"), out_);
  const std::string code = parameter_value(rep, "VLSI");
  // Fatal, since the decoding run below types this code as its first answer and could not succeed
  // without it.
  ASSERT_EQ(code.size(), 32u);

  const std::string back = abs("out dir/back again.txt");
  ASSERT_EQ(run({"d", "--", out_, back}, answers({code, "alice", "secret1"})), 0);
  EXPECT_EQ(read_file(back), plain);
  // Nothing was made under a mangled, relative or split name.
  EXPECT_EQ(names_in(dir_),
            (std::set<std::string>{"a.txt", "bin", "in dir", "logs", "out dir", "reps"}));
  EXPECT_EQ(names_in(dir_ / "out dir"), (std::set<std::string>{"my box.orv", "back again.txt"}));
}

TEST_F(LongOptionsRun, InputDataByAbsolutePath) {
  ASSERT_EQ(run({"e", "--quiet", "--report", rep_, "--", in_, out_},
                answers({"", "alice", "secret1", "notes"})),
            0);
  // With the password added, the report answers everything the next run needs, which is why that
  // run is given no typed answers. It names no container either, so finding out_ in the log shows
  // that the path came from the report.
  write_file(rep_, read_file(rep_) + "PASSWORD=s:secret1\r\n");  // the report keeps no password
  EXPECT_EQ(run({"t", "--input-data=" + rep_, "--log", log_}), 0);
  EXPECT_NE(read_file(log_).find(out_), std::string::npos) << read_file(log_);
  EXPECT_EQ(run({"t", "--input-data", abs("reps/missing.cfg")}), 64);
  expect_alone("Orvantis aborted. File param `" + abs("reps/missing.cfg") + "` ERROR");
}

TEST_F(LongOptionsRun, SwitchesActAsTheirKeysAndOverrideThem) {
  ASSERT_EQ(run({"e", "a.txt", "first.orv"}, answers({"", "alice", "secret1", ""})), 0);
  // This code is typed again in the --keep-code case below, so the run that makes it has to come
  // before the table.
  const std::string code = box("VLSI       : ");
  ASSERT_EQ(code.size(), 32u);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> typed;
    const char* line;                  // a line the run shows
    const char* absent_line;           // a line it does not show, or "" for none
    std::vector<std::string> files;    // made by the run
    std::vector<std::string> missing;  // not made by the run
  };
  // The last two cases pin down where the log goes. A long --log beats /s, so dos.log is not made;
  // with --base-dir only the name "run 1.log" is kept, and the file lands in bin instead of logs.
  const Case cases[] = {
      // --quiet is /Q and silent on success, so a new code needs the report; /Q alone
      // leaves the code in the result box.
      {{"e", "a.txt", "a.orv", "--quiet", "--report", "q.cfg"},
       {"", "alice", "secret1", ""},
       "VLSI updated!",
       "   VLSI: ",
       {"a.orv", "q.cfg"},
       {}},
      {{"e", "a.txt", "a.orv", "/q"},
       {"", "alice", "secret1", ""},
       "|VLSI       : ",
       "   VLSI: ",
       {"a.orv"},
       {}},
      {{"e", "a.txt", "a.orv", "--keep-code"},
       {code, "alice", "secret1", ""},
       "VLSI not updated!",
       "VLSI updated!",
       {"a.orv"},
       {}},
      {{"e", "a.txt", "a.orv", "/s", "dos.log", "--log", log_},
       {"", "alice", "secret1", ""},
       "   VLSI: ",
       "",
       {"a.orv", log_},
       {"dos.log"}},
      {{"--base-dir", "e", "a.txt", "a.orv", "--log", log_},
       {"", "alice", "secret1", ""},
       "   VLSI: ",
       "",
       {"a.orv", "bin/run 1.log"},
       {log_}},
  };
  // Both lists are cleared first, so that a file found afterwards was made by this run. The cases
  // share names: the fourth leaves log_ behind, and the fifth has to show that log_ is not made.
  for (const Case& c : cases) {
    for (const auto& f : c.files) fs::remove(f);
    for (const auto& f : c.missing) fs::remove(f);
    ASSERT_EQ(run(c.args, answers(c.typed)), 0) << c.args.back();
    EXPECT_TRUE(shows_line(c.line)) << c.args.back();
    if (*c.absent_line != '\0') {
      EXPECT_FALSE(shows_line(c.absent_line)) << c.args.back();
    }
    for (const auto& f : c.files) EXPECT_TRUE(fs::exists(f)) << f;
    for (const auto& f : c.missing) EXPECT_FALSE(fs::exists(f)) << f;
  }
}

TEST_F(LongOptionsRun, UsageErrorsShowTheirLineAloneAndEndWith64) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"e", "a.txt", "--frobnicate"}, "orv: unknown option '--frobnicate' (see orv --help)"},
      {{"--log", log_, "e", "a.txt", "--reprt=" + rep_},
       "orv: unknown option '--reprt=" + rep_ + "' (see orv --help)"},
      {{"e", "a.txt", "--log"}, "orv: option '--log' needs a file name (see orv --help)"},
      {{"--quiet=no", "e", "a.txt"}, "orv: option '--quiet' takes no value (see orv --help)"},
      {{"e", "a.txt", "b.orv", "--log", log_, "--", out_},
       "orv: no free file slot for '" + out_ +
           "': an input and an output file are given already (see orv --help)"},
      {{"-x", "e", "a.txt", "--log", log_},
       "orv: unknown option '-x'; a file of that name goes after -- or as ./-x (see orv --help)"},
      {{"e", "a.txt", "b.orv", "a.txt", "/s", log_},
       "orv: `a.txt` is one file too many: a run takes one input and one output; `--each` takes "
       "many"},
  };
  // No answers are given, as a usage error ends the run before any question. Where a case names
  // log_, its absence shows that the run stopped before opening the log; a.orv is the container
  // that a.txt would get by default.
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), 64) << c.message;
    expect_alone(c.message);
    EXPECT_FALSE(fs::exists(log_)) << c.message;
    EXPECT_FALSE(fs::exists("a.orv")) << c.message;
  }
}

TEST_F(LongOptionsRun, VersionPrintsTheBannerAndTheVersionOnly) {
  for (const auto& args : {std::vector<std::string>{"--version"}, std::vector<std::string>{"-V"},
                           std::vector<std::string>{"e", "a.txt", "--version", "--log", log_}}) {
    EXPECT_EQ(run(args), 0);
    // The whole output is compared, and the version is spelled out here, so this line has to
    // change together with the printed version.
    EXPECT_EQ(lines(), (std::vector<std::string>{std::string(product_banner), "orv 3.00"}));
    EXPECT_FALSE(fs::exists("a.orv"));
    EXPECT_FALSE(fs::exists(log_));
  }
}

TEST_F(LongOptionsRun, HelpOptionsShowTheHelpScreenAndTheLongOptions) {
  // The screen of the /help key is the baseline. The long options have to show that same screen
  // followed by long_option_lines(), with nothing between them.
  ASSERT_EQ(run({"/help"}, answers({""})), 0);
  std::vector<std::string> help = lines();
  // Guards the baseline: an almost empty screen would let the comparisons below pass while proving
  // little.
  ASSERT_GT(help.size(), 10u);
  for (const std::string& line : long_option_lines()) {
    // An 80-column screen would cut a longer line in the middle of a word.
    EXPECT_LE(line.size(), 80u) << line;
    help.push_back(line);
  }
  for (const auto& args : {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"},
                           std::vector<std::string>{"e", "a.txt", "-h", "--log", log_}}) {
    EXPECT_EQ(run(args, answers({""})), 0) << args.front();
    EXPECT_EQ(lines(), help) << args.front();
    EXPECT_FALSE(fs::exists("a.orv"));
    EXPECT_FALSE(fs::exists(log_));
  }
}

// A file named like an option is reached through a path, or after "--".
TEST_F(LongOptionsRun, AFileNamedLikeAnOptionIsReachable) {
  write_file("--log", plain);
  ASSERT_EQ(run({"e", "./--log", "x.orv"}, answers({"", "alice", "secret1", ""})), 0);
  EXPECT_TRUE(fs::exists("x.orv"));
  // After "--" both words are plain names and fill the input and then the output slot, so "--log"
  // is not taken as an option wanting a value.
  ASSERT_EQ(run({"e", "--", "--log", "y.orv"}, answers({"", "alice", "secret1", ""})), 0);
  EXPECT_TRUE(fs::exists("y.orv"));
}

}  // namespace
}  // namespace orv
