#include "cli/session_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ops/op_rig.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

class SessionLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "orv-log-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    path_ = (dir_ / "run.log").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string contents() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(SessionLogTest, WritesMarkersAndLinesWithCrLf) {
  SessionLog log(path_);
  EXPECT_TRUE(log.write_line("start"));
  EXPECT_TRUE(log.write_line("ENCODE Starting..."));
  EXPECT_TRUE(log.write_line("FILE_IN_SIZE:  5"));
  EXPECT_TRUE(log.write_line("finish"));
  EXPECT_EQ(contents(),
            "-- Start session --\r\nENCODE Starting...\r\nFILE_IN_SIZE:  5\r\n"
            "-- Finish session --\r\n\r\n");
  EXPECT_TRUE(log.ok());
}

TEST_F(SessionLogTest, MarkersAreRecognisedInAnyLetterCase) {
  {
    std::ofstream old(path_, std::ios::binary);
    old << "an earlier run\r\n";
  }
  SessionLog log(path_);
  log.write_line("line before");
  log.write_line("StArT");  // empties the file again
  log.write_line("kept");
  log.write_line("FINISH");
  EXPECT_EQ(contents(), "-- Start session --\r\nkept\r\n-- Finish session --\r\n\r\n");
}

TEST_F(SessionLogTest, FileIsCompleteAfterEveryLine) {
  SessionLog log(path_);
  log.write_line("start");
  log.write_line("one");
  EXPECT_EQ(contents(), "-- Start session --\r\none\r\n");
  log.write_line("two");
  EXPECT_EQ(contents(), "-- Start session --\r\none\r\ntwo\r\n");
}

TEST_F(SessionLogTest, BlankPathWritesNothing) {
  for (const char* blank : {"", "   "}) {
    SessionLog log(blank);
    EXPECT_FALSE(log.enabled());
    EXPECT_TRUE(log.write_line("start"));
    EXPECT_TRUE(log.write_line("text"));
    EXPECT_TRUE(log.ok());
  }
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(SessionLogTest, NewLogIsPrivateToItsOwner) {
  SessionLog log(path_);
  log.write_line("start");
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SessionLogTest, AbortedRunEndsWithTheMessageThenTheFinishMarker) {
  SessionLog log(path_);
  log.write_line("start");
  EXPECT_TRUE(log_abnormal_end(log, "Orvantis aborted. LOGIN ERROR"));
  EXPECT_EQ(contents(),
            "-- Start session --\r\nOrvantis aborted. LOGIN ERROR\r\n"
            "-- Finish session --\r\n\r\n");
}

TEST_F(SessionLogTest, UnwritableLogIsReportedNamingTheFile) {
  const std::string missing = (dir_ / "no-such-dir" / "run.log").string();
  SessionLog log(missing);
  EXPECT_FALSE(log.write_line("start"));
  EXPECT_FALSE(log.ok());
  EXPECT_NE(log.error_text().find("`" + missing + "`"), std::string::npos) << log.error_text();
  EXPECT_FALSE(log_abnormal_end(log, "message"));
}

// A write that fails (here at a file size limit) is reported as one; the log is a
// regular file, as it must be.
TEST_F(SessionLogTest, FailedWriteIsReportedAsAWriteError) {
  SessionLog log(path_);
  bool started = false;
  bool written = true;
  {
    const testing::FileSizeLimit limit(64);
    started = log.write_line("start");
    written = log.write_line(std::string(100, 'x'));
  }
  EXPECT_TRUE(started);
  EXPECT_FALSE(written);
  EXPECT_NE(log.error_text().find("cannot be written"), std::string::npos) << log.error_text();
}

// Bytes that came from a container, an input-data file or the command line cannot
// drive the terminal of whoever shows the log; the log's own line ends stay CR LF.
TEST_F(SessionLogTest, ControlBytesInALineAreWrittenInCaretForm) {
  SessionLog log(path_);
  log.write_line("start");
  log.write_line(" --> FILE_OUT:      \x1b]0;owned\x07name\x7f");
  const std::string lines[] = {"DESCRIPTION : a\rb", "plain"};
  log.add_lines(lines);
  log.write_line("finish");
  EXPECT_EQ(contents(),
            "-- Start session --\r\n --> FILE_OUT:      ^[]0;owned^Gname^?\r\n"
            "DESCRIPTION : a^Mb\r\nplain\r\n-- Finish session --\r\n\r\n");
}

// Pack lines come already in the file's form and go out as they stand, between the
// lines written one by one, in order.
TEST_F(SessionLogTest, TextLinesGoOutAsTheyStandBetweenOtherLines) {
  SessionLog log(path_);
  log.write_line("start");
  log.write_line("first");
  log.add_text_lines("Save Pack 1: Ok\r\n --> CRC_PACK          : 7\r\n");
  log.add_text_lines("");
  log.write_line("last");
  log.write_line("finish");
  EXPECT_EQ(contents(),
            "-- Start session --\r\nfirst\r\nSave Pack 1: Ok\r\n --> CRC_PACK          : 7\r\n"
            "last\r\n-- Finish session --\r\n\r\n");
  EXPECT_TRUE(log.ok());
}

// In a directory others can write to, a log planted beforehand is neither written
// through nor left readable: a link, a file of another user and a device are refused
// before anything is written, and a world-readable file of the user's own is made 0600.
TEST_F(SessionLogTest, OnlyARegularFileOfTheUserIsUsedAsTheLog) {
  const std::string victim = (dir_ / "victim").string();
  std::ofstream(victim) << "private";
  fs::create_symlink(victim, path_);
  {
    SessionLog log(path_);
    EXPECT_FALSE(log.write_line("start"));
    EXPECT_EQ(log.error_text(),
              "Log file `" + path_ + "` cannot be opened: it is a symbolic link; name its target");
  }
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "private");
  if (fs::exists("/dev/full")) {
    SessionLog device("/dev/full");
    EXPECT_FALSE(device.write_line("start"));
    EXPECT_NE(device.error_text().find("it is not a regular file"), std::string::npos)
        << device.error_text();
  }
  fs::remove(path_);
  std::ofstream(path_) << "old run";
  ::chmod(path_.c_str(), 0666);
  {
    SessionLog log(path_);
    EXPECT_TRUE(log.write_line("start"));
  }
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(contents(), "-- Start session --\r\n");
  if (::geteuid() != 0) return;  // only root can make a file of another user
  ASSERT_EQ(::chown(path_.c_str(), 54321, 54321), 0);
  ::chmod(path_.c_str(), 0666);
  SessionLog foreign(path_);
  EXPECT_FALSE(foreign.write_line("start"));
  EXPECT_NE(foreign.error_text().find("owned by another user"), std::string::npos)
      << foreign.error_text();
  EXPECT_EQ(contents(), "-- Start session --\r\n");  // not emptied
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);  // nor touched
}

}  // namespace
}  // namespace orv
