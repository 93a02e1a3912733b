/*
 * Checks the argument steps with tables of command lines and the values expected from them,
 * without opening the files named. Most tests call one function on a ready tail; the ReadCommand
 * tests go through the helper `parsed`, which uses default long options. The MarkStreams test runs
 * the fuller chain, from splitting off the long options through read_command and mark_streams to
 * stdin_carries_data, because each step reads what the one before it left in the state.
 */
#include "cli/driver_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

TEST(CommandTail, ArgumentsJoinedBySingleBlanksWithoutLeadingBlanks) {
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  };
  // The rows separate leading blanks, which go whether they come from empty arguments or from
  // inside the first one, from trailing blanks, which stay: `a.txt` keeps its two.
  const Case cases[] = {
      {{}, ""},
      {{"e", "Notes.TXT", "/s", "Run.log"}, "e Notes.TXT /s Run.log"},
      {{"", "", "d", "a.orv"}, "d a.orv"},
      {{"  e", "a.txt  "}, "e a.txt  "},
      {{"   "}, ""},
      {{"/?"}, "/?"},
  };
  for (const auto& c : cases) EXPECT_EQ(command_tail(c.args), c.tail);
}

TEST(UnusedWarnings, OneLinePerUnreadKeyLetterAndPerWordPastTheFileNames) {
  const std::string hint = " is not used (absolute paths go after -- or into --log=...)";
  const std::string stray = "` is taken as key text, not as a file name (a run takes two at most)";
  // Each row lists its lines in the order they must come, stray words before keys. `/T /t` gives
  // one line because letters are folded and repeats dropped, and `/tmp/x.log` after /s gives two,
  // for t and x.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"e a.txt b.orv /s run.log /r rep.cfg /i in.cfg /q /b /v", {}},
      {"e a.txt /s my log.txt", {}},  // the value's words
      {"/q e a.txt", {}},             // keys first: the rest is the value of /q
      {"", {}},
      {"e a b c", {"Word `c" + stray}},
      {"a.txt b.orv c.txt d.txt /q", {"Word `c.txt" + stray, "Word `d.txt" + stray}},
      {"e a b s", {"Word `s" + stray}},  // read as /s all the same
      {"e /s /tmp/x.log", {"Key /t" + hint, "Key /x" + hint}},
      {"e a.txt /T /t /9\t/s log", {"Key /t" + hint, "Key /9" + hint}},
      {"e a b c/x", {"Word `c/x" + stray, "Key /x" + hint}},
  };
  for (const auto& [tail, lines] : cases) EXPECT_EQ(unused_warnings(tail), lines) << tail;
}

TEST(HelpRequest, OnlyTheWholeTailInAnyCase) {
  // `/help ` with a trailing blank is no help request, and command_tail does keep such a blank.
  const std::pair<const char*, bool> cases[] = {
      {"/help", true}, {"/HELP", true}, {"/HeLp", true}, {"/?", true},    {"/help ", false},
      {"/? x", false}, {"/h", false},   {"help", false}, {"e /?", false}, {"", false},
  };
  for (auto [tail, help] : cases) EXPECT_EQ(is_help_request(tail), help) << tail;
}

// The directory and the tail must be in the state before read_command, which reads both. The
// default directory ends in a slash because /B puts the file name straight after it. The step's
// result is not looked at here; the callers check the fields.
RunState parsed(const std::string& tail, const std::string& directory = "/opt/orv/") {
  RunState s;
  s.directory = directory;
  s.tail = tail;
  read_command(s, LongOptions{});
  return s;
}

TEST(ReadCommand, CommandFilesAndPaths) {
  struct Case {
    const char* tail;
    Action action;
    const char* filein;
    const char* fileout;
    const char* logfile;
    const char* reportfile;
    const char* inputdatafile;
  };
  // The command letter is read in either case while names keep theirs. A bare /s gives the log the
  // name `On`, which /b then moves like any other path; /b alone leaves the three paths empty, and
  // of two /s keys the last one counts.
  const Case cases[] = {
      {"", Action::encode, "", "", "", "", ""},
      {"Notes.Txt", Action::encode, "Notes.Txt", "", "", "", ""},
      {"D Box.ORV Out.txt", Action::decode, "Box.ORV", "Out.txt", "", "", ""},
      {"t a.orv /s run.log /r Rep.cfg /i data.cfg", Action::test, "a.orv", "", "run.log", "Rep.cfg",
       "data.cfg"},
      {"e a.txt /s", Action::encode, "a.txt", "", "On", "", ""},
      {"e a.txt /b /s c:\\logs\\run.log /r rep.cfg /i in.cfg", Action::encode, "a.txt", "",
       "/opt/orv/run.log", "/opt/orv/rep.cfg", "/opt/orv/in.cfg"},
      {"e a.txt /b /s", Action::encode, "a.txt", "", "/opt/orv/On", "", ""},
      {"e a.txt /b", Action::encode, "a.txt", "", "", "", ""},
      {"e a.txt /s first.log /s second.log", Action::encode, "a.txt", "", "second.log", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    const RunState s = parsed(c.tail);
    EXPECT_EQ(s.action, c.action);
    EXPECT_EQ(s.filein, c.filein);
    EXPECT_EQ(s.fileout, c.fileout);
    EXPECT_EQ(s.logfile, c.logfile);
    EXPECT_EQ(s.reportfile, c.reportfile);
    EXPECT_EQ(s.inputdatafile, c.inputdatafile);
  }
}

TEST(ReadCommand, SwitchesCountOnlyWhenGivenWithoutValue) {
  struct Case {
    const char* tail;
    bool q, b, v;
  };
  // Keys need no blank between them, so `/Q/B/V` sets three switches. Text right after the letter
  // becomes the key's value, and a switch with a value counts as off: `/qx` leaves quiet false.
  const Case cases[] = {
      {"e a /q /b /v", true, true, true},       {"e a /Q/B/V", true, true, true},
      {"e a /qx /bz /v1", false, false, false}, {"e a", false, false, false},
      {"e a /q x", false, false, false},  // the blank vanishes: /q gets the value x
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    const RunState s = parsed(c.tail);
    EXPECT_EQ(s.quiet, c.q);
    EXPECT_EQ(s.in_program_directory, c.b);
    EXPECT_EQ(s.keep_code, c.v);
  }
}

// Which names claim the standard streams, and when standard input would carry two things.
TEST(MarkStreams, DashNamesTheStreamsOnlyWhereTheCommandReadsOrWritesThem) {
  struct Case {
    std::vector<std::string> args;
    bool names;  // false: the names are still to come from an input-data file
    // `stdin_data` is what stdin_carries_data must say. It can be true while `stdin_file` is
    // false, as when the credentials alone come from "-".
    bool stdin_file, stdout_file, stdin_data, refused;
  };
  // A refused row still has its stream flags checked, since mark_streams sets them before it
  // counts the readers. In the last row "-" is given for both files, yet nothing is marked because
  // `names` is false.
  const Case cases[] = {
      {{"e", "-", "x.orv"}, true, true, false, true, false},
      {{"e", "a.txt", "-"}, true, false, true, false, false},
      {{"d", "--", "-", "-"}, true, true, true, true, false},
      {{"i", "-", "-"}, true, true, false, true, false},  // info writes no output file
      {{"t", "./-"}, true, false, false, false, false},
      {{"t", "c.orv", "--credentials", "-"}, true, false, false, true, false},
      {{"d", "--input-data", "-"}, false, false, false, true, false},
      {{"e", "-", "x.orv", "--credentials", "-"}, true, true, false, true, true},
      {{"d", "--input-data", "-", "--credentials", "-"}, false, false, false, true, true},
      {{"e", "-", "-", "--input-data", "in.cfg"}, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    RunState s;
    const LongOptions options = parse_long_options(c.args);
    // The short grammar gets the tail that parse_long_options hands back, and read_command needs
    // the same `options` for the values that are not in that tail.
    s.tail = options.tail;
    // An empty result means the command was accepted. The test stops here otherwise, as the checks
    // below rely on the fields read_command fills.
    ASSERT_FALSE(read_command(s, options)) << c.args.front();
    // Uses the first two arguments as the label, so a row needs at least two.
    const std::string what = c.args[0] + " " + c.args[1];
    EXPECT_EQ(mark_streams(s, c.names).has_value(), c.refused) << what;
    EXPECT_EQ(s.stdin_file, c.stdin_file) << what;
    EXPECT_EQ(s.stdout_file, c.stdout_file) << what;
    // Asked after mark_streams, whose stdin_file it reads.
    EXPECT_EQ(stdin_carries_data(s), c.stdin_data) << what;
  }
}

}  // namespace
}  // namespace orv
