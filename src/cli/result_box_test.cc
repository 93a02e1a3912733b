/*
 * Draws the box into an in-memory screen and checks both what was printed and what the cells then
 * hold. The frames are spelled out again here, so a change to the box's own constants fails a
 * test. The rows of the screen count from 1 while the transcript counts from 0, so the FILE_DECODE
 * line is row 4 and entry 3.
 */
#include "cli/result_box.h"

#include <gtest/gtest.h>

#include <string>

#include "params/named_parameters.h"
#include "term/memory_screen_testing.h"

namespace orv {
namespace {

constexpr const char* file_frame =
    "+-----------+----------------------- File information -------------------------+";
constexpr const char* authentic_frame =
    "+-----------+--------------------- Authentic information ----------------------+";
constexpr const char* closing_frame =
    "+-----------+------------------------------------------------------------------+";

// The parameters stand in another order than the box's rows, so the rows must be found by name.
// The LOGIN value differs from the login passed in, which would expose a box that read it from the
// record.
std::string full_record() {
  std::string rec;
  put_parameter(rec, "VLSI", "s", 0, "012345 678901 VL12AB34C-QC 56789");
  put_parameter(rec, "LOGIN", "s", 0, "ignored: the box shows the login it is given");
  put_parameter(rec, "FILE_ENCODE", "s", 0, "notes.orv");
  put_parameter(rec, "FILE_DECODE", "s", 0, "notes.txt");
  put_parameter(rec, "DATE", "s", 0, "21.12.2024");
  put_parameter(rec, "TIME", "s", 0, "10:26:07");
  put_parameter(rec, "DESCRIPTION", "s", 0, "weekly notes");
  return rec;
}

TEST(ResultBox, RowsFramesAndColoursCellByCell) {
  MemoryScreen screen;
  screen.color(7, 0);
  print_result_box(screen, full_record(), "alice");
  const char* expected[] = {
      "",
      file_frame,
      "|FILE_ENCODE: notes.orv",
      "|FILE_DECODE: notes.txt",
      "|DESCRIPTION: weekly notes",
      "|TIME       : 10:26:07",
      "|DATE       : 21.12.2024",
      authentic_frame,
      "|VLSI       : 012345 678901 VL12AB34C-QC 56789",
      "|LOGIN      : alice",
      "|PASSWORD   : ****************",
      closing_frame,
      "",
  };
  int r = 1;
  for (const char* want : expected) {
    SCOPED_TRACE(r);
    EXPECT_EQ(screen.row_text(r), want);
    for (int c = 1; c <= Console::columns; ++c) {
      ASSERT_EQ(screen.fg(r, c), 7);
      ASSERT_EQ(screen.bg(r, c), 0);
    }
    ++r;
  }
  // After the 13 lines r is 14: the cursor waits at the start of the row below, and nothing has
  // been drawn there.
  EXPECT_EQ(screen.row_text(r), "");
  EXPECT_EQ(screen.cursor_row(), r);
  EXPECT_EQ(screen.cursor_column(), 1);
  // The frame lines fill the row exactly and do not wrap onto the next one.
  for (int frame_row : {2, 8, 12}) EXPECT_EQ(screen.row_full(frame_row).size(), 80u);
  EXPECT_EQ(screen.at(2, 80), '+');
  EXPECT_EQ(screen.at(12, 80), '+');
}

TEST(ResultBox, RowsDrawnOverOlderTextKeepNothingOfIt) {
  MemoryScreen screen;
  // Fourteen rows are filled and the box takes 13, so row 14 shows that drawing stops at the box's
  // end.
  for (int r = 1; r <= 14; ++r)
    screen.print_line("tar: dir/some/long/member/name-" + std::to_string(r));
  screen.locate(1, 1);
  std::string rec;
  put_parameter(rec, "FILE_DECODE", "s", 0, "-");
  print_result_box(screen, rec, "alice");
  EXPECT_EQ(screen.row_text(1), "");
  EXPECT_EQ(screen.row_text(4), "|FILE_DECODE: -");
  // row_text leaves out the trailing space of the label, which the transcript keeps.
  EXPECT_EQ(screen.row_text(5), "|DESCRIPTION:");
  EXPECT_EQ(screen.row_text(11), "|PASSWORD   : ****************");
  EXPECT_EQ(screen.row_text(13), "");
  EXPECT_EQ(screen.row_text(14), "tar: dir/some/long/member/name-14");  // below the box
}

TEST(ResultBox, MissingValuesShowAsNothingAndThePasswordIsNeverShown) {
  MemoryScreen screen;
  std::string rec;
  put_parameter(rec, "FILE_ENCODE", "s", 0, "only.orv");
  print_result_box(screen, rec, "");
  const auto& t = screen.transcript();
  ASSERT_EQ(t.size(), 13u);
  EXPECT_EQ(t[2], "|FILE_ENCODE: only.orv");
  EXPECT_EQ(t[3], "|FILE_DECODE: ");
  EXPECT_EQ(t[8], "|VLSI       : ");
  EXPECT_EQ(t[9], "|LOGIN      : ");
  EXPECT_EQ(t[10], "|PASSWORD   : ****************");
}

TEST(ResultBox, LongValuesAreNotClosedOnTheRightAndWrap) {
  MemoryScreen screen;
  std::string rec;
  // The label takes 14 of the 80 columns, so 66 letters fit on row 4 and the other 34 go on row 5.
  const std::string name(100, 'n');
  put_parameter(rec, "FILE_DECODE", "s", 0, name);
  print_result_box(screen, rec, "bob");
  EXPECT_EQ(screen.transcript()[3], "|FILE_DECODE: " + name);
  EXPECT_EQ(screen.row_full(4), "|FILE_DECODE: " + name.substr(0, 66));
  EXPECT_EQ(screen.row_text(5), name.substr(66));
}

}  // namespace
}  // namespace orv
