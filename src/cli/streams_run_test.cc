// Whole runs for scripts and pipelines: credentials files, a run without a terminal to
// ask on, help off a terminal, and the stored name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cli/driver_testing.h"
#include "params/cfg.h"
#include "params/named_parameters.h"
#include "term/console_routes.h"
#include "term/interrupt.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using testing::DriverTest;
using testing::read_file;
using testing::write_file;

constexpr std::string_view plain = "plain text, kept safe\n";
// 35 bytes in two lines, 15 for the login and 20 for the password. The test with the held FIFO
// cuts them after byte 16.
constexpr std::string_view key_lines = "LOGIN=s:alice\r\nPASSWORD=s:secret1\r\n";

// The in-memory screen with no terminal to read keys from.
class NoKeys : public ConsoleRoutes {
 public:
  explicit NoKeys(Console& console) : console_(console) {}
  void claim_stdout() override {}
  void claim_stdin() override {}
  Console& console() override { return console_; }
  Console& prompts() override { return console_; }
  // With no key source and can_ask() false, a run that needs a value has nobody to ask and must
  // end by naming it.
  KeySource* keys() override { return nullptr; }
  Console& failures() override { return console_; }
  bool can_ask() override { return false; }

 private:
  Console& console_;
};

// Every test has an input a.txt and a credentials file key.cfg. That file also names an output,
// other.txt, which must not come into play through --credentials, and it holds no VLSI, so
// encoding with it makes a new code.
class StreamsRun : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    write_file("a.txt", plain);
    write_key("key.cfg",
              std::string(key_lines) + "DESCRIPTION=s:from the key\r\nFILE_DECODE=s:other.txt\r\n");
  }

  // Mode 0600 keeps the warning about readable credentials off the screen, which would break the
  // tests that expect one message alone.
  static void write_key(const char* name, std::string_view text) {
    write_file(name, text);
    ::chmod(name, 0600);
  }
};

TEST_F(StreamsRun, CredentialsFileGivesOnlyTheCredentialsAndNothingIsAsked) {
  // The source has no answers, and its count of reads shows at the end that no run asked for one.
  ScriptedKeys none;
  ASSERT_EQ(run_with({"e", "a.txt", "c.orv", "--credentials", "key.cfg"}, none), 0);
  EXPECT_EQ(none.reads(), 0);
  EXPECT_TRUE(shows_line("Encoding file `a.txt` to `c.orv`")) << "the names of the command line";
  EXPECT_TRUE(shows_line("|DESCRIPTION: from the key"));
  EXPECT_FALSE(fs::exists("other.txt"));
  const std::string vlsi = box("VLSI       : ");
  ASSERT_EQ(vlsi.size(), 32u) << "a new code, since the file holds none";

  // The same file with the code then serves every run on the container, and encode
  // keeps the code it holds.
  write_key("key.cfg", std::string(key_lines) + "VLSI=s:" + vlsi + "\r\n");
  ASSERT_EQ(run_with({"t", "--credentials", "key.cfg", "--", "c.orv"}, none), 0);
  ASSERT_EQ(run_with({"d", "c.orv", "back.txt", "--credentials=key.cfg"}, none), 0);
  EXPECT_EQ(read_file("back.txt"), plain);
  ASSERT_EQ(run_with({"e", "a.txt", "d.orv", "--credentials", "key.cfg"}, none), 0);
  // The code is the file's own this time; the first encode, without one in the file, had to make
  // it.
  EXPECT_EQ(box("VLSI       : "), vlsi);
  EXPECT_EQ(none.reads(), 0);
}

TEST_F(StreamsRun, CredentialsReadableByOthersAreUsedWithAWarning) {
  const std::string warning =
      "Warning: credentials file `key.cfg` is readable by others than its owner";
  // The warning turns on the read bits of group and others, 044: 0640 & 044 is 040 and 0604 & 044
  // is 004, while 0600 and 0400 give 0.
  for (const mode_t mode : {0600, 0640, 0604, 0400}) {
    ::chmod("key.cfg", mode);
    // --force is there for the second and later rounds, which find c.orv in place.
    ASSERT_EQ(run({"e", "a.txt", "c.orv", "--credentials", "key.cfg", "--force"}), 0)
        << std::oct << mode;
    EXPECT_EQ(shows_line(warning), (mode & 044) != 0) << std::oct << mode;
  }
}

TEST_F(StreamsRun, ParameterFilesMayBeFifos) {
  ASSERT_EQ(::mkfifo("key.fifo", 0600), 0);
  ASSERT_EQ(::mkfifo("data.fifo", 0600), 0);
  const std::string data =
      std::string(key_lines) + "FILE_DECODE=s:a.txt\r\nFILE_ENCODE=s:f.orv\r\n";
  // A FIFO has no size to ask for and its bytes can be read only once, so each option must take
  // its file in a single pass up to the end.
  for (const auto& [option, fifo, text] :
       {std::tuple{"--credentials", "key.fifo", std::string(key_lines)},
        std::tuple{"--input-data", "data.fifo", data}}) {
    // The writer waits for the run to open the FIFO, but not forever.
    std::thread writer([fifo = fifo, text = text] {
      int fd = -1;
      for (int tries = 0; fd < 0 && tries < 5000; ++tries) {
        // Opened without blocking, a FIFO fails for a writer until a reader has it open; 5000
        // tries of 1 ms give the run about 5 seconds.
        fd = ::open(fifo, O_WRONLY | O_NONBLOCK);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (fd < 0) return;
      // The result is not acted on here: a write that failed would leave the run without its
      // values and show in its status.
      if (::write(fd, text.data(), text.size()) < 0) {
      }
      ::close(fd);
    });
    // The run reads on this thread while the writer feeds it; the writer's close gives it the end
    // of the file.
    const int status = run({"e", "a.txt", "f.orv", option, fifo});
    writer.join();
    EXPECT_EQ(status, 0) << option;
    EXPECT_TRUE(fs::exists("f.orv")) << option;
    fs::remove("f.orv");
  }
}

TEST_F(StreamsRun, ParameterFilesPastTheirLimitEndTheRunUnread) {
  // A sparse file of 100 GiB would take minutes and all memory to read.
  const int fd = ::open("huge.cfg", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // A file system may refuse such a length, and huge.cfg is then left out of the cases.
  const bool sparse = ::ftruncate(fd, off_t{100} << 30) == 0;
  ::close(fd);
  // The 35 bytes of key_lines on top of the limit put this file just past it.
  write_key("over.cfg", std::string(key_lines) + std::string(cfg_size_limit, '#'));
  // /dev/zero has no end and no useful size, so a check of the file's size alone would not stop
  // the read.
  std::vector<std::string> names = {"over.cfg", "/dev/zero"};
  if (sparse) names.push_back("huge.cfg");
  const std::string reason = "` ERROR: larger than 1 MiB, more than a parameter file holds";
  for (const std::string& name : names) {
    EXPECT_EQ(run({"t", "--credentials", name, "--", "a.txt"}), 64) << name;
    expect_alone("Orvantis aborted. File credentials `" + name + reason);
    EXPECT_EQ(run({"t", "--input-data", name}), 64) << name;
    expect_alone("Orvantis aborted. File param `" + name + reason);
  }
  // Up to the limit a file is read: comments are skipped.
  write_key("full.cfg",
            std::string(key_lines) + "#" + std::string(cfg_size_limit - key_lines.size() - 1, 'x'));
  // full.cfg is exactly cfg_size_limit bytes: 35 of key_lines, 1 for `#` and the limit less 36 of
  // `x`.
  EXPECT_EQ(run({"e", "--credentials", "full.cfg", "--", "a.txt", "c.orv"}), 0);
}

// A FIFO without a writer, or one whose writer holds its data back, cannot hold the run:
// a signal ends it with the signal's status.
TEST_F(StreamsRun, SignalsEndTheWaitForAHeldParameterFile) {
  // Without handlers the signals' default action would end the test program itself.
  install_interrupt_handlers();
  ASSERT_EQ(::mkfifo("held.fifo", 0600), 0);
  // The signal goes to this very thread, the one blocked in the run, so that its wait is
  // interrupted; sent to the process it could land in the sender.
  const pthread_t run_thread = ::pthread_self();
  // Each status is 128 plus the signal's number: 2 gives 130, 15 gives 143 and 1 gives 129.
  for (const auto& [signo, status, message] :
       {std::tuple{SIGINT, 130, "Orvantis aborted. Interrupted (Ctrl-C)"},
        std::tuple{SIGTERM, 143, "Orvantis aborted. Terminated (SIGTERM)"},
        std::tuple{SIGHUP, 129, "Orvantis aborted. Hung up (SIGHUP)"}}) {
    for (const bool writer : {false, true}) {
      // A signal kept from the round before would end this run before it waits.
      clear_pending_signal();
      // The writer gives the login and keeps the FIFO open; the signal comes meanwhile.
      std::thread sender([signo = signo, writer, run_thread] {
        int fd = -1;
        // With no writer the loop is passed over and fd stays -1, so the FIFO is not opened for
        // writing at all.
        for (int tries = 0; writer && fd < 0 && tries < 5000; ++tries) {
          fd = ::open("held.fifo", O_WRONLY | O_NONBLOCK);
          if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // 16 bytes are the login line and the `P` of the next, so the run is left in the middle of
        // a line with the password still to come.
        if (fd >= 0 && ::write(fd, key_lines.data(), 16) < 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::pthread_kill(run_thread, signo);
        // The FIFO stays open past the signal, so the run cannot have ended because it saw the end
        // of the file.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (fd >= 0) ::close(fd);
      });
      const int got = run({"t", "--credentials", "held.fifo", "--", "a.txt"});
      sender.join();
      EXPECT_EQ(got, status) << message << (writer ? ", data held back" : ", no writer");
      expect_alone(message);
    }
  }
  clear_pending_signal();
}

// Draws fail as an allocation would.
class NoMemoryRandom : public RandomSource {
 public:
  double next() override { throw std::bad_alloc(); }
};

TEST_F(StreamsRun, AnAllocationFailureEndsTheRunWithOneLine) {
  // key.cfg holds no code, so the encode draws for one and meets the exception.
  NoMemoryRandom no_memory;
  ScriptedKeys none;
  DriverEnv env{(dir_ / "bin" / "orv").string(), clock, no_memory};
  EXPECT_EQ(
      run_driver({"e", "--credentials", "key.cfg", "--", "a.txt", "c.orv"}, screen, none, env), 64);
  expect_alone("Orvantis aborted. Out of memory");
  EXPECT_FALSE(fs::exists("c.orv"));
  // The failure must also leave no temporary output behind; those have .orv-tmp- in their names.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string().find(".orv-tmp-"), std::string::npos)
        << entry.path();
  }
}

TEST_F(StreamsRun, UnusableCredentialsFilesEndTheRun) {
  write_file("empty.cfg", "");
  ::mkdir("dir.cfg", 0700);
  write_file("c.orv", "no container");  // an input that can be read
  // In the fourth case `-` is both the input and the credentials file, which one stream cannot
  // serve; in the last the name is one byte over the limit of 255.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"t", "c.orv", "--credentials", "missing.cfg"},
       "Orvantis aborted. File credentials `missing.cfg` ERROR"},
      {{"t", "c.orv", "--credentials", "empty.cfg"},
       "Orvantis aborted. File credentials `empty.cfg` ERROR"},
      {{"t", "c.orv", "--credentials", "dir.cfg"},
       "Orvantis aborted. File credentials `dir.cfg` ERROR"},
      {{"t", "-", "--credentials", "-"},
       "Orvantis aborted. Standard input can carry only one of the input file, the input-data "
       "file and the credentials file"},
      {{"e", "a.txt", "--name", std::string(256, 'n')},
       "orv: a stored name holds at most 255 bytes"},
  };
  for (const auto& [args, message] : cases) {
    EXPECT_EQ(run(args), 64) << message;
    expect_alone(message);
  }
}

TEST_F(StreamsRun, WithoutATerminalTheFirstMissingValueIsNamed) {
  write_file("box.orv", "no container");  // an input that can be read
  // The cases follow the order of the questions: a decode without an output name is stopped there
  // and does not get to the code, and the code is named before login and password.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"i"},
       "Orvantis aborted. No terminal to ask for the input file name: name it on the command line"},
      {{"d", "box.orv"},
       "Orvantis aborted. No terminal to ask for the output file name: name it on the command "
       "line"},
      {{"e", "a.txt", "c.orv"},
       "Orvantis aborted. No terminal to ask for the VLSI code: give it with --credentials FILE or "
       "--input-data FILE"},
      {{"t", "box.orv"},
       "Orvantis aborted. No terminal to ask for the VLSI code: give it with --credentials FILE or "
       "--input-data FILE"},
  };
  for (const auto& [args, message] : cases) {
    screen = MemoryScreen();
    NoKeys routes(screen);
    DriverEnv env{(dir_ / "bin" / "orv").string(), clock, random};
    EXPECT_EQ(run_driver(args, routes, env), 64) << message;
    expect_alone(message);
  }
  // What needs no question runs as ever.
  screen = MemoryScreen();
  NoKeys routes(screen);
  DriverEnv env{(dir_ / "bin" / "orv").string(), clock, random};
  // Both names and the credentials are given and the absent code is made, so there is nothing to
  // ask.
  EXPECT_EQ(run_driver({"e", "a.txt", "c.orv", "--credentials", "key.cfg"}, routes, env), 0);
}

TEST_F(StreamsRun, HelpOffATerminalPrintsBothPagesWithoutAWait) {
  for (const char* help : {"/help", "--help"}) {
    screen = MemoryScreen();
    // Off a terminal no key is waited for, so the count of reads stays 0.
    screen.set_on_terminal(false);
    ScriptedKeys keys;
    DriverEnv env{(dir_ / "bin" / "orv").string(), clock, random};
    EXPECT_EQ(run_driver({help}, screen, keys, env), 0);
    EXPECT_EQ(keys.reads(), 0) << help;
    EXPECT_TRUE(shows_line("    When /I key is skipped user will be asked for them.")) << help;
    EXPECT_EQ(shows_line("LONG OPTIONS:"), std::string_view(help) == "--help") << help;
  }
}

TEST_F(StreamsRun, NameIsWhatTheContainerStores) {
  ASSERT_EQ(run({"e", "a.txt", "c.orv", "--credentials", "key.cfg", "--name", "Report 2026.txt"}),
            0);
  EXPECT_TRUE(shows_line("|FILE_DECODE: a.txt")) << "the input is still the file read";
  // Info reads the name back from the container itself, and without credentials.
  ASSERT_EQ(run({"i", "c.orv"}), 0);
  EXPECT_TRUE(shows_line("|FILE_DECODE: Report 2026.txt"));
}

// The in-memory screen, asked from a terminal, with standard output on that terminal.
class OutputOnTerminal : public SingleConsole {
 public:
  OutputOnTerminal(Console& console, KeySource& keys) : SingleConsole(console, keys, true) {}
  bool stdout_terminal() override { return true; }
};

// The same with standard input on the terminal.
class InputOnTerminal : public SingleConsole {
 public:
  InputOnTerminal(Console& console, KeySource& keys) : SingleConsole(console, keys, true) {}
  bool stdin_terminal() override { return true; }
};

// What is typed on a terminal in its usual mode is echoed: the password would show.
TEST_F(StreamsRun, ParameterFilesAreNotReadFromATerminal) {
  // One case for each option. The refusal must come before the first prompt and use up no key.
  for (const auto& [args, message] :
       {std::pair{std::vector<std::string>{"t", "--credentials", "-", "--", "c.orv"},
                  "Orvantis aborted. File credentials `-` ERROR: it is a terminal; redirect "
                  "standard input from a file or a pipe"},
        std::pair{std::vector<std::string>{"d", "--input-data", "-"},
                  "Orvantis aborted. File param `-` ERROR: it is a terminal; redirect "
                  "standard input from a file or a pipe"}}) {
    screen = MemoryScreen();
    ScriptedKeys none;
    InputOnTerminal routes(screen, none);
    DriverEnv env{(dir_ / "bin" / "orv").string(), clock, random};
    EXPECT_EQ(run_driver(args, routes, env), 64) << message;
    expect_alone(message);
    EXPECT_EQ(none.reads(), 0);
  }
}

// The keys read the same terminal in raw mode, where no end of input can be typed.
TEST_F(StreamsRun, NoInputIsReadFromATerminal) {
  const std::string message =
      "File: `-` is a terminal: redirect standard input from a file or a pipe";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"e", "--credentials", "key.cfg", "--", "-", "c.orv"},
        std::vector<std::string>{"d", "--credentials", "key.cfg", "--", "-", "back.txt"},
        std::vector<std::string>{"i", "-"}}) {
    screen = MemoryScreen();
    ScriptedKeys none;
    InputOnTerminal routes(screen, none);
    DriverEnv env{(dir_ / "bin" / "orv").string(), clock, random};
    // A terminal as the input file ends with status 1, where one as a parameter file gives 64.
    EXPECT_EQ(run_driver(args, routes, env), 1) << args[0];
    expect_alone(message);
  }
  EXPECT_FALSE(fs::exists("c.orv"));
  EXPECT_FALSE(fs::exists("back.txt"));
}

TEST_F(StreamsRun, ContainerIsNotWrittenToATerminal) {
  ScriptedKeys none;
  OutputOnTerminal routes(screen, none);
  DriverEnv env{(dir_ / "bin" / "orv").string(), clock, random};
  EXPECT_EQ(run_driver({"e", "--credentials", "key.cfg", "--", "a.txt", "-"}, routes, env), 2);
  expect_alone("File: `-` access error!", "it is a terminal: redirect it, or give --force");

  // --force writes it all the same; standard output is a file here.
  screen = MemoryScreen();
  int forced = 0;
  {
    // Standard output goes to forced.orv for this block alone. The routes still call it a
    // terminal, so it is --force that lets the container through.
    const testing::RedirectedStream stream(STDOUT_FILENO, "forced.orv",
                                           O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_TRUE(stream.ok());
    forced =
        run_driver({"e", "--credentials", "key.cfg", "--force", "--", "a.txt", "-"}, routes, env);
  }
  EXPECT_EQ(forced, 0);
  const int code_row = find_row("   VLSI: ");
  ASSERT_NE(code_row, 0);
  // The label before the code is 9 characters long, so substr(9) leaves the code alone, and
  // dec.cfg can then serve to decode the container.
  write_key("dec.cfg",
            std::string(key_lines) + "VLSI=s:" + screen.row_text(code_row).substr(9) + "\r\n");
  ASSERT_EQ(run({"i", "forced.orv"}), 0);
  EXPECT_TRUE(shows_line("|FILE_DECODE: a.txt")) << "a container went out";

  // Nor is a decoded file, whose bytes are as much the terminal's controls.
  screen = MemoryScreen();
  EXPECT_EQ(run_driver({"d", "--credentials", "dec.cfg", "--", "forced.orv", "-"}, routes, env), 2);
  expect_alone("File: `-` access error!", "it is a terminal: redirect it, or give --force");
  screen = MemoryScreen();
  {
    const testing::RedirectedStream stream(STDOUT_FILENO, "forced.txt",
                                           O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_TRUE(stream.ok());
    forced = run_driver({"d", "--credentials", "dec.cfg", "--force", "--", "forced.orv", "-"},
                        routes, env);
  }
  EXPECT_EQ(forced, 0);
  EXPECT_EQ(read_file("forced.txt"), plain);
}

TEST_F(StreamsRun, NameThatLeavesNoFileNameEndsTheRun) {
  // Only the last component is stored; with none left, a decode could not name its output.
  for (const char* name : {"sub/", ".", "..", "sub/..", "sub\\."}) {
    // The name with a backslash is refused as well because a backslash separates components like a
    // slash: what is left is `.`.
    screen = MemoryScreen();
    EXPECT_EQ(run({"e", "a.txt", "c.orv", "--credentials", "key.cfg", "--name", name}), 64) << name;
    expect_alone("orv: option '--name' needs a file name, not '" + std::string(name) +
                 "' (see orv --help)");
    EXPECT_FALSE(fs::exists("c.orv")) << name;
  }
}

}  // namespace
}  // namespace orv
