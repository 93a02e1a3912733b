// Whole successful runs: the screen at their end, the files they leave, the keys.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "cli/driver_testing.h"
#include "params/named_parameters.h"
#include "text/product.h"

namespace orv {
namespace {

using testing::answers;
using testing::DriverTest;
using testing::mode_of;
using testing::read_file;
using testing::write_file;

// Login and password are in mixed case on purpose: the box is later expected to show `alice`, and
// the report is searched for the password in either case. The record answers every question an
// encode has, so runs that use it need no scripted keys.
constexpr const char* enc_cfg =
    "LOGIN=s:Alice\r\nPASSWORD=s:Secret1\r\nFILE_DECODE=s:notes.txt\r\n"
    "FILE_ENCODE=s:notes.orv\r\nDESCRIPTION=s:weekly notes\r\n";

class RunTest : public DriverTest {
 protected:
  // The base step comes first because it changes into the fresh temporary directory; the relative
  // names written below would otherwise land in the directory the tests were started from.
  void SetUp() override {
    DriverTest::SetUp();
    plain_ = "weekly notes\r\n";
    // With the 14-byte first line this makes 31,904 bytes, so whole-file comparisons cover far
    // more than a line or two.
    for (int i = 0; i < 3000; ++i) plain_ += "line " + std::to_string(i) + "\r\n";
    write_file("notes.txt", plain_);
    write_file("enc.cfg", enc_cfg);
  }

  std::string plain_;
};

TEST_F(RunTest, EncodeFromInputDataShowsTheCodeInYellowThenTheBoxAndTheBanner) {
  ASSERT_EQ(run({"e", "/i", "enc.cfg"}), 0);
  EXPECT_EQ(keys_used.reads(), 0);  // nothing asked
  const int yellow = find_row("   VLSI: ");
  // Zero would mean no such row, and the row above is read too, so the code must be on row 2 or
  // lower.
  ASSERT_GT(yellow, 1);
  const std::string code = screen.row_text(yellow).substr(9);
  ASSERT_EQ(code.size(), 32u);
  EXPECT_EQ(screen.row_text(yellow - 1), "");
  EXPECT_EQ(screen.row_text(yellow + 1), "");
  // The label takes 9 columns and the code 32, which gives the 41 columns that must be yellow on
  // black.
  for (int c = 1; c <= 41; ++c) {
    EXPECT_EQ(screen.fg(yellow, c), 14) << c;
    EXPECT_EQ(screen.bg(yellow, c), 0) << c;
  }
  const int top = yellow + 3;  // an empty line ends the yellow block, one opens the box
  EXPECT_EQ(screen.row_text(top - 1), "");
  const std::vector<std::string> rows = {
      "+-----------+----------------------- File information -------------------------+",
      "|FILE_ENCODE: notes.orv",
      "|FILE_DECODE: notes.txt",
      "|DESCRIPTION: weekly notes",
      "|TIME       : 10:26:07",
      "|DATE       : 12-21-2024",
      "+-----------+--------------------- Authentic information ----------------------+",
      "|VLSI       : " + code,
      "|LOGIN      : alice",
      "|PASSWORD   : ****************",
      "+-----------+------------------------------------------------------------------+",
      "",
      "",
      std::string(product_banner),
      "",
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int r = top + static_cast<int>(i);
    EXPECT_EQ(screen.row_text(r), rows[i]) << "row " << r;
    // Blank cells count as well, so yellow left behind by the code block fails here; the assertion
    // stops at the first wrong cell.
    for (int c = 1; c <= Console::columns; ++c) ASSERT_EQ(screen.fg(r, c), 7) << r << "," << c;
  }
  EXPECT_EQ(screen.current_fg(), 7);
  EXPECT_EQ(screen.current_bg(), 0);
}

TEST_F(RunTest, AnUnreadKeyIsNamedAndTheRunGoesOn) {
  ASSERT_EQ(run({"e", "/i", "enc.cfg", "/x", "/q"}), 0);
  EXPECT_EQ(screen.row_text(1),
            "Key /x is not used (absolute paths go after -- or into --log=...)");
  EXPECT_TRUE(testing::fs::exists("notes.orv"));
}

TEST_F(RunTest, QuietKeepsTheCodeOffTheScreenButInTheBox) {
  ASSERT_EQ(run({"e", "/i", "enc.cfg", "/q"}), 0);
  // The box writes its label as `VLSI       : `, so this search matches only the yellow line.
  EXPECT_EQ(find_row("   VLSI: "), 0);
  EXPECT_EQ(box("VLSI       : ").size(), 32u);
  // The first run left notes.orv in the directory, which all runs of a test share; --force
  // replaces it without a question.
  ASSERT_EQ(run({"e", "/i", "enc.cfg", "/q", "/r", "rep.cfg", "--force"}), 0);
  EXPECT_EQ(find_row("VLSI"), 0);  // with a report nothing shows the code
}

TEST_F(RunTest, ReportOfOneRunIsTheInputDataOfTheNext) {
  ASSERT_EQ(run({"e", "/i", "enc.cfg", "/r", "notes.cfg"}), 0);
  EXPECT_EQ(find_row("|FILE_ENCODE"), 0);  // the report replaces the box
  EXPECT_NE(find_row(std::string(product_banner)), 0);
  EXPECT_EQ(mode_of("notes.cfg"), 0600u);
  std::string report = read_file("notes.cfg");
  EXPECT_NE(report.find("VLSI=s:"), std::string::npos);
  // Leaving out the first letter lets one search catch both `Secret1` and `secret1`.
  EXPECT_EQ(report.find("ecret1"), std::string::npos);  // no password in the report
  // The report lacks the password, so the next runs need it appended. The lower-case spelling must
  // open what `Secret1` encoded.
  write_file("notes.cfg", report + "PASSWORD=s:secret1\r\n");
  // With the source moved away, notes.txt can only come back through the decode, which also finds
  // no existing output to replace.
  std::rename("notes.txt", "notes.txt.orig");
  // The names on the command line are ignored: the file's names count.
  ASSERT_EQ(run({"t", "other.orv", "/i", "notes.cfg"}), 0);
  ASSERT_EQ(run({"i", "/i", "notes.cfg", "/r", "info.cfg"}), 0);
  EXPECT_NE(read_file("info.cfg").find("FILE_DECODE=s:notes.txt"), std::string::npos);
  ASSERT_EQ(run({"d", "x.orv", "y.txt", "/i", "notes.cfg"}), 0);
  // Each run replaces keys_used, so this count covers the decode alone.
  EXPECT_EQ(keys_used.reads(), 0);
  EXPECT_TRUE(read_file("notes.txt") == plain_);
  EXPECT_FALSE(testing::fs::exists("y.txt"));
}

TEST_F(RunTest, PromptedEncodeAndDecodeGiveTheFileBack) {
  // The answers are, in order, output name, code, login, password and description. The blank name
  // leads to notes.orv and the blank code to a new one.
  ASSERT_EQ(run({"e", "notes.txt"}, answers({"", "", "Bob", "Hunter22", "typed"})), 0);
  const std::string code = box("VLSI       : ");
  ASSERT_EQ(code.size(), 32u);
  EXPECT_EQ(box("LOGIN      : "), "bob");  // as the operation left it
  EXPECT_EQ(box("DESCRIPTION: "), "typed");
  ASSERT_EQ(run({"d", "notes.orv", "back.txt"}, answers({code, "BOB", "hunter22"})), 0);
  EXPECT_TRUE(read_file("back.txt") == plain_);
  EXPECT_EQ(box("FILE_DECODE: "), "back.txt");  // the name written
  ASSERT_EQ(run({"i", "notes.orv"}), 0);
  // A missing row would come back as `<no row>`, so an empty string proves that the row is there
  // and holds nothing.
  EXPECT_EQ(box("VLSI       : "), "");
  EXPECT_EQ(box("LOGIN      : "), "");
  EXPECT_EQ(box("DESCRIPTION: "), "typed");
}

TEST_F(RunTest, KeepCodeReusesTheEnteredCodeOtherwiseANewOneIsMade) {
  ASSERT_EQ(run({"e", "notes.txt", "first.orv"}, answers({"", "carol", "secret9", ""})), 0);
  const std::string carols = box("VLSI       : ");
  // With /V the code is kept for the credentials it was made for, in any letter case.
  ASSERT_EQ(run({"e", "notes.txt", "kept.orv", "/v"}, answers({carols, "Carol", "SECRET9", ""})),
            0);
  EXPECT_EQ(box("VLSI       : "), carols);
  EXPECT_EQ(run({"t", "kept.orv"}, answers({carols, "carol", "secret9"})), 0);
  // A code made for other credentials: refused with /V (no container nobody could
  // open), replaced by a new one without.
  EXPECT_EQ(run({"e", "notes.txt", "foreign.orv", "/v"}, answers({carols, "dave", "other99", ""})),
            4);
  // This has to precede the next run, which starts with a fresh screen.
  expect_alone("Authentication error: Login/Password!");
  EXPECT_FALSE(testing::fs::exists("foreign.orv"));
  // Here only the password differs from the one the code was made for, so a matching login is not
  // enough.
  EXPECT_EQ(run({"e", "notes.txt", "foreign.orv", "/v"}, answers({carols, "carol", "other99", ""})),
            4);
  ASSERT_EQ(run({"e", "notes.txt", "new.orv"}, answers({carols, "dave", "other99", ""})), 0);
  const std::string daves = box("VLSI       : ");
  EXPECT_NE(daves, carols);
  EXPECT_EQ(run({"t", "new.orv"}, answers({daves, "dave", "other99"})), 0);
}

TEST_F(RunTest, BlankOutputNameTakesTheDefaultContainerName) {
  write_file("blank.cfg",
             "LOGIN=s:x\r\nPASSWORD=s:yyyyy\r\nFILE_DECODE=s:notes.txt\r\nFILE_ENCODE=s:   \r\n");
  ASSERT_EQ(run({"e", "/i", "blank.cfg", "/q"}), 0);
  // The box must show the name derived from notes.txt, not the three blanks that were given.
  EXPECT_EQ(box("FILE_ENCODE: "), "notes.orv");
  EXPECT_TRUE(testing::fs::exists("notes.orv"));
}

TEST_F(RunTest, TheLogHoldsOneRunBetweenItsMarkersAndIsPrivate) {
  write_file("run.log", "an older run\r\n");
  ASSERT_EQ(run({"e", "/i", "enc.cfg", "/s", "run.log", "/q"}), 0);
  const std::string log = read_file("run.log");
  // Searching backwards from position 0 can match only at the very start of the log.
  EXPECT_EQ(log.rfind("-- Start session --\r\n", 0), 0u);
  EXPECT_TRUE(log.ends_with("\r\n-- Finish session --\r\n\r\n"));
  EXPECT_EQ(log.find("older"), std::string::npos);
  // Removing the log makes the next run create it, so the mode checked below is one the run itself
  // gave.
  std::remove("run.log");
  ASSERT_EQ(run({"i", "notes.orv", "/s", "run.log"}), 0);
  EXPECT_EQ(mode_of("run.log"), 0600u);
}

TEST_F(RunTest, BaseDirectoryHoldsTheLogReportAndInputDataFiles) {
  // The file now exists only in bin, so the run can succeed only if /b looks for the input data
  // there.
  std::rename("enc.cfg", "bin/enc.cfg");
  // The report's drive and directories are dropped: `c:\reports\rep.cfg` ends up as bin/rep.cfg.
  ASSERT_EQ(run({"e", "/i", "enc.cfg", "/b", "/s", "run.log", "/r", "c:\\reports\\rep.cfg"}), 0)
      << screen.row_text(1);
  EXPECT_TRUE(testing::fs::exists("bin/run.log"));
  EXPECT_TRUE(testing::fs::exists("bin/rep.cfg"));
  EXPECT_FALSE(testing::fs::exists("run.log"));
  // A key given twice: the last value counts.
  ASSERT_EQ(run({"i", "notes.orv", "/s", "one.log", "/s", "two.log"}), 0);
  EXPECT_FALSE(testing::fs::exists("one.log"));
  EXPECT_TRUE(testing::fs::exists("two.log"));
}

TEST_F(RunTest, HelpShowsBothPagesAroundOneKey) {
  // The first page is gone once the run ends, so the copy taken while the key is awaited is what
  // lets it be checked.
  testing::WatchingKeys keys(screen, ScriptedKeys().key("x"));
  ASSERT_EQ(run_with({"/HELP"}, keys), 0);
  ASSERT_EQ(keys.seen.size(), 1u);
  const MemoryScreen& waiting = keys.seen[0];
  EXPECT_EQ(waiting.row_text(2), product_banner);
  EXPECT_EQ(waiting.row_text(3), "Version: 3.00");
  EXPECT_EQ(waiting.row_text(24), "          /V        - Do not update VLSI");
  EXPECT_EQ(waiting.cursor_row(), 25);
  EXPECT_NE(find_row("    When /I key is skipped user will be asked for them."), 0);
  EXPECT_EQ(screen.clear_count(), 1);
  // "/help " is not the help: the key /h, which nothing reads, and an encode that asks
  // for the input file.
  run({"/help", ""}, ScriptedKeys());
  ASSERT_GE(lines().size(), 2u);
  EXPECT_EQ(lines()[0], "Key /h is not used (absolute paths go after -- or into --log=...)");
  EXPECT_EQ(lines()[1].rfind("Enter FileIN:", 0), 0u);
}

// A clock that delivers SIGTERM once the container is in place, as a late signal would.
class LateSignalClock : public Clock {
 public:
  std::string date() override {
    // Dates asked for before notes.orv exists pass without a signal, so the encode itself is not
    // interrupted.
    if (testing::fs::exists("notes.orv")) raise_pending_signal(SIGTERM);
    return "12-21-2024";
  }
  std::string time() override { return "10:26:07"; }
};

TEST_F(RunTest, ASignalAfterTheContainerIsInPlaceStillShowsItsCode) {
  LateSignalClock late;
  // Built by hand because run_with passes the fixture's fixed clock.
  DriverEnv env{(dir_ / "bin" / "orv").string(), late, random};
  ScriptedKeys keys;
  // The status stays 0, not the 143 (128 + 15) of a run that SIGTERM ends.
  ASSERT_EQ(run_driver({"e", "/i", "enc.cfg"}, screen, keys, env), 0);
  // SetUp cleared any pending signal, so a nonzero value proves the clock was asked after the
  // container appeared; otherwise the test would pass without testing anything.
  ASSERT_NE(pending_signal(), 0);  // the signal did arrive
  EXPECT_NE(find_row("   VLSI: "), 0);
  EXPECT_EQ(box("VLSI       : ").size(), 32u);
}

TEST_F(RunTest, ASignalWhileTheHelpWaitsEndsTheRunWithItsStatus) {
  // SIGINT is signal 2, and 128 + 2 gives 130.
  EXPECT_EQ(run({"/?"}, ScriptedKeys().interrupt(SIGINT)), 130);
  // The help page must be gone too: every row below the message has to be blank.
  expect_alone("Orvantis aborted. Interrupted (Ctrl-C)");
}

}  // namespace
}  // namespace orv
