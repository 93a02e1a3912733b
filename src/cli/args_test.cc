/*
 * Parses command tails with getargs and compares the whole record with one rebuilt from a Case, so
 * a missing, extra or misplaced parameter fails as surely as a wrong value. The remaining tests
 * cover the limit on keys, the `complete` flag and split on its own.
 */
#include "cli/args.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "params/named_parameters.h"
#include "params/ssi.h"
#include "params/ssi_testing.h"

namespace orv {
namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// The whole record getargs must produce: the three positional parameters, then the keys.
std::vector<std::string> expected_record(const std::string& command, const std::string& in,
                                         const std::string& out, const Keys& keys) {
  // The three positional parameters are expected even when empty, and always ahead of the keys.
  std::vector<std::string> d = {"COMMAND=s:" + command, "FILE_IN=s:" + in, "FILE_OUT=s:" + out};
  for (const auto& [name, value] : keys) d.push_back(name + "=s:" + value);
  return d;
}

struct Case {
  std::string tail, command, file_in, file_out;
  Keys keys;
};

void expect_parsed(const Case& c) {
  const std::string rec = getargs(c.tail);
  EXPECT_EQ(ssi_texts(rec), expected_record(c.command, c.file_in, c.file_out, c.keys))
      << "[" << c.tail << "]";
  // Looks the values up by name as well, the way a reader of the record would get them.
  EXPECT_EQ(parameter_value(rec, "COMMAND"), c.command) << c.tail;
  EXPECT_EQ(parameter_value(rec, "FILE_IN"), c.file_in) << c.tail;
  EXPECT_EQ(parameter_value(rec, "FILE_OUT"), c.file_out) << c.tail;
}

TEST(GetArgs, GrammarExamples) {
  // In `/q e a.txt` the key comes first, so the rest joins it as `/qea.txt` and no command or file
  // is left. The path `c:/logs/run.log` is cut at each slash, giving the values of s, l and r.
  const Case cases[] = {
      {"e a.txt", "e", "a.txt", "", {}},
      {"a.txt b.orv", "", "a.txt", "b.orv", {}},
      {"D B.ORV /Q", "d", "B.ORV", "", {{"key_q", "On"}}},
      {"e a.txt /s log.txt /q", "e", "a.txt", "", {{"key_s", "log.txt"}, {"key_q", "On"}}},
      {"e a.txt b.orv /slog.txt/r rep.cfg",
       "e",
       "a.txt",
       "b.orv",
       {{"key_s", "log.txt"}, {"key_r", "rep.cfg"}}},
      {"e a.txt /s my log.txt", "e", "a.txt", "", {{"key_s", "mylog.txt"}}},
      {"/q e a.txt", "", "", "", {{"key_q", "ea.txt"}}},
      {"e a b c", "e", "a", "b", {{"key_c", "On"}}},
      {"x a.txt", "", "x", "a.txt", {}},
      {"a e", "", "a", "e", {}},
      {"e /s c:/logs/run.log",
       "e",
       "",
       "",
       {{"key_s", "c:"}, {"key_l", "ogs"}, {"key_r", "un.log"}}},
      {"e a.txt /s a /s b", "e", "a.txt", "", {{"key_s", "b"}}},
  };
  for (const Case& c : cases) expect_parsed(c);
}

TEST(GetArgs, LettersInAnyCaseNamesAndValuesAsTyped) {
  // Only the command and key letters are lowered. `/Sone /sTwo` therefore names one key twice, and
  // the later value replaces the earlier.
  const Case cases[] = {
      {"E Report.TXT /S Run.Log /q",
       "e",
       "Report.TXT",
       "",
       {{"key_s", "Run.Log"}, {"key_q", "On"}}},
      {"T Archive.ORV", "t", "Archive.ORV", "", {}},
      {"I a.orv /R Rep.CFG", "i", "a.orv", "", {{"key_r", "Rep.CFG"}}},
      {"d In.Orv Out.TXT /V/b", "d", "In.Orv", "Out.TXT", {{"key_v", "On"}, {"key_b", "On"}}},
      {"e a /Sone /sTwo", "e", "a", "", {{"key_s", "Two"}}},
      {"e a /iData.Cfg", "e", "a", "", {{"key_i", "Data.Cfg"}}},
      {"X A.TXT", "", "X", "A.TXT", {}},
  };
  for (const Case& c : cases) expect_parsed(c);

  const std::string rec = getargs("E Report.TXT /S Run.Log");
  // The record holds `key_s`; the lookup finds it under another case.
  EXPECT_EQ(parameter_value(rec, "KEY_S"), "Run.Log");
}

TEST(GetArgs, EdgeCases) {
  // A lone or doubled slash makes no key. `c d` after two file names joins to `cd`, which is key c
  // with the value `d`, and `ed` is too long for a command, so it is read as a file name.
  const Case cases[] = {
      {"", "", "", "", {}},
      {"e\ta.txt\t/q", "e", "a.txt", "", {{"key_q", "On"}}},
      {"e a b c d", "e", "a", "b", {{"key_c", "d"}}},
      {"e a.txt / /s x", "e", "a.txt", "", {{"key_s", "x"}}},
      {"e a.txt //q//", "e", "a.txt", "", {{"key_q", "On"}}},
      {"e a.txt /7x/Zy", "e", "a.txt", "", {{"key_7", "x"}, {"key_z", "y"}}},
      {"ed a.txt", "", "ed", "a.txt", {}},
  };
  for (const Case& c : cases) expect_parsed(c);
}

TEST(GetArgs, KeyItemsFromThe33rdOnAreDropped) {
  // 26 letters and 7 digits make 33 keys, one over the limit, so the final `6` must be missing.
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456";
  std::string tail = "e";
  Keys keys;
  for (const char c : letters) {
    tail += " /" + std::string(1, c);
    // The tail gets every key, the expected list only the first 32.
    if (keys.size() < 32) keys.push_back({"key_" + std::string(1, c), "On"});
  }
  expect_parsed({tail, "e", "", "", keys});
  EXPECT_EQ(parameter_value(getargs(tail), "key_6"), "");
}

TEST(GetArgs, TellsWhenTheRecordCannotHoldTheTail) {
  bool complete = true;
  getargs("e a.txt /s log.txt", complete);
  EXPECT_TRUE(complete);
  // The file name is one character longer than a value may be. The flag must drop, yet the command
  // ahead of it must still be stored.
  const std::string rec = getargs("e " + std::string(ssi_max_value + 1, 'n') + " /q", complete);
  EXPECT_FALSE(complete);
  EXPECT_EQ(parameter_value(rec, "COMMAND"), "e");
}

TEST(Split, CutsAtAnySeparatorAndDropsEmptyWords) {
  struct SplitCase {
    std::string list, separators;
    std::vector<std::string> words;
  };
  // Quotation marks do not hold words together, and an empty separator list leaves the text whole.
  const SplitCase cases[] = {
      {"a  b\tc", " \t", {"a", "b", "c"}},
      {"  lead and trail  ", " ", {"lead", "and", "trail"}},
      {"/x//y/", "/", {"x", "y"}},
      {"\"a b\"", " ", {"\"a", "b\""}},
      {"abc", "", {"abc"}},
      {"", " ", {}},
      {" \t ", " \t", {}},
  };
  for (const SplitCase& c : cases)
    EXPECT_EQ(ssi_texts(split(c.list, c.separators)), c.words) << c.list;
  // Text made only of separators gives an empty string, not a record without elements.
  EXPECT_EQ(split("   ", " "), "");
  // The literal is in two parts because `a` and `b` are hex digits and would be taken into the
  // escape before them. The length of 10 keeps the zero bytes.
  EXPECT_EQ(split("ab", " "), std::string("\x0A\x00\x01\x00\x44\x53\x02\x00"
                                          "ab",
                                          10));
}

}  // namespace
}  // namespace orv
