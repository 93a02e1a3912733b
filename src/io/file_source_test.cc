#include "io/file_source.h"

#include <gtest/gtest.h>

#include <string>

#include "io/io_testing.h"

namespace orv {
namespace {

using testing::FilesTest;
using testing::write_file;

TEST_F(FilesTest, FileSourceReadsAndSkipsAcrossItsBuffer) {
  const std::string data = testing::random_bytes(1 << 20, 21);
  write_file(path("f"), data);
  FileSource in;
  ASSERT_TRUE(in.open(path("f")));
  EXPECT_EQ(in.size(), 1 << 20);
  // (skip, read) steps that cross the 256 KiB buffer in every way.
  const std::pair<std::size_t, std::size_t> steps[] = {{0, 10},     {5, 262130}, {0, 40},
                                                       {300000, 3}, {1, 16384},  {200000, 70000}};
  std::size_t at = 0;
  std::string got;
  for (const auto& [skip, n] : steps) {
    ASSERT_TRUE(in.skip(skip));
    at += skip;
    ASSERT_TRUE(in.read(n, got));
    ASSERT_TRUE(got == data.substr(at, n)) << "at " << at;
    at += n;
  }
  const std::size_t left = data.size() - at;
  EXPECT_FALSE(in.skip(left + 1));
  EXPECT_FALSE(in.read(1, got));
  EXPECT_TRUE(got.empty());
  EXPECT_FALSE(in.failed());
}

TEST_F(FilesTest, FileSourceShortReadKeepsWhatWasThere) {
  write_file(path("f"), "abcdef");
  FileSource in;
  ASSERT_TRUE(in.open(path("f")));
  std::string got;
  ASSERT_TRUE(in.read(2, got));
  EXPECT_FALSE(in.read(10, got));
  EXPECT_EQ(got, "cdef");
  EXPECT_FALSE(in.failed());
}

TEST_F(FilesTest, FileSourceOpensOnlyRegularFiles) {
  std::filesystem::create_directory(path("dir"));
  FileSource dir;
  EXPECT_FALSE(dir.open(path("dir")));
  FileSource missing;
  EXPECT_FALSE(missing.open(path("missing")));
}

}  // namespace
}  // namespace orv
