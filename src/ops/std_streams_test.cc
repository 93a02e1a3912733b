// Standard input as an operation's input and standard output as its result.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "format/heads.h"
#include "io/anon_file.h"
#include "io/capture_pipe_testing.h"
#include "io/fd_write.h"
#include "io/file_source.h"
#include "io/run_signal.h"
#include "io/spill_buffer.h"
#include "io/stdout_output.h"
#include "ops/ops_testing.h"
#include "pack/encode_packs.h"
#include "pack/pack_codec.h"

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
  out.open();
  ASSERT_TRUE(out.write("abc"));
  EXPECT_EQ(pipe.drain(), "abc");
  EXPECT_FALSE(out.write_at(0, "x"));
  EXPECT_FALSE(out.error().empty());
}

TEST_F(OpsTest, CorrectedOutputToARegularFileIsCorrectedWhereItStarted) {
  write_file(path("f"), "kept:");
  const int fd = ::open(path("f").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ::lseek(fd, 5, SEEK_SET);
  {
    StdoutOutput out(fd);
    out.open_in_order();
    EXPECT_TRUE(out.in_place());
    ASSERT_TRUE(out.write("0000rest"));
    ASSERT_TRUE(out.write_at(0, "main"));
    ASSERT_TRUE(out.commit());
  }
  EXPECT_EQ(read_file(path("f")), "kept:mainrest");
  {
    StdoutOutput failed(fd);  // an encode that stops before its commit
    failed.open_in_order();
    ASSERT_TRUE(failed.write("half a container"));
  }
  ::close(fd);
  EXPECT_EQ(read_file(path("f")), "kept:mainrest") << "cut back to where it began";
}

TEST(StdoutOutput, WriteErrorIsReported) {
  const int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  StdoutOutput out(full);
  out.open();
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
    EXPECT_NE(o.record.find("notes.txt"), std::string::npos) << "stored name";
  }
  {
    FedPipe pipe("");
    RedirectedStream redirect(STDIN_FILENO, pipe.read_fd());
    Harness h;
    h.stdin_input = true;
    EXPECT_EQ(info(h, "-").retf, retf::input_missing) << "empty input";
  }
}

// Info reads a piped container in order, passing over the pack data, and copies nothing
// aside (a $TMPDIR that does not exist is never used); the add head must end the stream.
TEST_F(OpsTest, InfoReadsAPipedContainerInOrder) {
  const std::string plain = testing::random_bytes(20 * 16384 + 5, 9);  // over the read buffer
  write_file(path("p.bin"), plain);
  Harness enc;
  ASSERT_EQ(encode(enc, path("p.bin"), path("c.orv")).retf, 0);
  const std::string container = read_file(path("c.orv"));
  const testing::Layout l = testing::container_layout(container);
  const std::optional<std::string> tmpdir = std::getenv("TMPDIR") != nullptr
                                                ? std::optional<std::string>(std::getenv("TMPDIR"))
                                                : std::nullopt;
  ::setenv("TMPDIR", path("missing").c_str(), 1);
  const struct {
    const char* name;
    std::string bytes;
    int retf;
  } cases[] = {
      {"whole", container, 0},
      {"cut in the data of pack 8", container.substr(0, l.packs[7] + 100), retf::damaged},
      {"cut in the add head", container.substr(0, l.addhead + 5), retf::damaged},
      {"a byte after the add head", container + "x", retf::damaged},
  };
  for (const auto& c : cases) {
    FedPipe pipe(c.bytes);
    RedirectedStream redirect(STDIN_FILENO, pipe.read_fd());
    Harness h;
    h.stdin_input = true;
    const testing::Outcome o = info(h, "-");
    EXPECT_EQ(o.retf, c.retf) << c.name;
    if (c.retf == 0) {
      EXPECT_EQ(o.facts.container_size, static_cast<std::int64_t>(container.size()));
      EXPECT_EQ(o.facts.plain_size, static_cast<std::int64_t>(plain.size()));
    }
  }
  tmpdir ? ::setenv("TMPDIR", tmpdir->c_str(), 1) : ::unsetenv("TMPDIR");
}

// A container read from a pipe is decoded as it comes: every pack that passed its CRC is
// on standard output by the time a later one fails, and nothing after it is.
TEST_F(OpsTest, DecodeFromAPipeWritesThePacksBeforeTheFirstThatFails) {
  constexpr std::size_t pack = 16384;
  const std::string plain = testing::random_bytes(40 * pack + 100, 21);  // two batches
  write_file(path("p.bin"), plain);
  Harness enc;
  ASSERT_EQ(encode(enc, path("p.bin"), path("c.orv")).retf, 0);
  const std::string vlsi = last_vlsi_;
  const std::string container = read_file(path("c.orv"));
  const testing::Layout l = testing::container_layout(container);
  std::string damaged = container;
  damaged[l.packs[35] + packhead_size + 7] ^= 0x40;
  const struct {
    const char* name;
    std::string bytes;
    int retf;
    std::size_t written;  // plain bytes on standard output
  } cases[] = {
      {"whole", container, 0, plain.size()},
      {"pack 36 damaged", damaged, retf::auth_failed, 35 * pack},
      {"cut in the data of pack 3", container.substr(0, l.packs[2] + 100), retf::damaged, 2 * pack},
      {"cut between packs", container.substr(0, l.packs[33]), retf::damaged, 33 * pack},
      {"cut in the add head", container.substr(0, l.addhead + 5), retf::damaged, plain.size()},
      {"a byte after the add head", container + "x", retf::damaged, plain.size()},
  };
  for (const auto& c : cases) {
    for (const int threads : {1, 4}) {
      const std::string out = path("out");
      std::remove(out.c_str());
      Harness h(threads);
      h.stdin_input = true;
      h.stdout_output = true;
      testing::Outcome o;
      {
        FedPipe pipe(c.bytes);
        RedirectedStream in(STDIN_FILENO, pipe.read_fd());
        RedirectedStream to(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC);
        std::string name = "-";
        o = decode(h, "-", name, vlsi);
      }
      EXPECT_EQ(o.retf, c.retf) << c.name << ", threads " << threads;
      EXPECT_TRUE(read_file(out) == plain.substr(0, c.written))
          << c.name << ", threads " << threads << ": " << read_file(out).size() << " bytes";
    }
  }
  {  // into a file, a damaged pack leaves nothing behind
    FedPipe pipe(damaged);
    RedirectedStream in(STDIN_FILENO, pipe.read_fd());
    Harness h;
    h.stdin_input = true;
    std::string out = path("back");
    EXPECT_EQ(decode(h, "-", out, vlsi).retf, retf::auth_failed);
  }
  EXPECT_EQ(listing(), (std::vector<std::string>{"c.orv", "out", "p.bin"}));
}

// Standard output as a pipe, read whole on its own thread; a slow reader takes `read_size`
// bytes a call and pauses for a millisecond every `pause_every` calls.
class DrainedPipe {
 public:
  explicit DrainedPipe(std::size_t read_size = 65536, int pause_every = 0) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    write_fd_ = fds[1];
    reader_ = std::thread([this, fd = fds[0], read_size, pause_every] {
      std::string buf(read_size, '\0');
      for (int calls = 1;; ++calls) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n <= 0) break;
        text_.append(buf.data(), static_cast<std::size_t>(n));
        if (pause_every > 0 && calls % pause_every == 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      ::close(fd);
    });
  }
  ~DrainedPipe() { take(); }
  DrainedPipe(const DrainedPipe&) = delete;
  DrainedPipe& operator=(const DrainedPipe&) = delete;
  int write_fd() const { return write_fd_; }
  // Everything written, once the writing end is closed.
  const std::string& take() {
    if (write_fd_ >= 0) ::close(write_fd_);
    write_fd_ = -1;
    if (reader_.joinable()) reader_.join();
    return text_;
  }

 private:
  int write_fd_ = -1;
  std::thread reader_;
  std::string text_;
};

// Encode from a pipe codes the packs as they come and writes the heads once it knows
// them; the container is the one the same bytes make from a file, into a pipe (heads
// first, the packs from memory or from a temporary file), a regular file on standard
// output and a file; and a file encoded into a pipe gives it too.
TEST_F(OpsTest, EncodeFromAPipeWritesTheContainerAFileMakes) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{16384}, std::size_t{70 * 16384 + 5}}) {
    const std::string plain = testing::random_bytes(size, 13);
    write_file(path("p.bin"), plain);
    for (const int threads : {1, 4}) {
      const std::string at = std::to_string(size) + " bytes, threads " + std::to_string(threads);
      Harness file(threads);
      file.stored_name = "notes.txt";
      ASSERT_EQ(encode(file, path("p.bin"), path("want.orv")).retf, 0) << at;
      const std::string want = read_file(path("want.orv"));
      std::remove(path("want.orv").c_str());
      for (const int target : {0, 1, 2}) {  // a pipe, a regular file, a file by name
        Harness h(threads);
        h.stdin_input = true;
        h.stdout_output = target != 2;
        h.stored_name = "notes.txt";
        std::string got;
        {
          FedPipe pipe(plain);
          RedirectedStream in(STDIN_FILENO, pipe.read_fd());
          if (target == 0) {
            DrainedPipe drained;
            {
              RedirectedStream to(STDOUT_FILENO, drained.write_fd());
              EXPECT_EQ(encode(h, "-", "-").retf, 0) << at;
            }
            got = drained.take();
          } else if (target == 1) {
            {
              RedirectedStream to(STDOUT_FILENO, path("out"), O_WRONLY | O_CREAT | O_TRUNC);
              EXPECT_EQ(encode(h, "-", "-").retf, 0) << at;
            }
            got = read_file(path("out"));
          } else {
            EXPECT_EQ(encode(h, "-", path("c.orv")).retf, 0) << at;
            got = read_file(path("c.orv"));
          }
        }
        EXPECT_TRUE(got == want) << at << ", target " << target << ": " << got.size()
                                 << " bytes, want " << want.size();
        std::remove(path("out").c_str());
        std::remove(path("c.orv").c_str());
      }
      {  // a file into a pipe: its packs too are coded first, then follow their heads
        Harness h(threads);
        h.stdout_output = true;
        h.stored_name = "notes.txt";
        DrainedPipe drained;
        {
          RedirectedStream to(STDOUT_FILENO, drained.write_fd());
          EXPECT_EQ(encode(h, path("p.bin"), "-").retf, 0) << at;
        }
        EXPECT_TRUE(drained.take() == want) << at << ", from a file into a pipe";
      }
    }
  }
}

// Bytes set aside come out in order whatever the pieces they came in: in memory below
// the limit, else through the temporary file, written a chunk at a time by its thread.
TEST_F(OpsTest, SpillBufferSendsWhatItWasGivenInOrder) {
  const std::string bytes = testing::random_bytes((3 << 20) + 7, 17);
  const std::size_t pieces[] = {1, 100, 300000, 1 << 20, 524288, 3, 700000};
  for (const std::size_t limit : {std::size_t{64} << 20, std::size_t{1} << 16}) {
    SpillBuffer aside(limit);
    std::size_t at = 0;
    for (std::size_t k = 0; at < bytes.size(); ++k) {
      const std::size_t n = std::min(pieces[k % std::size(pieces)], bytes.size() - at);
      ASSERT_TRUE(aside.write(std::string_view(bytes).substr(at, n))) << aside.error();
      at += n;
    }
    EXPECT_EQ(aside.spilled(), limit < bytes.size());
    EXPECT_EQ(aside.position(), static_cast<std::int64_t>(bytes.size()));
    ASSERT_TRUE(aside.finish()) << aside.error();
    {
      const int fd = ::open(path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(fd, 0);
      StdoutOutput out(fd);
      out.open();
      ASSERT_TRUE(aside.send_to(out)) << out.error();
      ::close(fd);
    }
    EXPECT_TRUE(read_file(path("out")) == bytes) << "limit " << limit;
  }
}

// A spill many times the pipe's capacity, sent to a reader that lags behind, comes out
// whole while the temporary file gives its pages back: a page still in the pipe is never
// taken from under it. Read sizes that are not whole pages leave part pages in the pipe.
TEST_F(OpsTest, SpilledPacksComeWholeThroughASlowPipe) {
  const std::string bytes = testing::random_bytes((24 << 20) + 4099, 23);
  for (const std::size_t read_size : {std::size_t{5000}, std::size_t{65536}}) {
    SpillBuffer aside(1 << 16);
    for (std::size_t at = 0; at < bytes.size(); at += 300000) {
      ASSERT_TRUE(aside.write(std::string_view(bytes).substr(at, 300000))) << aside.error();
    }
    ASSERT_TRUE(aside.spilled());
    ASSERT_TRUE(aside.finish()) << aside.error();
    DrainedPipe drained(read_size, 32);
    {
      StdoutOutput out(drained.write_fd());
      out.open();
      ASSERT_TRUE(aside.send_to(out)) << out.error();
    }
    EXPECT_TRUE(drained.take() == bytes) << "reads of " << read_size;
  }
  // The pages sent go back where the file system frees ranges of a file.
  std::string error;
  const int fd = anonymous_file(error);
  ASSERT_GE(fd, 0) << error;
  ASSERT_EQ(write_file_fd(fd, bytes), 0);
  const bool frees = ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, 4096) == 0;
  ASSERT_EQ(pwrite_fd(fd, std::string_view(bytes).substr(0, 4096), 0), 0);
  DrainedPipe drained(65536, 32);
  {
    StdoutOutput out(drained.write_fd());
    out.open();
    ASSERT_TRUE(out.write_from(fd, static_cast<std::int64_t>(bytes.size()), true)) << out.error();
  }
  EXPECT_TRUE(drained.take() == bytes);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  if (frees) {
    EXPECT_LT(st.st_blocks * 512, std::int64_t{8} << 20) << "of " << bytes.size();
  }
  ::close(fd);
}

// A run-ending signal stops the send of the packs set aside at once: the run does not
// wait for a slow reader to take the rest of a large container.
TEST_F(OpsTest, ASignalStopsTheSendOfPacksSetAside) {
  const std::string bytes = testing::random_bytes(24 << 20, 29);
  SpillBuffer aside(1 << 16);
  ASSERT_TRUE(aside.write(bytes)) << aside.error();
  ASSERT_TRUE(aside.finish()) << aside.error();
  DrainedPipe drained(65536, 1);
  bool sent = true;
  std::string error;
  {
    StdoutOutput out(drained.write_fd());
    out.open();
    raise_pending_signal(SIGINT);
    sent = aside.send_to(out);
    error = out.error();
    clear_pending_signal();
  }
  EXPECT_FALSE(sent);
  EXPECT_NE(error.find(std::strerror(EINTR)), std::string::npos) << error;
  EXPECT_LT(drained.take().size(), std::size_t{4} << 20);
}

// A stream may hold the limit and not one byte more, wherever the limit falls in a batch.
TEST_F(OpsTest, StreamPacksStopOneByteAfterTheLimit) {
  const struct {
    std::int64_t limit;
    std::size_t given;
    int retf;
    std::int64_t packs;
  } cases[] = {
      {100000, 100000, 0, 7},
      {100000, 100001, retf::too_large, 0},
      {1 << 20, 1 << 20, 0, 64},
      {1 << 20, (1 << 20) + 1, retf::too_large, 0},
      {1 << 20, 3 << 20, retf::too_large, 0},
      {1 << 20, 0, 0, 0},
  };
  for (const auto& c : cases) {
    for (const int threads : {1, 4}) {
      FedPipe pipe(testing::random_bytes(c.given, 7));
      RedirectedStream redirect(STDIN_FILENO, pipe.read_fd());
      FileSource in;
      ASSERT_TRUE(in.open_stdin_stream());
      Harness h(threads);
      PackRun run(h.env.log, h.env.events, threads);
      SpillBuffer aside(1 << 16);
      StreamTotals totals;
      const int status = encode_stream_packs(run, in, PackCodec(1234), aside, c.limit, totals);
      const std::string at = std::to_string(c.given) + " of " + std::to_string(c.limit) +
                             ", threads " + std::to_string(threads);
      EXPECT_EQ(status, c.retf) << at;
      if (status != retf::ok) continue;
      EXPECT_EQ(totals.plain, static_cast<std::int64_t>(c.given)) << at;
      EXPECT_EQ(totals.count, c.packs) << at;
      EXPECT_EQ(aside.position(), totals.poolsize + 4 * totals.count) << at;
    }
  }
}

TEST_F(OpsTest, AnEmptyPipeIsAMissingInput) {
  for (const int op : {0, 1, 2}) {
    FedPipe pipe("");
    RedirectedStream redirect(STDIN_FILENO, pipe.read_fd());
    Harness h;
    h.stdin_input = true;
    std::string out = path("back");
    const testing::Outcome o = op == 0   ? decode(h, "-", out, "0000FF 000000 VL00A00A-QC 00000")
                               : op == 1 ? test(h, "-", "0000FF 000000 VL00A00A-QC 00000")
                                         : encode(h, "-", path("c.orv"));
    EXPECT_EQ(o.retf, retf::input_missing) << "operation " << op;
  }
  EXPECT_EQ(listing(), std::vector<std::string>{});
}

}  // namespace
}  // namespace orv
