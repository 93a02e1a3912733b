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

TEST(HelpRequest, OnlyTheWholeTailInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"/help", true}, {"/HELP", true}, {"/HeLp", true}, {"/?", true},
      {"/help ", false}, {"/? x", false}, {"/h", false}, {"help", false}, {"e /?", false},
      {"", false},
  };
  for (auto [tail, help] : cases) EXPECT_EQ(is_help_request(tail), help) << tail;
}

RunState parsed(const std::string& tail, const std::string& directory = "/opt/orv/") {
  RunState s;
  s.directory = directory;
  s.strcommand = tail;
  read_command(s);
  return s;
}

TEST(ReadCommand, CommandFilesAndPaths) {
  struct Case {
    const char* tail;
    const char* action;
    const char* filein;
    const char* fileout;
    const char* logfile;
    const char* reportfile;
    const char* inputdatafile;
  };
  const Case cases[] = {
      {"", "e", "", "", "", "", ""},
      {"Notes.Txt", "e", "Notes.Txt", "", "", "", ""},
      {"D Box.ORV Out.txt", "d", "Box.ORV", "Out.txt", "", "", ""},
      {"t a.orv /s run.log /r Rep.cfg /i data.cfg", "t", "a.orv", "", "run.log", "Rep.cfg",
       "data.cfg"},
      {"e a.txt /s", "e", "a.txt", "", "On", "", ""},
      {"e a.txt /b /s c:\\logs\\run.log /r rep.cfg /i in.cfg", "e", "a.txt", "",
       "/opt/orv/run.log", "/opt/orv/rep.cfg", "/opt/orv/in.cfg"},
      {"e a.txt /b /s", "e", "a.txt", "", "/opt/orv/On", "", ""},
      {"e a.txt /b", "e", "a.txt", "", "", "", ""},
      {"e a.txt /s first.log /s second.log", "e", "a.txt", "", "second.log", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    const RunState s = parsed(c.tail);
    EXPECT_EQ(s.orv_action, c.action);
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
  const Case cases[] = {
      {"e a /q /b /v", true, true, true},
      {"e a /Q/B/V", true, true, true},
      {"e a /qx /bz /v1", false, false, false},
      {"e a", false, false, false},
      {"e a /q x", false, false, false},  // the blank vanishes: /q gets the value x
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    const RunState s = parsed(c.tail);
    EXPECT_EQ(key_on(s.orv_keyq), c.q);
    EXPECT_EQ(key_on(s.orv_keyb), c.b);
    EXPECT_EQ(key_on(s.orv_keyv), c.v);
  }
}

}  // namespace
}  // namespace orv
