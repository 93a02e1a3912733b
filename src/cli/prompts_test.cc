// The questions of a run, watched on the in-memory screen while they are answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/driver_testing.h"

namespace orv {
namespace {

using testing::answers;
using testing::DriverTest;
using testing::WatchingKeys;

constexpr int field_fg = 11;
constexpr int field_bg = 1;

// The labels of the prompts a run showed, in order.
std::vector<std::string> prompt_labels(const std::vector<std::string>& lines) {
  std::vector<std::string> labels;
  for (const auto& line : lines) {
    if (line.rfind("Enter ", 0) == 0) labels.push_back(line.substr(0, line.find(':') + 1));
  }
  return labels;
}

class PromptsTest : public DriverTest {
 protected:
  // The code of the yellow line the last run printed.
  std::string vlsi_shown() const {
    for (const auto& line : lines()) {
      if (line.rfind("   VLSI: ", 0) == 0) return line.substr(9);
    }
    return {};
  }
};

TEST_F(PromptsTest, EmptyTailAsksEveryEncodeValueInItsField) {
  testing::write_file("a.txt", "plain text\n");
  WatchingKeys keys(screen, answers({"a.txt", "", "", "Alice", "secret1", "notes"}));
  ASSERT_EQ(run_with({}, keys), 0);
  // The screen while the description's first key is awaited: every earlier answer done.
  ASSERT_EQ(keys.seen.size(), 28u);
  const MemoryScreen& s = keys.seen[22];
  struct Row {
    int row;
    const char* text;
    int label_end;  // last column of the label
    int field_end;  // last column of the field
  };
  const Row rows[] = {
      {1, "Enter FileIN:   a.txt", 16, 80},  {2, "Enter FileOUT:  a.orv", 16, 80},
      {3, "Enter VLSI (32 chars):", 23, 57}, {4, "VLSI updated!", 0, 0},
      {5, "Enter Login:    Alice", 16, 80},  {6, "Enter Password: *******", 16, 80},
      {7, "Enter Description:", 19, 80},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(s.row_text(r.row), r.text);
    for (int c = 1; c <= Console::columns; ++c) {
      const bool in_field = c > r.label_end && c <= r.field_end;
      EXPECT_EQ(s.fg(r.row, c), in_field ? field_fg : 7) << "column " << c;
      EXPECT_EQ(s.bg(r.row, c), in_field ? field_bg : 0) << "column " << c;
    }
  }
  EXPECT_EQ(s.current_fg(), field_fg);
  EXPECT_EQ(s.cursor_row(), 7);
  EXPECT_EQ(s.cursor_column(), 20);
}

TEST_F(PromptsTest, ThePasswordIsShownAsAsterisksOnlyAndReachesTheOperationAsTyped) {
  testing::write_file("a.txt", "plain text\n");
  WatchingKeys keys(screen, answers({"", "", "bob", "Pa55word", ""}));
  ASSERT_EQ(run_with({"e", "a.txt"}, keys), 0);
  for (const MemoryScreen& s : keys.seen) {
    for (int r = 1; r <= Console::rows; ++r) {
      ASSERT_EQ(s.row_full(r).find("Pa55"), std::string::npos) << s.row_text(r);
    }
  }
  // While the description is awaited the password row shows one asterisk a character.
  ASSERT_EQ(keys.seen.size(), 16u);
  EXPECT_EQ(keys.seen[15].row_text(5), "Enter Password: ********");
  // The typed password opens the container; a wrong one does not.
  const std::string code = vlsi_shown();
  ASSERT_EQ(code.size(), 32u) << code;
  EXPECT_EQ(run({"t", "a.orv"}, answers({code, "bob", "pa55word"})), 0);
  EXPECT_EQ(run({"t", "a.orv"}, answers({code, "bob", "Pa55wor"})), 4);
}

TEST_F(PromptsTest, EachCommandAsksOnlyWhatItNeeds) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> labels;
  };
  const std::string code(32, 'x');
  const Case cases[] = {
      {{},
       {"Enter FileIN:", "Enter FileOUT:", "Enter VLSI (32 chars):", "Enter Login:",
        "Enter Password:", "Enter Description:"}},
      {{"d"},
       {"Enter FileIN:", "Enter FileOUT:", "Enter VLSI (32 chars):", "Enter Login:",
        "Enter Password:"}},
      {{"t"}, {"Enter FileIN:", "Enter VLSI (32 chars):", "Enter Login:", "Enter Password:"}},
      {{"i"}, {"Enter FileIN:"}},
      {{"e", "in.txt"},
       {"Enter FileOUT:", "Enter VLSI (32 chars):", "Enter Login:", "Enter Password:",
        "Enter Description:"}},
      {{"d", "in.orv", "out.txt"}, {"Enter VLSI (32 chars):", "Enter Login:", "Enter Password:"}},
      {{"i", "in.orv"}, {}},
  };
  // Inputs that are no container: an input that cannot be read ends a run before it asks.
  testing::write_file("in.txt", "plain text\n");
  testing::write_file("in.orv", "no container\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // An answer that passes every field's check; the input then ends the run.
    ScriptedKeys keys = answers(std::vector<std::string>(6, code));
    run(c.args, std::move(keys));
    EXPECT_EQ(prompt_labels(lines()), c.labels);
  }
}

TEST_F(PromptsTest, TheOutputFieldStartsWithTheDefaultNameForEncodeOnly) {
  testing::write_file("Report.Tar.gz", "plain\n");
  testing::write_file("Report.orv", "no container\n");
  run({"e", "Report.Tar.gz"}, answers({}));
  EXPECT_EQ(lines()[0].substr(0, 27), "Enter FileOUT:  Report.orv ");
  run({"d", "Report.orv"}, answers({}));
  EXPECT_EQ(lines()[0], std::string("Enter FileOUT:  ") + std::string(64, ' '));
}

TEST_F(PromptsTest, TheVlsiLineTellsWhetherTheEnteredCodeIsKept) {
  struct Case {
    std::string code;
    bool keep_key;
    const char* said;
  };
  const Case cases[] = {
      {std::string(32, 'c'), true, "VLSI not updated!"},
      {std::string(32, 'c'), false, "VLSI updated!"},
      {std::string(31, 'c'), true, "VLSI updated!"},
      {"", true, "VLSI updated!"},
      {"", false, "VLSI updated!"},
  };
  testing::write_file("plain.txt", "plain\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code.size());
    std::vector<std::string> args = {"e", "plain.txt", "none.orv"};
    if (c.keep_key) args.push_back("/v");
    run(args, answers({c.code, "", ""}));
    ASSERT_GE(lines().size(), 2u);
    EXPECT_EQ(lines()[1], c.said);
  }
}

TEST_F(PromptsTest, OnATerminalANewCodeAsksThePasswordTwiceUntilBothAgree) {
  testing::write_file("a.txt", "plain text\n");
  terminal_to_ask = true;
  // A repetition that differs: both are asked again; the second pair agrees.
  WatchingKeys keys(screen,
                    answers({"", "bob", "first1", "frist1", "second2", "second2", "notes"}));
  ASSERT_EQ(run_with({"e", "a.txt", "a.orv"}, keys), 0);
  const MemoryScreen& s = keys.seen.back();  // while the description's last key is awaited
  const char* expected[] = {"Enter VLSI (32 chars):",  "VLSI updated!",
                            "Enter Login:    bob",     "Enter Password: ******",
                            "Repeat Password: ******", "The passwords differ: enter both again",
                            "Enter Password: *******", "Repeat Password: *******",
                            "Enter Description: notes"};
  int r = 1;
  for (const char* want : expected) EXPECT_EQ(s.row_text(r++), want);
  // The repeated field ends in column 80 as the others do, one cell narrower.
  for (int row : {5, 8}) {
    EXPECT_EQ(s.bg(row, 17), 0);
    EXPECT_EQ(s.bg(row, 18), field_bg);
    EXPECT_EQ(s.bg(row, 80), field_bg);
  }
  const std::string code = vlsi_shown();
  EXPECT_EQ(run({"t", "a.orv"}, answers({code, "bob", "second2"})), 0);
  EXPECT_EQ(run({"t", "a.orv"}, answers({code, "bob", "first1"})), 4);

  // A password too short ends the run before the repetition, as ever.
  testing::write_file("b.txt", "plain\n");
  EXPECT_EQ(run({"e", "b.txt", "b.orv"}, answers({"", "bob", "abc"})), 64);
  expect_alone("Orvantis aborted. PASSWORD ERROR (5 and more characters)");
}

TEST_F(PromptsTest, ThePasswordIsAskedOnceForPipedAnswersAndAKeptCode) {
  testing::write_file("a.txt", "plain text\n");
  const auto asked = [&] {
    int n = 0;
    for (const auto& line : lines()) n += line.starts_with("Repeat Password:") ? 1 : 0;
    return n;
  };
  ASSERT_EQ(run({"e", "a.txt", "a.orv", "--report", "a.cfg"}, answers({"", "bob", "secret1", ""})),
            0);  // piped: no terminal to ask on
  EXPECT_EQ(asked(), 0);
  const std::string code = testing::cfg_value(testing::read_file("a.cfg"), "VLSI");
  terminal_to_ask = true;
  // The kept code checks the password itself: a typing error cannot pass it.
  ASSERT_EQ(run({"e", "a.txt", "k.orv", "/v"}, answers({code, "bob", "secret1", ""})), 0);
  EXPECT_EQ(asked(), 0);
  EXPECT_EQ(run({"t", "a.orv"}, answers({code, "bob", "secret1"})), 0);
  EXPECT_EQ(asked(), 0);  // only encode asks twice
}

}  // namespace
}  // namespace orv
