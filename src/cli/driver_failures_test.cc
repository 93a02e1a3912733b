// Every way a run can fail: its message alone on the screen, its exit status, and the
// log that ends with the message and the finish marker.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "cli/abnormal_end.h"
#include "cli/driver_testing.h"
#include "format/heads.h"
#include "ops/vlsi.h"

namespace orv {
namespace {

using testing::DriverTest;
using testing::read_file;
using testing::write_file;

// Stands in a case's typed values for the code of `a.orv`, which is known only once SetUp has run;
// `answers` puts the real code in its place.
constexpr const char* code_slot = "<code>";

// Each value is typed and followed by Enter, so an empty string is a bare Enter at that question.
// The values must stand in the order the run asks for them.
ScriptedKeys answers(const std::vector<std::string>& values, const std::string& code) {
  ScriptedKeys keys;
  for (const auto& v : values) keys.text(v == code_slot ? code : v).enter();
  return keys;
}

// The exact end of a log: the message on its own line, the finish marker, then an empty line.
// Compared with `ends_with`, so anything logged after the message fails the test.
std::string log_tail(const std::string& message) {
  return "\r\n" + message + "\r\n-- Finish session --\r\n\r\n";
}

// Gives each test a real container made by a real encode, its code, and one file or directory for
// each kind of obstacle the cases need.
class FailuresTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    write_file("a.txt", "some plain text\n");
    // With both names on the command line the questions are code, login, password and description.
    // The empty first answer asks for a new code.
    ASSERT_EQ(run({"e", "a.txt", "a.orv", "/q"}, answers({"", "alice", "secret1", "d"}, "")), 0);
    code_ = box("VLSI       : ");
    // A fatal assertion here keeps the test body from running, so no case is judged with a code
    // that was misread.
    ASSERT_EQ(code_.size(), 32u);
    // One byte more than the encode wrote: still recognised as a container, but its length is
    // wrong, which is status 16 and not 8.
    write_file("bad.orv", read_file("a.orv") + "x");
    ::mkdir("outdir", 0700);
    ::mkdir("repdir", 0700);
    ::mkdir("logdir", 0700);
    write_file("empty.cfg", "");
    std::string big;
    // Forty lines of about 1,017 bytes make some 40,700 bytes: far below the 1 MiB a parameter
    // file may have, yet more than a record holds. So the load ends with "access denied!" and not
    // with the too-large reason.
    for (int i = 0; i < 40; ++i)
      big += "DESCRIPTION" + std::to_string(i) + "=s:" + std::string(1000, 'x') + "\r\n";
    write_file("big.cfg", big);
    write_file("big.bin", "");
    // One byte past the limit, the smallest size that has to be refused.
    ASSERT_EQ(::truncate("big.bin", max_plain_size + 1), 0);  // sparse: no disk used
  }

  // The 32-character code that opens `a.orv`.
  std::string code_;
};

// One failing run: `args` without the log switch, which the loop adds, and `typed` as the answers
// in order. `message` is the text as the log holds it.
struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> typed;
  std::string message;
  int status;
  std::string reason = {};  // the line below the message, when it says why
};

// The cases share one fixture and so one directory: a case that left a file behind could change
// what a later one meets.
TEST_F(FailuresTest, EachFailureShowsItsMessageAloneAndEndsWithItsStatus) {
  // 26 letters and 6 digits make 32 characters, so this code has the right length and is refused
  // for its form alone.
  const std::string bad_code = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  const FailureCase cases[] = {
      {"blank input name", {}, {"   "}, "Orvantis aborted. FILE_IN ERROR", 64},
      {"decode code too short",
       {"d", "a.orv", "b.txt"},
       {"short"},
       "Orvantis aborted. VLSI ERROR",
       64},
      {"test code empty", {"t", "a.orv"}, {""}, "Orvantis aborted. VLSI ERROR", 64},
      {"empty login", {"e", "a.txt", "x.orv"}, {"", ""}, "Orvantis aborted. LOGIN ERROR", 64},
      {"short password",
       {"d", "a.orv", "b.txt"},
       {code_slot, "alice", "abcd"},
       "Orvantis aborted. PASSWORD ERROR (5 and more characters)",
       64},
      {"input data missing",
       {"e", "/i", "none.cfg"},
       {},
       "Orvantis aborted. File param `none.cfg` ERROR",
       64},
      {"input data empty",
       {"d", "/i", "empty.cfg"},
       {},
       "Orvantis aborted. File param `empty.cfg` ERROR",
       64},
      {"input data named as typed under /B",
       {"e", "/b", "/i", "a.txt"},
       {},
       "Orvantis aborted. File param `a.txt` ERROR",
       64},
      {"input data too big to load",
       {"t", "/i", "big.cfg"},
       {},
       "Orvantis aborted. File param `big.cfg` access denied!",
       64},
      {"input missing",
       {"e", "none.txt", "x.orv"},
       {"", "alice", "secret1", ""},
       "File: `none.txt` not found!",
       1},
      {"output a directory",
       {"e", "a.txt", "outdir"},
       {"", "alice", "secret1", ""},
       "File: `outdir` access error!",
       2,
       "it is a directory"},
      {"wrong login",
       {"t", "a.orv"},
       {code_slot, "eve", "secret1"},
       "Authentication error: Login/Password!",
       4},
      {"wrong password",
       {"d", "a.orv", "b.txt"},
       {code_slot, "alice", "secret2"},
       "Authentication error: Login/Password!",
       4},
      {"not a container",
       {"t", "a.txt"},
       {code_slot, "alice", "secret1"},
       "Version of the file: `a.txt` is incorrect or unknow file format!",
       8},
      {"info of not a container",
       {"i", "a.txt"},
       {},
       "Version of the file: `a.txt` is incorrect or unknow file format!",
       8},
      {"container length wrong",
       {"i", "bad.orv"},
       {},
       "File's data integrity error: `bad.orv`",
       16},
      {"malformed code",
       {"t", "a.orv"},
       {bad_code, "alice", "secret1"},
       std::string(vlsi_error_message),
       64,
       "the VLSI code is 32 characters of the form `123456 123456 VL12AB34C-QC 12345`"},
      {"report a directory",
       {"i", "a.orv", "/r", "repdir"},
       {},
       "File report `repdir` access denied: it is a directory",
       64},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    // The log switch goes last, so a case with no arguments of its own still gets a log.
    args.insert(args.end(), {"/s", "run.log"});
    EXPECT_EQ(run(args, answers(c.typed, code_)), c.status);
    expect_alone(screen_text(c.message), c.reason);
    // Under /B the log's name is taken from the program's directory, `bin`, while the message
    // still shows the name as typed.
    const bool in_base = std::find(args.begin(), args.end(), "/b") != args.end();
    const std::string log = read_file(in_base ? "bin/run.log" : "run.log");
    // `rfind` with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(log.rfind("-- Start session --\r\n", 0), 0u);
    EXPECT_TRUE(log.ends_with(log_tail(c.message))) << log;
  }
}

// The message is "not found!" for a missing, an empty and an unusable input alike; the line below
// it tells them apart.
TEST_F(FailuresTest, AnInputThatCannotBeReadEndsTheRunBeforeAnyQuestion) {
  write_file("empty.orv", "");
  struct Case {
    std::vector<std::string> args;
    std::string input, reason;
  };
  const Case cases[] = {
      {{"e", "none.txt"}, "none.txt", ""},  // "not found!" says it all
      {{"d", "none.orv", "b.txt"}, "none.orv", ""},
      {{"t", "empty.orv"}, "empty.orv", "it is empty"},
      {{"i", "outdir"}, "outdir", "it is a directory"},
      {{"e", "outdir", "x.orv"}, "outdir", "it is a directory"},
      {{"t", "none.orv", "--credentials", "none.cfg"}, "none.orv", ""},  // the input comes first
  };
  for (const auto& [args, input, reason] : cases) {
    SCOPED_TRACE(args.back());
    std::vector<std::string> with_log = args;
    with_log.insert(with_log.end(), {"/s", "run.log"});
    const std::string message = "File: `" + input + "` not found!";
    // Answers are scripted although none should be needed: a run that did ask would go on with
    // them and be caught by the read count below.
    EXPECT_EQ(run(with_log, answers({"", code_slot, "alice", "secret1", ""}, code_)), 1);
    EXPECT_EQ(keys_used.reads(), 0);  // nothing was asked
    expect_alone(message, reason);
    EXPECT_TRUE(read_file("run.log").ends_with(log_tail(message))) << read_file("run.log");
  }
  // The two output names the cases give: ending early must not have created either.
  EXPECT_FALSE(testing::fs::exists("x.orv"));
  EXPECT_FALSE(testing::fs::exists("b.txt"));
}

// With a credentials file nothing is asked, so a run given no file names has no input:
// the message names an empty input, and the line below says why.
TEST_F(FailuresTest, ARunWithCredentialsAndNoInputSaysNoneWasNamed) {
  write_file("key.cfg", "LOGIN=s:alice\r\nPASSWORD=s:secret1\r\n");
  // Readable by the owner alone; otherwise `read_credentials` would add its warning about other
  // readers.
  ASSERT_EQ(::chmod("key.cfg", 0600), 0);
  for (const char* command : {"e", "d", "t"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(run({command, "--credentials", "key.cfg"}), 1);
    EXPECT_EQ(keys_used.reads(), 0);  // nothing was asked
    expect_alone("File: `` not found!", "no input file was named");
  }
}

// Status 32 belongs to this refusal, and the output must not exist afterwards, not even empty.
TEST_F(FailuresTest, AFileTooLargeForAContainerIsRefusedWithItsOwnStatus) {
  EXPECT_EQ(run({"e", "big.bin", "big.orv"}, answers({"", "alice", "secret1", ""}, "")), 32);
  // Only the start of the row is fixed here; the rest of the message may change freely.
  EXPECT_EQ(screen.row_text(1).rfind("File: `big.bin` is too large", 0), 0u) << screen.row_text(1);
  EXPECT_FALSE(testing::fs::exists("big.orv"));
}

// With /Q the new code is not shown, so a container written before the report failed could be left
// with a code nobody has seen. The report's place is therefore checked first.
TEST_F(FailuresTest, AnUnwritableReportStopsAnEncodeBeforeItWritesAContainer) {
  EXPECT_EQ(run({"e", "a.txt", "new.orv", "/r", "repdir", "/q"},
                answers({"", "alice", "secret1", ""}, "")),
            64);
  expect_alone("File report `repdir` access denied: it is a directory");
  EXPECT_FALSE(testing::fs::exists("new.orv"));
}

// There is no log to read back here, so the screen is the only witness.
TEST_F(FailuresTest, ALogThatCannotBeCreatedEndsTheRunNamingIt) {
  EXPECT_EQ(run({"i", "a.orv", "/s", "logdir"}), 64);
  const std::string shown = screen.row_text(1);
  EXPECT_EQ(shown.rfind("Log file `logdir` cannot be opened", 0), 0u) << shown;
  EXPECT_EQ(screen.row_text(2), "");
  EXPECT_EQ(keys_used.reads(), 0);  // nothing was asked
}

TEST_F(FailuresTest, DecodeIntoTheStoredNameNamesItWhenItCannotBeWritten) {
  ::mkdir("sub", 0700);
  ::chdir("sub");
  ::mkdir("a.txt", 0700);  // the stored name is taken by a directory here
  // The empty first answer leaves the output name to the one stored in the container, `a.txt`;
  // code, login and password follow. The message must name that file, not the empty name typed.
  EXPECT_EQ(run({"d", "../a.orv"}, answers({"", code_slot, "alice", "secret1"}, code_)), 2);
  expect_alone("File: `a.txt` access error!", "it is a directory");
}

struct SignalCase {
  const char* name;
  int field;  // the field (0-based) in which the signal arrives
  int signo;
  std::string message;
  int status;
};

// The statuses follow the shell's rule of 128 plus the signal number: SIGINT 2 gives 130, SIGTERM
// 15 gives 143, SIGHUP 1 gives 129.
TEST_F(FailuresTest, ASignalInAFieldEndsTheRunWithItsStatus) {
  const SignalCase cases[] = {
      {"Ctrl-C in the input name", 0, SIGINT, "Orvantis aborted. Interrupted (Ctrl-C)", 130},
      {"SIGTERM in the password", 4, SIGTERM, "Orvantis aborted. Terminated (SIGTERM)", 143},
      {"hang-up in the description", 5, SIGHUP, "Orvantis aborted. Hung up (SIGHUP)", 129},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The pending signal is not part of the run's state, so one left by the case before could end
    // this run too early.
    clear_pending_signal();
    ScriptedKeys keys;
    // Answers to the six questions of a run without file names: input, output, code, login,
    // password, description. Field 4 is thus the password.
    const char* values[] = {"a.txt", "", "", "alice", "secret1", "d"};
    for (int f = 0; f < c.field; ++f) keys.text(values[f]).enter();
    // The signal comes after two typed characters and without Enter, so it meets a half-filled
    // field.
    keys.text("ab").interrupt(c.signo);
    EXPECT_EQ(run({"/s", "run.log"}, std::move(keys)), c.status);
    expect_alone(c.message);
    EXPECT_TRUE(read_file("run.log").ends_with(log_tail(c.message)));
  }
}

// Random draws that deliver a signal once the pack loop is under way.
class SignallingRandom : public RandomSource {
 public:
  // `at_draw` counts from 1: with 1 the very first draw raises the signal.
  SignallingRandom(int signo, int at_draw) : signo_(signo), at_(at_draw) {}
  double next() override {
    // Equality, not "at least", so the signal is raised once however many draws follow.
    if (++draws_ == at_) raise_pending_signal(signo_);
    return 0.5;
  }

 private:
  int signo_;
  int at_;
  int draws_ = 0;
};

// Regular files are counted before and after, so a temporary file left under any name is noticed,
// not only `long.orv`.
TEST_F(FailuresTest, ASignalWhilePacksAreCodedLeavesNoOutputBehind) {
  std::string plain;
  for (int i = 0; i < 200000; ++i) plain += static_cast<char>('a' + i % 23);
  write_file("long.txt", plain);
  std::size_t files_before = 0;
  for (const auto& e : testing::fs::directory_iterator(".")) files_before += e.is_regular_file();
  SignallingRandom signalling(SIGTERM, 1);
  // Built by hand to pass in the signalling random source; `screen` is reset because
  // `expect_alone` reads it.
  DriverEnv env{(dir_ / "bin" / "orv").string(), clock, signalling};
  screen = MemoryScreen();
  ScriptedKeys keys;
  // Only the input is named, so the answers are output name, code, login, password and
  // description; the bare Enters take the defaults.
  keys.enter().enter().text("alice").enter().text("secret1").enter().enter();
  EXPECT_EQ(run_driver({"e", "long.txt"}, screen, keys, env), 143);
  expect_alone("Orvantis aborted. Terminated (SIGTERM)");
  std::size_t files_after = 0;
  for (const auto& e : testing::fs::directory_iterator(".")) files_after += e.is_regular_file();
  EXPECT_EQ(files_after, files_before);
  EXPECT_FALSE(testing::fs::exists("long.orv"));
}

}  // namespace
}  // namespace orv
