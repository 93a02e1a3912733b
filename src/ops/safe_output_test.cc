/*
 * Runs SafeOutput and output_target_usable against real files in the fixture's directory. A test
 * opens an output, writes to it and commits, or ends it early by discard, destruction or a forced
 * write error, then checks the target's bytes, its mode or the directory listing. Where the
 * outcome depends on the destructor, the SafeOutput sits in an inner block so that it is gone
 * before the checks. The umask, the file size limit and the SIGXFSZ handling belong to the whole
 * process, so the tests that change them put them back.
 */
#include "ops/safe_output.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>

#include "ops/ops_testing.h"

namespace orv {
namespace {

using testing::OpsTest;
using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;

bool running_as_root() { return ::geteuid() == 0; }

TEST_F(OpsTest, CommittedOutputReplacesTheTargetAndLeavesNoTemporary) {
  write_file(path("target"), "old contents");
  ::chmod(path("target").c_str(), 0640);
  {
    SafeOutput out;
    ASSERT_TRUE(out.open(path("target")));
    const std::string temp_name = fs::path(out.temp_path()).filename().string();
    EXPECT_TRUE(temp_name.starts_with(".target.orv-tmp-")) << temp_name;
    EXPECT_EQ(temp_name.size(), std::string(".target.orv-tmp-").size() + 6);
    ASSERT_TRUE(out.write("new "));
    ASSERT_TRUE(out.write("bytes here"));
    // Offset 4 is just past "new ", and five bytes replace five, so the length stays the same.
    ASSERT_TRUE(out.write_at(4, "BYTES"));
    EXPECT_EQ(read_file(path("target")), "old contents");  // untouched until commit
    ASSERT_TRUE(out.commit());
  }
  EXPECT_EQ(read_file(path("target")), "new BYTES here");
  struct stat st {};
  ASSERT_EQ(::stat(path("target").c_str(), &st), 0);
  // The mask drops the file type bits. Under the common umask 022 a new file would get 0644, so
  // 0640 shows the old mode was carried over.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(listing(), std::vector<std::string>{"target"});
}

// Past 16 MiB the output takes its blocks ahead of the writes; the file still ends
// exactly at the last byte written and keeps no block beyond it.
TEST_F(OpsTest, LargeOutputEndsAtItsLastByte) {
  const std::string chunk = testing::random_bytes(100000, 31);
  std::string expected;
  {
    SafeOutput out;
    ASSERT_TRUE(out.open(path("big")));
    // Each round adds 100004 bytes, so the loop stops after 221 rounds at 22100884 bytes, well
    // past 16 MiB.
    while (expected.size() < (std::size_t{21} << 20)) {
      ASSERT_TRUE(out.write(chunk));
      ASSERT_TRUE(out.write("tail"));
      expected += chunk + "tail";
    }
    ASSERT_TRUE(out.write_at(17 << 20, "patched"));
    expected.replace(17 << 20, 7, "patched");
    ASSERT_TRUE(out.commit());
  }
  // A plain comparison keeps a mismatch from printing two strings of 22 MB.
  EXPECT_TRUE(read_file(path("big")) == expected);
  struct stat st {};
  ASSERT_EQ(::stat(path("big").c_str(), &st), 0);
  EXPECT_EQ(static_cast<std::size_t>(st.st_size), expected.size());
  // st_blocks counts units of 512 bytes; the extra 1 MiB leaves room for the file system's
  // rounding.
  EXPECT_LT(static_cast<std::size_t>(st.st_blocks) * 512, expected.size() + (std::size_t{1} << 20));
  EXPECT_EQ(listing(), std::vector<std::string>{"big"});
}

TEST_F(OpsTest, UncommittedOutputLeavesTheTargetAsItWas) {
  write_file(path("kept"), "precious");
  {
    SafeOutput out;
    ASSERT_TRUE(out.open(path("kept")));
    ASSERT_TRUE(out.write(std::string(3 << 20, 'x')));  // past the buffer: really written
  }
  {
    SafeOutput out;
    ASSERT_TRUE(out.open(path("fresh")));
    ASSERT_TRUE(out.write("abc"));
    out.discard();
  }
  EXPECT_EQ(read_file(path("kept")), "precious");
  EXPECT_EQ(listing(), std::vector<std::string>{"kept"});
}

TEST_F(OpsTest, NewOutputGetsTheUsualModeLessTheUmask) {
  // 0666 without the bits of 022 gives 0644, whatever umask the test run started with.
  const mode_t old = ::umask(022);
  SafeOutput out;
  ASSERT_TRUE(out.open(path("new")));
  ASSERT_TRUE(out.commit());
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat(path("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(OpsTest, SymbolicLinkTargetIsWrittenThrough) {
  fs::create_directory(path("real"));
  write_file(path("real/file"), "old");
  fs::create_symlink(path("real/file"), path("link"));
  SafeOutput out;
  ASSERT_TRUE(out.open(path("link")));
  ASSERT_TRUE(out.write("new"));
  ASSERT_TRUE(out.commit());
  // A rename onto the link's own path would have replaced the link with a regular file.
  EXPECT_TRUE(fs::is_symlink(path("link")));
  EXPECT_EQ(read_file(path("real/file")), "new");
}

TEST_F(OpsTest, UnusableTargetsAreRecognised) {
  write_file(path("input"), "in");
  fs::create_directory(path("dir"));
  fs::create_hard_link(path("input"), path("hardlink"));
  fs::create_symlink(path("input"), path("symlink"));
  // The last names for the input differ as text but reach the same inode, while "input-other"
  // merely shares its beginning. /dev/null can be opened for writing and must still be refused.
  const std::pair<std::string, bool> cases[] = {
      {path("new-file"), true},
      {path("input-other"), true},
      {"", false},
      {path("dir"), false},
      {path("no-such-dir/file"), false},
      {path("input"), false},
      {dir_.string() + "/./input", false},
      {path("hardlink"), false},
      {path("symlink"), false},
      {"/dev/null", false},
  };
  for (const auto& [target, usable] : cases) {
    EXPECT_EQ(output_target_usable(target, path("input")), usable) << target;
  }
}

TEST_F(OpsTest, ReadOnlyPlacesAreUnusable) {
  if (running_as_root()) GTEST_SKIP() << "permissions do not bind root";
  write_file(path("locked"), "x");
  ::chmod(path("locked").c_str(), 0444);
  EXPECT_FALSE(output_target_usable(path("locked"), ""));
  fs::create_directory(path("ro"));
  ::chmod(path("ro").c_str(), 0555);
  SafeOutput out;
  // The temporary file is created beside the target, so a directory without write permission
  // already fails open.
  EXPECT_FALSE(out.open(path("ro/file")));
  ::chmod(path("ro").c_str(), 0755);
}

TEST_F(OpsTest, WriteErrorIsReportedAndNothingIsLeft) {
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the write past the limit return an error
  // instead.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit drops; the hard limit stays, so the old value can be restored without
  // privileges.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool written = true;
  std::string error;
  {
    SafeOutput out;
    ASSERT_TRUE(out.open(path("big")));
    // The error may surface in either call, so both count as one result.
    written = out.write(std::string(2 << 20, 'x')) && out.commit();
    error = out.error();
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_TRUE(error.starts_with("Write error on `" + path("big") + "`: ")) << error;
  EXPECT_TRUE(listing().empty());
}

}  // namespace
}  // namespace orv
