#include "io/file_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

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
  // (skip, read) steps that cross the buffer in every way while it grows from its first
  // small fill to 256 KiB.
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
    ASSERT_EQ(in.position(), static_cast<std::int64_t>(at));
  }
  const std::size_t left = data.size() - at;
  EXPECT_FALSE(in.skip(left + 1));
  EXPECT_FALSE(in.read(1, got));
  EXPECT_TRUE(got.empty());
  EXPECT_FALSE(in.failed());
}

// A FIFO is never opened by open() (that would wait for a writer, and a writer could
// lose its reader); opened by name as a pipe, it is read as standard input is, under
// its own name.
TEST_F(FilesTest, APipeByNameIsReadOnlyAsAStream) {
  const std::string fifo = path("p.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(names_pipe(fifo));
  FileSource probe;
  EXPECT_FALSE(probe.open(fifo));  // returns at once: no writer was waited for
  EXPECT_EQ(probe.open_errno(), 0);
  FileSource missing;
  EXPECT_FALSE(missing.open(path("none")));
  EXPECT_EQ(missing.open_errno(), ENOENT);

  write_file(path("f"), "plain");
  EXPECT_FALSE(names_pipe(path("f")));
  EXPECT_EQ(open_named_pipe(path("f")), -1);
  EXPECT_EQ(errno, ENXIO);

  std::thread writer([&fifo] {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "piped bytes", 11), 11);
    ::close(fd);
  });
  const int fd = open_named_pipe(fifo);
  ASSERT_GE(fd, 0);
  FileSource in;
  ASSERT_TRUE(in.open_stdin_stream(fd, fifo));
  ::close(fd);  // the source holds its own descriptor
  EXPECT_TRUE(in.streamed());
  std::string got;
  EXPECT_TRUE(in.read(11, got));
  EXPECT_EQ(got, "piped bytes");
  EXPECT_FALSE(in.more());
  EXPECT_FALSE(in.failed());
  writer.join();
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
