/*
 * Runs both modes of exists() on files in a private directory, then checks abspath() against the
 * /proc link of the test binary itself. The read-mode loop shares one set of files, since that
 * mode changes nothing; the create-mode loop writes its file afresh on each pass, because the call
 * empties it.
 */
#include "io/env.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "io/io_testing.h"

namespace orv {
namespace {

using testing::FilesTest;
using testing::read_file;
using testing::write_file;

TEST_F(FilesTest, ExistsReadProbeNeedsANonEmptyReadableFile) {
  write_file(path("full"), "x");
  write_file(path("empty"), "");
  std::filesystem::create_directory(path("dir"));
  for (const char* mode : {"", "Load", "anything"}) {
    EXPECT_EQ(exists(path("full"), mode), exists_nonempty) << mode;
    EXPECT_EQ(exists(path("empty"), mode), exists_missing) << mode;
    EXPECT_EQ(exists(path("missing"), mode), exists_missing) << mode;
    EXPECT_EQ(exists(path("dir"), mode), exists_missing) << mode;
    EXPECT_EQ(exists("", mode), exists_missing) << mode;
  }
}

TEST_F(FilesTest, ExistsCreateProbeEmptiesTheFile) {
  for (const char* mode : {"S", "s"}) {
    write_file(path("f"), "contents");
    EXPECT_EQ(exists(path("f"), mode), exists_created);
    EXPECT_EQ(read_file(path("f")), "");
  }
  EXPECT_EQ(exists(path("new"), "S"), exists_created);
  EXPECT_TRUE(std::filesystem::exists(path("new")));
  // O_CREAT makes only the last name of a path, so absent parent directories make the probe fail.
  EXPECT_EQ(exists(path("no/such/dir"), "S"), exists_missing);
}

TEST(Env, AbspathIsTheRealPathOfThisProgram) {
  const std::string self = abspath();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self.front(), '/');
  EXPECT_TRUE(self.ends_with("/io_tests")) << self;
  EXPECT_TRUE(std::filesystem::is_regular_file(self));
  EXPECT_FALSE(std::filesystem::is_symlink(self));
  EXPECT_EQ(self, std::filesystem::canonical("/proc/self/exe").string());
}

}  // namespace
}  // namespace orv
