// What a report says about names, since a later run reads it as its input data: the
// name a decode wrote, a stored name only as the base name a decode would write, no
// value that adds a line; and an encode's new code never lost to a failed report.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/driver_report.h"
#include "cli/driver_testing.h"
#include "params/named_parameters.h"

namespace orv {
namespace {

using testing::cfg_value;
using testing::DriverTest;
using testing::empty_container;
using testing::read_file;
using testing::write_file;

// The data lines of a report file (after its header block and empty line).
std::vector<std::string> report_lines(const std::string& path) {
  const std::string text = read_file(path);
  std::vector<std::string> lines;
  std::size_t at = text.find("\r\n\r\n");
  if (at == std::string::npos) return lines;
  for (at += 4; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

class ReportNamesTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    write_file("notes.txt", "notes\r\n");
    write_file("enc.cfg",
               "LOGIN=s:alice\r\nPASSWORD=s:secret1\r\nFILE_DECODE=s:notes.txt\r\n"
               "FILE_ENCODE=s:n.orv\r\n");
    ASSERT_EQ(run({"e", "/i", "enc.cfg", "/r", "n.cfg"}), 0);
    const std::string code = cfg_value(read_file("n.cfg"), "VLSI");
    ASSERT_EQ(code.size(), 32u);
    // An empty container opens with any code whose credentials match.
    write_file("cred.cfg", "VLSI=s:" + code +
                               "\r\nLOGIN=s:alice\r\nPASSWORD=s:secret1\r\n"
                               "FILE_ENCODE=s:c.orv\r\n");
  }
};

TEST_F(ReportNamesTest, AStoredPathIsReportedAsTheBaseNameADecodeWrites) {
  write_file("c.orv", empty_container("../../victim.txt"));
  ::mkdir("sub", 0700);
  for (const char* command : {"d", "t", "i"}) {
    SCOPED_TRACE(command);
    ASSERT_EQ(run({command, "/i", "cred.cfg", "/r", "r.cfg", "--force"}), 0);
    EXPECT_EQ(cfg_value(read_file("r.cfg"), "FILE_DECODE"), "victim.txt");
  }
  EXPECT_TRUE(testing::fs::exists("victim.txt"));
  // A decode to a name of its own reports that name.
  write_file("named.cfg", read_file("cred.cfg") + "FILE_DECODE=s:sub/mine.txt\r\n");
  ASSERT_EQ(run({"d", "/i", "named.cfg", "/r", "r.cfg"}), 0);
  EXPECT_EQ(cfg_value(read_file("r.cfg"), "FILE_DECODE"), "sub/mine.txt");
}

TEST_F(ReportNamesTest, LineBreaksInValuesBecomeBlanksAndAWarningSaysSo) {
  write_file("c.orv", empty_container("a\r\nPASSWORD=s:x\r\n.txt", "two\nlines\r"));
  ASSERT_EQ(run({"i", "c.orv", "/r", "r.cfg"}), 0);
  const std::vector<std::string> lines = report_lines("r.cfg");
  EXPECT_EQ(lines.size(), 7u);  // the seven values of info, one line each
  for (const std::string& line : lines) EXPECT_FALSE(line.starts_with("PASSWORD")) << line;
  // A stored name's control bytes are "_" already, in the name a decode would write.
  EXPECT_EQ(cfg_value(read_file("r.cfg"), "FILE_DECODE"), "a__PASSWORD=s:x__.txt");
  EXPECT_EQ(cfg_value(read_file("r.cfg"), "DESCRIPTION"), "two lines ");
  EXPECT_NE(find_row("Report `r.cfg`: line breaks in DESCRIPTION written as blanks"), 0);
}

// 251 Cyrillic letters and ".txt" are 506 bytes in UTF-8, past the 255 of a directory
// entry: the decode writes the name cut to fit, its extension kept, and says so.
TEST_F(ReportNamesTest, AStoredNameTooLongForTheFileSystemIsCutToFit) {
  write_file("c.orv", empty_container(std::string(251, '\xa4') + ".txt"));
  std::string cut;
  for (int i = 0; i < 125; ++i) cut += "д";
  cut += ".txt";
  ASSERT_EQ(run({"d", "/i", "cred.cfg", "/r", "r.cfg"}), 0);
  EXPECT_TRUE(testing::fs::is_regular_file(cut));
  EXPECT_EQ(cfg_value(read_file("r.cfg"), "FILE_DECODE"), cut);
  EXPECT_NE(find_row("Stored name too long for the file system: written as `"), 0);
}

TEST_F(ReportNamesTest, TypedValuesKeepTheirTrailingBlanks) {
  // Keys arrive as code page 866 bytes: "Иван  " and a description ending in blanks,
  // which the report writes in UTF-8 exactly as typed.
  ScriptedKeys typed;
  typed.enter().text("Alice  ").enter().text("secret1").enter().text("week \xae\xe2  ").enter();
  ASSERT_EQ(run({"e", "notes.txt", "typed.orv", "/r", "typed.cfg"}, typed), 0);
  const std::vector<std::string> lines = report_lines("typed.cfg");
  const auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("LOGIN=s:alice  ")) << read_file("typed.cfg");
  EXPECT_TRUE(has("DESCRIPTION=s:week от  ")) << read_file("typed.cfg");
}

TEST(OneLineValues, BlanksLineBreaksAndShowsOtherControlBytesInCaretForm) {
  std::string record;
  put_parameter(record, "A", "s", 0, " keep  this ");
  put_parameter(record, "B", "s", 0, "x\r\ny\n");
  put_parameter(record, "C", "d", 42, "");
  put_parameter(record, "D", "s", 0, "\x1b]0;title\x07\t\x7f");
  std::string expected;
  put_parameter(expected, "A", "s", 0, " keep  this ");
  put_parameter(expected, "B", "s", 0, "x  y ");
  put_parameter(expected, "C", "d", 42, "");
  put_parameter(expected, "D", "s", 0, "^[]0;title^G^I^?");
  EXPECT_EQ(one_line_values(record), (std::vector<std::string>{"B"}));
  EXPECT_EQ(record, expected);
  EXPECT_TRUE(one_line_values(record).empty());
  EXPECT_EQ(record, expected);
}

// A stored name or description made to drive a terminal (retitle it, turn the text red)
// reaches neither the report, which is plain text a user may cat, nor a file name; a
// stored "-" comes back as a file, not as standard output, when the report is decoded.
TEST_F(ReportNamesTest, NamesFromAContainerNeitherDriveATerminalNorNameAStream) {
  struct Case {
    std::string stored;
    std::string description;
    std::string file_decode;
    std::string reported_description;
  };
  const Case cases[] = {
      {"-", "plain", "./-", "plain"},
      {"\x1b]0;owned\x07.txt", "\x1b[31mred\x1b[2J", "_]0;owned_.txt", "^[[31mred^[[2J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_decode);
    write_file("c.orv", empty_container(c.stored, c.description));
    for (const char* command : {"i", "t", "d"}) {  // decode's report is read back below
      SCOPED_TRACE(command);
      ASSERT_EQ(run({command, "/i", "cred.cfg", "/r", "r.cfg", "--force"}), 0);
      const std::string report = read_file("r.cfg");
      EXPECT_EQ(report.find('\x1b'), std::string::npos);
      EXPECT_EQ(report.find('\x07'), std::string::npos);
      EXPECT_EQ(cfg_value(report, "FILE_DECODE"), c.file_decode);
      EXPECT_EQ(cfg_value(report, "DESCRIPTION"), c.reported_description);
    }
    EXPECT_TRUE(testing::fs::is_regular_file(c.file_decode));
    // The report read back as input data decodes to the same file again.
    write_file("again.cfg", read_file("r.cfg") + "PASSWORD=s:secret1\r\n");
    ASSERT_EQ(run({"d", "/i", "again.cfg", "--force"}), 0) << screen.row_text(1);
    EXPECT_TRUE(testing::fs::is_regular_file(c.file_decode));
    testing::fs::remove(c.file_decode);
  }
}

// An encode's report names the real input, whose name on this system may hold control
// bytes too: they are in caret form there as well.
TEST_F(ReportNamesTest, AnEncodesInputNameWithControlBytesIsInCaretForm) {
  const std::string name = "\x1b]0;owned\x07.txt";
  write_file(name, "plain");
  write_file("e.cfg", read_file("cred.cfg") + "FILE_DECODE=s:" + name + "\r\n");
  ASSERT_EQ(run({"e", "/i", "e.cfg", "/r", "r.cfg", "--force"}), 0) << screen.row_text(1);
  const std::string report = read_file("r.cfg");
  EXPECT_EQ(report.find('\x1b'), std::string::npos);
  EXPECT_EQ(report.find('\x07'), std::string::npos);
  EXPECT_EQ(cfg_value(report, "FILE_DECODE"), "^[]0;owned^G.txt");
}

TEST_F(ReportNamesTest, AFailedReportAfterAnEncodeStillShowsTheNewCode) {
  // The report passes the check made before the encode; then a file is put in its place
  // just before it is renamed there, so it fails.
  before_report_check = [](const std::string& target) {
    if (target.ends_with("late.cfg")) write_file(target, "planted");
  };
  const int status = run({"e", "/i", "enc.cfg", "/q", "--report=late.cfg", "--force"});
  before_report_check = {};
  EXPECT_EQ(status, 64);
  EXPECT_EQ(screen.row_text(1), "File report `late.cfg` access denied: it was replaced meanwhile");
  const int code_row = find_row("   VLSI: ");
  ASSERT_NE(code_row, 0);
  const std::string code = screen.row_text(code_row).substr(9);
  EXPECT_EQ(code.size(), 32u);
  EXPECT_EQ(screen.fg(code_row, 4), 14);
  write_file("dec.cfg", "VLSI=s:" + code +
                            "\r\nLOGIN=s:alice\r\nPASSWORD=s:secret1\r\n"
                            "FILE_ENCODE=s:n.orv\r\nFILE_DECODE=s:back.txt\r\n");
  EXPECT_EQ(run({"t", "/i", "dec.cfg"}), 0);  // the code shown opens the container in place
}

TEST_F(ReportNamesTest, EveryCommandChecksItsReportTargetFirst) {
  ::mkdir("repdir", 0700);
  write_file("back.txt", "kept");
  write_file("dec.cfg", read_file("cred.cfg") + "FILE_DECODE=s:back.txt\r\n");
  write_file("c.orv", empty_container("x.txt"));
  EXPECT_EQ(run({"d", "/i", "dec.cfg", "/r", "repdir", "--force"}), 64);
  expect_alone("File report `repdir` access denied");
  EXPECT_EQ(read_file("back.txt"), "kept");  // not replaced before the report failed
}

}  // namespace
}  // namespace orv
