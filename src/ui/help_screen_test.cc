/*
 * Runs the help screen on an in-memory console with a scripted key source. That key source is also
 * the observer: it copies the screen when read_key() is called, before the second page scrolls the
 * first away. The tests then compare this copy, the final screen and the transcript of printed
 * lines with the texts written out below, so a change of wording has to be made here as well.
 */
#include "ui/help_screen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "term/interrupt.h"
#include "term/keys.h"
#include "term/memory_screen_testing.h"
#include "text/product.h"

namespace orv {
namespace {

const std::vector<std::string> first_page = {
    "",
    std::string(product_banner),
    "Version: 3.00",
    "",
    "SYNOPSIS:",
    "          orv [command] [file_in [file_out]] [/keys]",
    "",
    "  Commands:",
    "          E - Encode file_in into file_out",
    "          D - Decode file_in into file_out",
    "          I - Show information about file_in",
    "          T - Check file_in for errors",
    "",
    "  File_in - Source file",
    "  File_out - Destination file",
    "",
    "  Keys: ",
    "          /S file   - Create log-file",
    "          /R file   - Create report-file",
    "          /I file   - Use input-data file",
    "                      Report file of previous can be used as input-date file",
    "          /Q        - Suppress VLSI code output on screen",
    "          /B        - Use base directory for log-files",
    "          /V        - Do not update VLSI",
};

const std::vector<std::string> second_page = {
    "",
    "NOTE:",
    "    input-date file contents authenication data such as login, password, ",
    "    VLSI code etc.",
    "    When /I key is skipped user will be asked for them.",
};

// Records what the screen showed when the key was awaited, then yields `key_`.
class SnapshotKeys : public KeySource {
 public:
  // A `signo` of 0 raises nothing. The screen is held by reference and must outlive this object.
  SnapshotKeys(const MemoryScreen& screen, std::string key, int signo = 0)
      : screen_(screen), key_(std::move(key)), signo_(signo) {}
  std::string read_key() override {
    ++reads;
    // Screen rows count from 1 and the vector from 0, so rows[0] is row 1. A second call would
    // append after the first snapshot.
    for (int r = 1; r <= Console::rows; ++r) rows.push_back(screen_.row_text(r));
    cursor_row = screen_.cursor_row();
    // The signal is raised before returning, so it is already pending when video_help() sees the
    // empty key.
    if (signo_ != 0) raise_pending_signal(signo_);
    return key_;
  }
  int reads = 0;
  int cursor_row = 0;
  std::vector<std::string> rows;

 private:
  const MemoryScreen& screen_;
  std::string key_;
  int signo_;
};

std::string trimmed(std::string s) {
  // For an all-blank string npos + 1 wraps to 0 and everything is erased; without trailing blanks
  // the start equals the size and nothing is.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

TEST(HelpScreen, FirstPageThenKeyThenNote) {
  MemoryScreen screen;
  SnapshotKeys keys(screen, extended_key(scan::f1));
  video_help(screen, &keys);
  // Stops the test here on failure, because the loop below indexes the rows that read_key()
  // stored.
  ASSERT_EQ(keys.reads, 1);
  for (std::size_t i = 0; i < first_page.size(); ++i) {
    EXPECT_EQ(keys.rows[i], trimmed(first_page[i])) << "row " << i + 1;
  }
  EXPECT_EQ(keys.cursor_row, 25);
  // The exact lines, trailing blanks included, in the order printed.
  std::vector<std::string> all = first_page;
  all.insert(all.end(), second_page.begin(), second_page.end());
  EXPECT_EQ(screen.transcript(), all);
  // 29 lines on 25 rows: the last 24 lines remain, the cursor on the free bottom row.
  for (int r = 1; r <= 24; ++r) {
    // Five of the 29 lines have scrolled off, so row r holds the line at index r + 4: row 1 shows
    // index 5 and row 24 the last, index 28.
    EXPECT_EQ(screen.row_text(r), trimmed(all[static_cast<std::size_t>(r + 4)])) << r;
  }
  EXPECT_EQ(screen.row_text(25), "");
  EXPECT_EQ(screen.row(), 25);
}

TEST(HelpScreen, KeyColumnAndColoursAreThoseInForce) {
  MemoryScreen screen;
  screen.color(14, 1);
  SnapshotKeys keys(screen, "x");
  video_help(screen, &keys);
  // The /Q line has index 21 in the first page, and 21 - 4 is row 17. Its ten leading blanks put
  // the slash at index 10 of the string, which is screen column 11.
  const std::string q = screen.row_full(17);  // the /Q line after the scroll
  EXPECT_EQ(q.substr(10, 12), "/Q        - ");
  EXPECT_EQ(screen.fg(17, 11), 14);
  EXPECT_EQ(screen.bg(17, 11), 1);
  EXPECT_EQ(screen.current_fg(), 14);
}

TEST(HelpScreen, SignalDuringTheWaitSkipsTheNote) {
  // The pending signal is state outside the test's own objects, so it is cleared before and after
  // to keep tests from affecting each other.
  clear_pending_signal();
  MemoryScreen screen;
  SnapshotKeys keys(screen, "", SIGINT);
  video_help(screen, &keys);
  EXPECT_EQ(screen.transcript(), first_page);
  // video_help() leaves the signal pending, so its caller can still find out why the wait ended.
  EXPECT_EQ(pending_signal(), SIGINT);
  clear_pending_signal();
}

}  // namespace
}  // namespace orv
