// Standard input as an operation's input and standard output as its result.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "format/heads.h"
#include "io/file_source.h"
#include "io/stdout_output.h"
#include "ops/ops_testing.h"
#include "term/fd_capture_test_util.h"

namespace orv {
namespace {

using testing::Harness;
using testing::OpsTest;
using testing::read_file;
using testing::RedirectedStream;
using testing::write_file;

// A pipe fed from its own thread, so that it may carry more than its buffer holds.
class FedPipe {
 public:
  explicit FedPipe(std::string data) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    read_fd_ = fds[0];
    writer_ = std::thread([fd = fds[1], bytes = std::move(data)] {
      // A reader that stops early gives this thread EPIPE, not the process SIGPIPE.
      sigset_t pipe_signal;
      sigemptyset(&pipe_signal);
      sigaddset(&pipe_signal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
      std::string_view rest(bytes);
      while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(n));
      }
      ::close(fd);
    });
  }
  ~FedPipe() {
    if (read_fd_ >= 0) ::close(read_fd_);  // a writer still blocked gets EPIPE
    if (writer_.joinable()) writer_.join();
  }
  FedPipe(const FedPipe&) = delete;
  FedPipe& operator=(const FedPipe&) = delete;
  int read_fd() const { return read_fd_; }

 private:
  int read_fd_ = -1;
  std::thread writer_;
};

std::string read_at(const FileSource& in, std::int64_t offset, std::size_t n) {
  std::string out(n, '\0');
  std::string error;
  out.resize(in.read_at(offset, out.data(), n, error));
  return out;
}

TEST_F(OpsTest, StdinFromAPipeIsCopiedWholeAndReadAtAnyOffset) {
  const std::string data = testing::random_bytes(700000, 3);  // past the pipe and the buffer
  FedPipe pipe(data);
  RedirectedStream redirect(STDIN_FILENO, pipe.read_fd());
  FileSource in;
  ASSERT_TRUE(in.open_stdin(1 << 20));
  EXPECT_EQ(in.size(), static_cast<std::int64_t>(data.size()));
  EXPECT_EQ(read_at(in, 600000, 5000), data.substr(600000, 5000));
  std::string head;
  ASSERT_TRUE(in.read(300000, head));
  EXPECT_TRUE(head == data.substr(0, 300000));
  EXPECT_EQ(listing(), std::vector<std::string>{}) << "the copy has no name";
}

TEST_F(OpsTest, StdinCopyStopsOneByteAfterTheLimit) {
  // (limit, bytes given, size seen)
  const struct {
    std::int64_t limit;
    std::size_t given;
    std::int64_t seen;
  } cases[] = {{1000, 1000, 1000}, {1000, 1001, 1001}, {1000, 300000, 1001}, {1000, 0, 0}};
  for (const auto& c : cases) {
    FedPipe pipe(testing::random_bytes(c.given, 5));
    RedirectedStream redirect(STDIN_FILENO, pipe.read_fd());
    FileSource in;
    ASSERT_TRUE(in.open_stdin(c.limit));
    EXPECT_EQ(in.size(), c.seen) << c.given << " bytes given";
  }
}

TEST_F(OpsTest, StdinThatIsARegularFileIsReadInPlaceOnlyFromItsStart) {
  const std::string data = "0123456789abcdef";
  write_file(path("f"), data);
  const int fd = ::open(path("f").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  RedirectedStream redirect(STDIN_FILENO, fd);
  FileSource whole;
  ASSERT_TRUE(whole.open_stdin(100));
  EXPECT_EQ(read_at(whole, 0, 100), data);
  ::lseek(STDIN_FILENO, 10, SEEK_SET);  // a reader before us took ten bytes
  FileSource rest;
  ASSERT_TRUE(rest.open_stdin(100));
  EXPECT_EQ(read_at(rest, 0, 100), "abcdef");
  ::close(fd);
}

TEST(StdoutOutput, StreamWritesGoStraightThroughAndCannotGoBack) {
  CapturePipe pipe;
  StdoutOutput out(pipe.write_fd());
  ASSERT_TRUE(out.open(false));
  ASSERT_TRUE(out.write("abc"));
  EXPECT_EQ(pipe.drain(), "abc");
  EXPECT_FALSE(out.write_at(0, "x"));
  EXPECT_FALSE(out.error().empty());
}

TEST(StdoutOutput, CorrectedOutputToAPipeAppearsOnlyWhenCommitted) {
  CapturePipe pipe;
  StdoutOutput out(pipe.write_fd());
  ASSERT_TRUE(out.open(true));
  EXPECT_TRUE(out.staged());
  ASSERT_TRUE(out.write("head....tail"));
  ASSERT_TRUE(out.write_at(4, "HEAD"));
  EXPECT_EQ(out.position(), 12);
  EXPECT_EQ(pipe.drain(), "");
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(pipe.drain(), "headHEADtail");
}

TEST_F(OpsTest, CorrectedOutputToARegularFileIsCorrectedWhereItStarted) {
  write_file(path("f"), "kept:");
  const int fd = ::open(path("f").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ::lseek(fd, 5, SEEK_SET);
  {
    StdoutOutput out(fd);
    ASSERT_TRUE(out.open(true));
    EXPECT_FALSE(out.staged());
    ASSERT_TRUE(out.write("0000rest"));
    ASSERT_TRUE(out.write_at(0, "main"));
    ASSERT_TRUE(out.commit());
  }
  EXPECT_EQ(read_file(path("f")), "kept:mainrest");
  {
    StdoutOutput failed(fd);  // an encode that stops before its commit
    ASSERT_TRUE(failed.open(true));
    ASSERT_TRUE(failed.write("half a container"));
  }
  ::close(fd);
  EXPECT_EQ(read_file(path("f")), "kept:mainrest") << "cut back to where it began";
}

TEST(StdoutOutput, WriteErrorIsReported) {
  const int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  StdoutOutput out(full);
  ASSERT_TRUE(out.open(false));
  EXPECT_FALSE(out.write("x"));
  EXPECT_EQ(out.error(), "Write error on standard output: No space left on device");
  ::close(full);
}

// Encode reads its plain file from a pipe once; decode, test and info read the
// container from standard input, in place or from a pipe.
TEST_F(OpsTest, OperationsTakeStandardInput) {
  const std::string plain = testing::random_bytes(3 * 16384 + 77, 8);
  Harness enc(1);
  enc.stdin_input = true;
  enc.stored_name = "notes.txt";
  testing::Outcome e;
  {
    FedPipe pipe(plain);
    RedirectedStream redirect(STDIN_FILENO, pipe.read_fd());
    e = encode(enc, "-", path("c.orv"));
  }
  ASSERT_EQ(e.retf, 0);
  const std::string vlsi = last_vlsi_;
  const std::string container = read_file(path("c.orv"));
  {
    const int fd = ::open(path("c.orv").c_str(), O_RDONLY);
    RedirectedStream redirect(STDIN_FILENO, fd);
    ::close(fd);
    Harness dec;
    dec.stdin_input = true;
    std::string out = path("back");
    ASSERT_EQ(decode(dec, "-", out, vlsi).retf, 0);
    EXPECT_TRUE(read_file(path("back")) == plain);
  }
  for (const bool verify : {true, false}) {
    FedPipe pipe(container);
    RedirectedStream redirect(STDIN_FILENO, pipe.read_fd());
    Harness h;
    h.stdin_input = true;
    const testing::Outcome o = verify ? test(h, "-", vlsi) : info(h, "-");
    EXPECT_EQ(o.retf, 0) << (verify ? "test" : "info");
    EXPECT_NE(o.rsp.find("notes.txt"), std::string::npos) << "stored name";
  }
  {
    FedPipe pipe("");
    RedirectedStream redirect(STDIN_FILENO, pipe.read_fd());
    Harness h;
    h.stdin_input = true;
    EXPECT_EQ(info(h, "-").retf, retf::input_missing) << "empty input";
  }
}

}  // namespace
}  // namespace orv
