#include "cli/session_log.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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
  EXPECT_TRUE(orvcomlete_log(log, "Orvantis aborted. LOGIN ERROR"));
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
  EXPECT_FALSE(orvcomlete_log(log, "message"));
}

TEST_F(SessionLogTest, FullDeviceIsReportedAsAWriteError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  SessionLog log("/dev/full");
  EXPECT_FALSE(log.write_line("start"));
  EXPECT_NE(log.error_text().find("cannot be written"), std::string::npos) << log.error_text();
}

}  // namespace
}  // namespace orv
