/*
 * Checks how a command line is split between long options and the older key grammar.
 * parse_long_options takes the options out and returns an action, a tail for getargs, key entries
 * and literal file names; getargs turns the tail into a record, and apply_long_options then writes
 * the entries and names into that record or returns an error text. That order matters, because
 * entries override keys already in the record and names take the slots the tail left free. Tests
 * whose result depends on which files or directories exist use the PathWords fixture; the others
 * work on the words alone.
 */
#include "cli/long_options.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/args.h"
#include "params/named_parameters.h"
#include "params/ssi_testing.h"

namespace orv {
namespace {

using Args = std::vector<std::string>;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Pairs can be compared and printed by the test library. Order and repeats are kept, since a later
// entry for the same key has to win when the entries are applied.
Entries entries_of(const LongOptions& o) {
  Entries out;
  for (const LongEntry& e : o.entries) out.emplace_back(e.name, e.value);
  return out;
}

// The brackets show where each argument begins and ends: {"e", "a b"} prints as [e][a b], and an
// empty argument as [].
std::string shown(const Args& args) {
  std::ostringstream s;
  for (const std::string& a : args) s << '[' << a << ']';
  return s.str();
}

// The record the driver gets: the pre-pass, getargs on what is left, then the entries.
struct Parsed {
  std::string record;
  std::string error;
};

// The action is checked with EXPECT because a fatal check cannot be used in a function that
// returns a value. After a failure the rest still runs, so a wrong action may bring further
// failures with it.
Parsed parse_all(const Args& args) {
  const LongOptions o = parse_long_options(args);
  EXPECT_EQ(o.action, LongAction::run) << shown(args) << ' ' << o.message;
  Parsed p{getargs(o.tail), {}};
  p.error = apply_long_options(o, p.record);
  return p;
}

// `args` parse without error into the command and file slots given.
void expect_slots(const Args& args, const std::string& command, const std::string& file_in,
                  const std::string& file_out, const Parsed& p) {
  EXPECT_EQ(p.error, "") << shown(args);
  EXPECT_EQ(parameter_value(p.record, "COMMAND"), command) << shown(args);
  EXPECT_EQ(parameter_value(p.record, "FILE_IN"), file_in) << shown(args);
  EXPECT_EQ(parameter_value(p.record, "FILE_OUT"), file_out) << shown(args);
}

// Each case gives the arguments and the three parts they have to be split into. The tail is the
// remaining words joined by single blanks, with empty arguments dropped: {"", "e", "a"} gives "e
// a".
TEST(LongOptions, TakesOptionsOutOfTheArguments) {
  struct Case {
    Args args;
    std::string tail;
    Entries entries;
    Args files;
  };
  // A value starts after the first "=", so "--log=/tmp/a=b:c.log" gives "/tmp/a=b:c.log". Switches
  // get the value "On". A repeated option leaves two entries, and a lone "-" is accepted as a
  // value. After "--" every word is a file name, even "-h".
  const Case cases[] = {
      {{"e", "a.txt", "/s", "log.txt"}, "e a.txt /s log.txt", {}, {}},
      {{"--log", "/var/log/orv run.log", "e", "a.txt"},
       "e a.txt",
       {{"key_s", "/var/log/orv run.log"}},
       {}},
      {{"e", "--log=/tmp/a=b:c.log", "a.txt"}, "e a.txt", {{"key_s", "/tmp/a=b:c.log"}}, {}},
      {{"--report", "/r.cfg", "--input-data=/home/u/in data.cfg", "--quiet", "--base-dir",
        "--keep-code"},
       "",
       {{"key_r", "/r.cfg"},
        {"key_i", "/home/u/in data.cfg"},
        {"key_q", "On"},
        {"key_b", "On"},
        {"key_v", "On"}},
       {}},
      {{"d", "--quiet", "b.orv", "/s", "x"}, "d b.orv /s x", {{"key_q", "On"}}, {}},
      {{"--log", "a", "--log", "b"}, "", {{"key_s", "a"}, {"key_s", "b"}}, {}},
      {{"e", "--", "/abs/in", "-x", "--log", "with blank", "-h"},
       "e",
       {},
       {"/abs/in", "-x", "--log", "with blank", "-h"}},
      {{"--", "e"}, "", {}, {"e"}},
      {{"e", "--"}, "e", {}, {}},
      // Words that are not options stay for the key grammar.
      {{"-", "./--log", "./-v", "a-b", "/s", "-"}, "- ./--log ./-v a-b /s -", {}, {}},
      {{"-q", "e", "-fq"}, "e", {{"key_q", "On"}, {"key_q", "On"}}, {}},
      {{"--log", "-", "e"}, "e", {{"key_s", "-"}}, {}},
      {{"", "e", "a"}, "e a", {}, {}},
      {{}, "", {}, {}},
  };
  for (const Case& c : cases) {
    const LongOptions o = parse_long_options(c.args);
    EXPECT_EQ(o.action, LongAction::run) << shown(c.args) << ' ' << o.message;
    EXPECT_EQ(o.tail, c.tail) << shown(c.args);
    EXPECT_EQ(entries_of(o), c.entries) << shown(c.args);
    EXPECT_EQ(o.files, c.files) << shown(c.args);
  }
}

// Force is a flag of the parse result and not a key, so it must leave neither an entry nor a word
// in the tail. In the "-qf" case the q still makes its own entry, which is why the check for no
// entries uses --force alone.
TEST(LongOptions, ForceSetsNoKeyAndLeavesTheTail) {
  for (const Args& args : {Args{"e", "--force", "a.txt", "b.orv"},
                           Args{"e", "-f", "a.txt", "b.orv"}, Args{"e", "a.txt", "b.orv", "-qf"}}) {
    const LongOptions forced = parse_long_options(args);
    EXPECT_TRUE(forced.force) << shown(args);
    EXPECT_EQ(forced.tail, "e a.txt b.orv") << shown(args);
  }
  EXPECT_TRUE(parse_long_options({"--force"}).entries.empty());
  // Behind "--" the same words are file names, so they must not switch force on.
  EXPECT_FALSE(parse_long_options({"e", "a.txt", "--", "--force"}).force);
  EXPECT_FALSE(parse_long_options({"e", "a.txt", "--", "-f"}).force);
}

// Words are read from left to right and the first one that decides the action wins. "--help
// --frobnicate" is help, while "--frobnicate --help" is an error; inside one word, "-hx" is help
// and "-xh" an error.
TEST(LongOptions, HelpVersionAndUsageErrors) {
  struct Case {
    Args args;
    LongAction action;
    std::string message;
  };
  // Long names have to match exactly, so neither another case ("--Log") nor a shortened form
  // ("--lo") is accepted. A file name value may not be empty or start with "-", apart from the
  // lone "-" seen in the table further up; that way "--log --quiet" is reported instead of logging
  // to a file called "--quiet".
  const Case cases[] = {
      {{"--help"}, LongAction::help, ""},
      {{"-h"}, LongAction::help, ""},
      {{"e", "a.txt", "-h", "/q"}, LongAction::help, ""},
      {{"--version"}, LongAction::version, ""},
      {{"--help", "--frobnicate"}, LongAction::help, ""},
      {{"--frobnicate"}, LongAction::error, "orv: unknown option '--frobnicate' (see orv --help)"},
      {{"--frobnicate", "--help"},
       LongAction::error,
       "orv: unknown option '--frobnicate' (see orv --help)"},
      {{"e", "--frob=/x"}, LongAction::error, "orv: unknown option '--frob=/x' (see orv --help)"},
      {{"---log"}, LongAction::error, "orv: unknown option '---log' (see orv --help)"},
      {{"--Log", "x"}, LongAction::error, "orv: unknown option '--Log' (see orv --help)"},
      {{"--lo", "x"}, LongAction::error, "orv: unknown option '--lo' (see orv --help)"},
      {{"e", "--log"}, LongAction::error, "orv: option '--log' needs a file name (see orv --help)"},
      {{"--report="},
       LongAction::error,
       "orv: option '--report' needs a file name (see orv --help)"},
      {{"--input-data", ""},
       LongAction::error,
       "orv: option '--input-data' needs a file name (see orv --help)"},
      {{"--log", "--quiet"},
       LongAction::error,
       "orv: option '--log' needs a file name (see orv --help)"},
      {{"--log", "--", "x"},
       LongAction::error,
       "orv: option '--log' needs a file name (see orv --help)"},
      {{"--quiet=yes"}, LongAction::error, "orv: option '--quiet' takes no value (see orv --help)"},
      {{"--version=2"},
       LongAction::error,
       "orv: option '--version' takes no value (see orv --help)"},
      {{"--force=yes"}, LongAction::error, "orv: option '--force' takes no value (see orv --help)"},
      // Short options: one letter each, or several in one word.
      {{"-V"}, LongAction::version, ""},
      {{"e", "a.txt", "-V", "-x"}, LongAction::version, ""},
      {{"-fh"}, LongAction::help, ""},
      {{"-hx"}, LongAction::help, ""},
      {{"-v"},
       LongAction::error,
       "orv: unknown option '-v'; a file of that name goes after -- or as ./-v (see orv --help)"},
      {{"e", "-5", "a.txt"},
       LongAction::error,
       "orv: unknown option '-5'; a file of that name goes after -- or as ./-5 (see orv --help)"},
      {{"-xh"},
       LongAction::error,
       "orv: unknown option '-xh'; a file of that name goes after -- or as ./-xh (see orv --help)"},
      {{"-f=yes"},
       LongAction::error,
       "orv: unknown option '-f=yes'; a file of that name goes after -- or as ./-f=yes "
       "(see orv --help)"},
      {{"-H"},
       LongAction::error,
       "orv: unknown option '-H'; a file of that name goes after -- or as ./-H (see orv --help)"},
      {{"--log", "-v"},
       LongAction::error,
       "orv: option '--log' needs a file name (see orv --help)"},
  };
  for (const Case& c : cases) {
    const LongOptions o = parse_long_options(c.args);
    EXPECT_EQ(o.action, c.action) << shown(c.args);
    EXPECT_EQ(o.message, c.message) << shown(c.args);
  }
}

// The value is read without regard to case, "utf8" and "utf-8" mean the same, and the last
// --charset wins. An error leaves the charset at utf8, its default.
TEST(LongOptions, CharsetChoosesTheOutsideTextForm) {
  struct Case {
    Args args;
    LongAction action;
    Charset charset;
    std::string message;
  };
  const Case cases[] = {
      {{"e", "a.txt"}, LongAction::run, Charset::utf8, ""},
      {{"--charset=cp866", "e"}, LongAction::run, Charset::cp866, ""},
      {{"--charset", "CP866", "e"}, LongAction::run, Charset::cp866, ""},
      {{"--charset=cp866", "--charset=utf-8"}, LongAction::run, Charset::utf8, ""},
      {{"--charset=utf8"}, LongAction::run, Charset::utf8, ""},
      {{"--charset=koi8-r"},
       LongAction::error,
       Charset::utf8,
       "orv: option '--charset' takes utf-8 or cp866, not 'koi8-r' (see orv --help)"},
      {{"--charset"},
       LongAction::error,
       Charset::utf8,
       "orv: option '--charset' takes utf-8 or cp866 (see orv --help)"},
  };
  for (const Case& c : cases) {
    const LongOptions o = parse_long_options(c.args);
    EXPECT_EQ(o.action, c.action) << shown(c.args);
    EXPECT_EQ(o.charset, c.charset) << shown(c.args);
    EXPECT_EQ(o.message, c.message) << shown(c.args);
    // The choice travels in its own field, so it must not appear among the entries, which would
    // put it into the record as a key.
    if (c.action == LongAction::run) {
      EXPECT_TRUE(o.entries.empty()) << shown(c.args);
    }
  }
}

// The tail is split again at blanks, so a name that holds one cannot simply be put in it. These
// cases check that such an argument still arrives as one name, with its tab or double blank
// unchanged, in the slot its position gives it.
TEST(LongOptions, AnArgumentHoldingABlankIsOneFileNameInItsPlace) {
  struct Case {
    Args args;
    std::string command, file_in, file_out, key_s;
  };
  // Key text drops blanks and runs on over the following words, so "/s my" and "log.txt" give
  // "mylog.txt". An argument holding a blank is not used as key text: in {"e", "in.txt", "/s", "my
  // log.txt"} the key gets no text and reads "On", while the name goes to the free output slot.
  const Case cases[] = {
      {{"e", "my notes.txt"}, "e", "my notes.txt", "", ""},
      {{"e", "my notes.txt", "out.orv"}, "e", "my notes.txt", "out.orv", ""},
      {{"e", "in.txt", "my\tout.orv", "/s", "run.log"}, "e", "in.txt", "my\tout.orv", "run.log"},
      {{"my notes.txt", "e"}, "", "my notes.txt", "e", ""},
      {{"two  blanks", "/s", "run.log"}, "", "two  blanks", "", "run.log"},
      // Where the grammar reads key text, the name takes the next free slot, as after --.
      {{"e", "/s", "run.log", "my notes.txt"}, "e", "my notes.txt", "", "run.log"},
      {{"e", "in.txt", "/s", "my log.txt"}, "e", "in.txt", "my log.txt", "On"},
      // Keys, and arguments of blanks only, read as the grammar reads them.
      {{"e", "a.txt", "/s my", "log.txt"}, "e", "a.txt", "", "mylog.txt"},
      {{"e", "  ", "a.txt"}, "e", "a.txt", "", ""},
  };
  for (const Case& c : cases) {
    const Parsed p = parse_all(c.args);
    expect_slots(c.args, c.command, c.file_in, c.file_out, p);
    // Names are looked up without regard to case: the record holds key_s, and the cases without /s
    // expect an empty string for the absent key.
    EXPECT_EQ(parameter_value(p.record, "KEY_S"), c.key_s) << shown(c.args);
  }
  // Both slots are taken by "a" and "b". The refusal comes from applying the names to the record,
  // as parse_all still expects the parse itself to end in run.
  EXPECT_EQ(parse_all({"e", "a", "b", "c d"}).error,
            "orv: no free file slot for 'c d': an input and an output file are given already "
            "(see orv --help)");
}

TEST(LongOptions, SetTheSameRecordAsTheirKeys) {
  // In the key spelling the file has to stand before the keys, because a key takes in the words
  // after it: "/q e a.txt" gives key_q the text "ea.txt". Long options have no such limit, so
  // "b.orv" may follow --keep-code.
  const std::pair<Args, std::string> cases[] = {
      {{"e", "a.txt", "--log", "run.log", "--quiet"}, "e a.txt /s run.log /q"},
      {{"--report=rep.cfg", "d", "b.orv", "--base-dir"}, "d b.orv /r rep.cfg /b"},
      {{"t", "--input-data", "in.cfg", "--keep-code", "b.orv"}, "t b.orv /i in.cfg /v"},
  };
  for (const auto& [args, tail] : cases) {
    const Parsed p = parse_all(args);
    EXPECT_EQ(p.error, "") << shown(args);
    EXPECT_EQ(ssi_texts(p.record), ssi_texts(getargs(tail))) << shown(args);
  }
}

// A long option wins over its key whether it stands before or after it, since entries are applied
// once the whole tail has been read.
TEST(LongOptions, OverrideTheKeyOfTheSameLetterInPlace) {
  for (const Args& args : {Args{"e", "a.txt", "/s", "dos.log", "/q", "--log", "/abs/long.log"},
                           Args{"--log", "/abs/long.log", "e", "a.txt", "/sdos.log/q"}}) {
    const Parsed p = parse_all(args);
    EXPECT_EQ(p.error, "");
    // The order of the list is part of the check. key_s takes the new value where it stands,
    // before key_q, and no second key_s is added at the end.
    EXPECT_EQ(ssi_texts(p.record),
              (std::vector<std::string>{"COMMAND=s:e", "FILE_IN=s:a.txt",
                                        "FILE_OUT=s:", "key_s=s:/abs/long.log", "key_q=s:On"}))
        << shown(args);
  }
  // "/qx" first gives key_q the text "x", which --quiet replaces with "On".
  EXPECT_EQ(parameter_value(parse_all({"e", "/qx", "--quiet"}).record, "KEY_Q"), "On");
  // Both entries reach the record in the order given, so the second overwrites the first.
  EXPECT_EQ(parameter_value(parse_all({"--log", "a", "--log=b"}).record, "KEY_S"), "b");
}

TEST(LongOptions, NamesAfterDoubleDashFillTheFreeFileSlots) {
  struct Case {
    Args args;
    std::string command, file_in, file_out;
  };
  // Names after "--" fill the input slot and then the output slot but never the command, so {"--",
  // "e"} has an input file "e" and no command. An empty name is skipped and uses up no slot. In
  // {"e", "/i", "in.cfg", "--", "/abs"} the name is kept apart from the text of the key before it.
  const Case cases[] = {
      {{"e", "--", "/home/a b/in.txt", "/tmp/out.orv"}, "e", "/home/a b/in.txt", "/tmp/out.orv"},
      {{"e", "in.txt", "--", "/tmp/out.orv"}, "e", "in.txt", "/tmp/out.orv"},
      {{"d", "/q", "--", "-h", "--log"}, "d", "-h", "--log"},
      {{"--", "e"}, "", "e", ""},
      {{"e", "--", "", "/only/out"}, "e", "/only/out", ""},
      {{"e", "/i", "in.cfg", "--", "/abs"}, "e", "/abs", ""},
      {{"./--log", "x"}, "", "./--log", "x"},
  };
  for (const Case& c : cases) {
    expect_slots(c.args, c.command, c.file_in, c.file_out, parse_all(c.args));
  }
}

// These arguments parse without complaint, as the ASSERT below requires; it is apply_long_options
// that refuses them, because only the record shows which slots are free and what fits.
TEST(LongOptions, RefusesWhatTheRecordCannotTake) {
  // The two lengths are only well over the limit and do not fix where it lies. The message gives
  // the length and not the name, which would flood the screen.
  const std::pair<Args, std::string> cases[] = {
      {{"e", "a", "b", "--", "/c"},
       "orv: no free file slot for '/c': an input and an output file are given already "
       "(see orv --help)"},
      {{"--", "/a", "/b", "/c"},
       "orv: no free file slot for '/c': an input and an output file are given already "
       "(see orv --help)"},
      {{"--log", std::string(20000, 'x')}, "orv: a file name of 20000 bytes is too long"},
      {{"--", std::string(17000, 'y')}, "orv: a file name of 17000 bytes is too long"},
  };
  for (const auto& [args, message] : cases) {
    const LongOptions o = parse_long_options(args);
    ASSERT_EQ(o.action, LongAction::run);
    std::string record = getargs(o.tail);
    EXPECT_EQ(apply_long_options(o, record), message);
  }
}

// Paths and file lists need a file system: a private directory, the current one while a
// test runs, holding a.txt, b.txt, c.txt, slog/in.orv and the empty directory rep.
class PathWords : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orv-words-XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, so it needs a writable buffer, and
    // dir_ can be taken from it only after the call.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    // The old directory has to be noted before the change, or TearDown could not return to it.
    // From here on the relative names below land in the private directory.
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::filesystem::create_directories("slog");
    std::filesystem::create_directories("rep");
    for (const char* name : {"a.txt", "b.txt", "c.txt", "slog/in.orv"}) std::ofstream(name) << "x";
  }
  void TearDown() override {
    // Leave the directory before removing it, so that the process and the tests after this one do
    // not keep a deleted current directory.
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
  }

  std::string abs(const std::string& relative) const { return (dir_ / relative).string(); }

  std::filesystem::path dir_;
  std::filesystem::path old_cwd_;
};

// An absolute path begins with "/" just as a key does. It counts as a path if it exists or if its
// directory does; otherwise the grammar reads it as keys. A path right after a key that takes a
// file name and has no text yet becomes that key's value.
TEST_F(PathWords, AnAbsolutePathIsAFileNameOrTheValueOfTheKeyBeforeIt) {
  struct Case {
    Args args;
    std::string command, file_in, file_out;
    Entries keys;  // key_s, key_r, key_i and key_q as the record holds them
  };
  const std::string in = abs("slog/in.orv");
  // In the "/s" + abs("rep/x.log") case the word starts with "/s/", a directory that does not
  // exist, so its slashes split it into keys: "/s" without text gives "On" and "/rep" gives key_r
  // the text "ep". A lone "/" sets no key, and "//q" sets key_q.
  const Case cases[] = {
      {{"t", in}, "t", in, "", {}},
      {{in, "out.txt"}, "", in, "out.txt", {}},
      {{"e", abs("rep/x")}, "e", abs("rep/x"), "", {}},  // its directory exists
      {{"e", abs("rep/my notes.txt")}, "e", abs("rep/my notes.txt"), "", {}},
      {{"d", in, abs("rep/")}, "d", in, abs("rep/"), {}},
      {{"e", abs("rep")}, "e", abs("rep"), "", {}},  // it exists
      {{"e", "a.txt", "/s", abs("rep/run.log")}, "e", "a.txt", "", {{"key_s", abs("rep/run.log")}}},
      {{"e", in, abs("rep/a.orv"), "/R", abs("rep/r.cfg"), "/i", abs("rep/i.cfg")},
       "e",
       in,
       abs("rep/a.orv"),
       {{"key_r", abs("rep/r.cfg")}, {"key_i", abs("rep/i.cfg")}}},
      {{"e", "a.txt", "/q/s", abs("rep/run.log"), "/b"},
       "e",
       "a.txt",
       "",
       {{"key_s", abs("rep/run.log")}, {"key_q", "On"}}},
      {{"e", "a.txt", "/s", abs("rep/run.log"), "/s", "b.log"},
       "e",
       "a.txt",
       "",
       {{"key_s", "b.log"}}},
      // Every other word keeps the grammar.
      {{"e", "a.txt", "/s", "log", "/q"}, "e", "a.txt", "", {{"key_s", "log"}, {"key_q", "On"}}},
      {{"e", "a.txt", "/slog.txt/r", "rep.cfg"},
       "e",
       "a.txt",
       "",
       {{"key_s", "log.txt"}, {"key_r", "rep.cfg"}}},
      {{"e", "a.txt", "/s/q"}, "e", "a.txt", "", {{"key_s", "On"}, {"key_q", "On"}}},
      {{"e", "a.txt", "/", "//q", "/s", "x"}, "e", "a.txt", "", {{"key_s", "x"}, {"key_q", "On"}}},
      {{"e", "a.txt", "/s", "/no-such-directory-of-orv/x.log"},
       "e",
       "a.txt",
       "",
       {{"key_s", "On"}}},
      {{"e", "a.txt", "/s" + abs("rep/x.log")},
       "e",
       "a.txt",
       "",
       {{"key_s", "On"}, {"key_r", "ep"}}},  // no directory "/s/..."
      {{"/q", "e", "a.txt"}, "", "", "", {{"key_q", "ea.txt"}}},
  };
  for (const Case& c : cases) {
    const Parsed p = parse_all(c.args);
    expect_slots(c.args, c.command, c.file_in, c.file_out, p);
    Entries keys;
    // Only these four keys are compared, so the "/b" in one of the cases does not appear in its
    // expected list.
    for (const char* name : {"key_s", "key_r", "key_i", "key_q"}) {
      const std::string value = parameter_value(p.record, name);
      if (!value.empty()) keys.emplace_back(name, value);
    }
    Entries expected = c.keys;
    // Sorting both sides lets a case name its keys in any order, whatever order they are looked up
    // in.
    std::sort(expected.begin(), expected.end());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, expected) << shown(c.args);
  }
}

// The parse itself ends with an error when a file turns up after both slots are filled, or in a
// place where it would be read as key text. The message names the first such word and no later
// one.
TEST_F(PathWords, AFileWhereTheGrammarReadsKeyTextEndsTheRun) {
  const std::string too_many =
      " is one file too many: a run takes one input and one output; `--each` takes many";
  // "nothing.txt" does not exist and is passed over, so "c.txt" is the word reported after it. An
  // absolute path needs only an existing directory, as with rep/c. "/slog" already has its text
  // "log", so the path behind it is one file too many and not its value; "k.cfg" is the value of
  // an option and does not count as a file.
  const std::pair<Args, std::string> refused[] = {
      {{"e", "--force", "--credentials", "k.cfg", "a.txt", "b.txt", "c.txt"}, "`c.txt`"},
      {{"a.txt", "b.txt", "c.txt", "nothing.txt"}, "`c.txt`"},
      {{"e", "a.txt", "b.txt", "nothing.txt", "c.txt"}, "`c.txt`"},
      {{"e", "a.txt", "b.orv", abs("rep/c")}, "`" + abs("rep/c") + "`"},
      {{"e", "a.txt", "/q", abs("rep/x.log")}, "`" + abs("rep/x.log") + "`"},
      {{"e", "a.txt", "/slog", abs("slog/in.orv")}, "`" + abs("slog/in.orv") + "`"},
      {{"e", abs("a.txt"), abs("b.txt"), abs("c.txt")}, "`" + abs("c.txt") + "`"},
  };
  for (const auto& [args, word] : refused) {
    const LongOptions o = parse_long_options(args);
    EXPECT_EQ(o.action, LongAction::error) << shown(args);
    EXPECT_EQ(o.message, "orv: " + word + too_many) << shown(args);
  }
  // Words that name no file, or that are key values, read as the grammar reads them.
  const std::pair<Args, std::string> kept[] = {
      {{"e", "a.txt", "b.txt", "c"}, "e a.txt b.txt c"},
      {{"e", "a.txt", "b.txt", "/q", "c.txt"}, "e a.txt b.txt /q c.txt"},
      {{"e", "a.txt", "/s", "c.txt"}, "e a.txt /s c.txt"},
      {{"e", "a.txt", "b.txt", "x/c.txt", "c.txt"}, "e a.txt b.txt x/c.txt c.txt"},
      {{"e", "a.txt", "b.txt", "--", "c.txt"}, "e a.txt b.txt"},
  };
  for (const auto& [args, tail] : kept) {
    const LongOptions o = parse_long_options(args);
    EXPECT_EQ(o.action, LongAction::run) << shown(args) << ' ' << o.message;
    EXPECT_EQ(o.tail, tail) << shown(args);
  }
}

// Without long options every example of the command-line grammar reads exactly as it
// does when the tail goes to getargs directly.
TEST(LongOptions, GrammarExamplesUnchanged) {
  const char* const tails[] = {
      "e a.txt",
      "a.txt b.orv",
      "D B.ORV /Q",
      "e a.txt /s log.txt /q",
      "e a.txt b.orv /slog.txt/r rep.cfg",
      "e a.txt /s my log.txt",
      "/q e a.txt",
      "e a b c",
      "x a.txt",
      "a e",
      "e /s c:/logs/run.log",
      "e a.txt /s a /s b",
      "",
      "e\ta.txt\t/q",
      "/help",
      "- /s -",
  };
  for (const std::string tail : tails) {
    Args args;
    // Splitting at white space turns the tabs of "e\ta.txt\t/q" into single blanks in the parsed
    // tail, while getargs gets the tabs further down. The records can match only if the grammar
    // treats both alike.
    std::istringstream words(tail);
    for (std::string w; words >> w;) args.push_back(w);
    const LongOptions o = parse_long_options(args);
    ASSERT_EQ(o.action, LongAction::run) << tail;
    EXPECT_TRUE(o.entries.empty()) << tail;
    EXPECT_TRUE(o.files.empty()) << tail;
    const Parsed p = parse_all(args);
    EXPECT_EQ(p.error, "") << tail;
    // The records are compared byte for byte, which also proves that applying an empty set of
    // options changes nothing.
    EXPECT_EQ(p.record, getargs(tail)) << tail;
  }
}

// With --each or -m the file words are collected in each_files, and FILE_IN stays empty for every
// case. The order given is kept, and names after "--" join the same list.
TEST_F(PathWords, EachTakesEveryFileWordAsAnInput) {
  struct Case {
    Args args;
    std::string command;
    Args files;
    Entries keys;  // key_s, key_r, key_i and key_q as the record holds them
  };
  const std::string log = abs("slog/run.log");
  // Only the first word can be the command, so in {"e", "-m", "e", ...} the second "e" is a file.
  // "/q" does not take in the word after it here: "y.orv" is an input, whereas a single run reads
  // "/q c.txt" as key text. "/s" still takes its file name, so "run.log" is not an input.
  const std::vector<Case> cases = {
      {{"e", "--each", "a.txt", "b.txt", "c.txt"}, "e", {"a.txt", "b.txt", "c.txt"}, {}},
      {{"-m", "a.txt", "b.txt"}, "", {"a.txt", "b.txt"}, {}},  // the command defaults later
      {{"d", "-m", "x.orv", "/q", "y.orv"}, "d", {"x.orv", "y.orv"}, {{"key_q", "On"}}},
      {{"t", "-m", "/s", "run.log", "x.orv"}, "t", {"x.orv"}, {{"key_s", "run.log"}}},
      {{"t", "-m", "/s", log, abs("a.txt")}, "t", {abs("a.txt")}, {{"key_s", log}}},
      {{"e", "-m", "e", "my notes.txt", "--", "-x", "--each"},  // a file named "e"
       "e",
       {"e", "my notes.txt", "-x", "--each"},
       {}},
      {{"e", "--log", log, "-mq", "a.txt"}, "e", {"a.txt"}, {{"key_s", log}, {"key_q", "On"}}},
  };
  for (const Case& c : cases) {
    const LongOptions o = parse_long_options(c.args);
    ASSERT_EQ(o.action, LongAction::run) << shown(c.args) << ' ' << o.message;
    EXPECT_TRUE(o.each) << shown(c.args);
    EXPECT_EQ(o.each_files, c.files) << shown(c.args);
    std::string record = getargs(o.tail);
    // Three inputs give no error, since they are not put into the record's two file slots.
    EXPECT_EQ(apply_long_options(o, record), "") << shown(c.args);
    EXPECT_EQ(parameter_value(record, "COMMAND"), c.command) << shown(c.args);
    EXPECT_EQ(parameter_value(record, "FILE_IN"), "") << shown(c.args);
    Entries keys;
    for (const char* key : {"key_s", "key_r", "key_i", "key_q"}) {
      if (const std::string v = parameter_value(record, key); !v.empty()) keys.emplace_back(key, v);
    }
    // Nothing is sorted here, so a case has to list its keys in the order of the loop above.
    EXPECT_EQ(keys, c.keys) << shown(c.args);
  }
}

}  // namespace
}  // namespace orv
