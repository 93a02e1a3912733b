// The files of a run kept apart, and an existing output replaced only on purpose: whole
// runs in which each of these would have destroyed a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "cli/driver_testing.h"

namespace orv {
namespace {

using testing::cfg_value;
using testing::DriverTest;
using testing::read_file;
using testing::WatchingKeys;
using testing::write_file;
namespace fs = testing::fs;

// Ends in CR LF, and the tests compare whole files byte for byte, so a decode has to give these
// line ends back unchanged.
constexpr const char* notes = "the user's notes\r\n";
// For encode, FILE_DECODE names the plain input and FILE_ENCODE the container it writes. Login and
// password are in mixed case here while the decodes below give them in lower case, so the tests
// also rely on case not mattering.
constexpr const char* enc_cfg =
    "LOGIN=s:Alice\r\nPASSWORD=s:Secret1\r\nFILE_DECODE=s:notes.txt\r\nFILE_ENCODE=s:n.orv\r\n";

// Each test starts with a plain file, a container made from it, the code that opens the container,
// and two links to the plain file. A fatal failure in SetUp keeps the test body from running, so
// the bodies may take all of these for granted.
class GuardTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    write_file("notes.txt", notes);
    write_file("enc.cfg", enc_cfg);
    // The report n.cfg is where the code of the new container can be read back; without it no
    // later decode could be answered.
    ASSERT_EQ(run({"e", "/i", "enc.cfg", "/r", "n.cfg"}), 0);
    code_ = cfg_value(read_file("n.cfg"), "VLSI");
    ASSERT_EQ(code_.size(), 32u);
    // Leaves out FILE_DECODE, so a decode with this file has no output name from its input data.
    write_file("dec.cfg", "VLSI=s:" + code_ + "\r\nLOGIN=s:alice\r\nPASSWORD=s:secret1\r\n" +
                              "FILE_ENCODE=s:n.orv\r\n");
    // The links give notes.txt two more names: hard.txt is the same inode, soft.txt a path that
    // leads to it. Comparing names as text would catch neither.
    ASSERT_EQ(::link("notes.txt", "hard.txt"), 0);
    ASSERT_EQ(::symlink("notes.txt", "soft.txt"), 0);
  }

  // Every regular file of the working directory and its bytes.
  static std::map<std::string, std::string> files() {
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::directory_iterator(".")) {
      // The test for a regular file follows symbolic links, so soft.txt is listed too, with the
      // bytes of notes.txt. As names are keys, a new empty file also makes two snapshots differ.
      if (entry.is_regular_file()) all[entry.path().filename().string()] = read_file(entry.path());
    }
    return all;
  }

  // The answers of a decode; `output_asked` when the command line names no output, so
  // that an empty answer leaves the stored name.
  ScriptedKeys decode_keys(bool output_asked = false) const {
    ScriptedKeys keys;
    if (output_asked) keys.enter();
    // The order is that of the questions: code, login, password, each ended by Enter. An answer to
    // a later question, such as whether to replace a file, is appended by the caller.
    keys.text(code_).enter().text("alice").enter().text("secret1").enter();
    return keys;
  }

  std::string code_;
};

// One command line and the single message and status it must end with.
struct SameFileCase {
  const char* name;
  std::vector<std::string> args;
  std::string message;
  int status;
  bool output_asked = false;  // a decode that asks for its output name first
};

TEST_F(GuardTest, TwoRolesOnOneFileEndTheRunBeforeAnyFileChanges) {
  // Names itself as the decode output, so the clash is visible only once the input data has been
  // read.
  write_file("same.cfg", "VLSI=s:" + code_ + "\r\nLOGIN=s:alice\r\nPASSWORD=s:secret1\r\n" +
                             "FILE_ENCODE=s:n.orv\r\nFILE_DECODE=s:same.cfg\r\n");
  write_file("key.cfg", "VLSI=s:" + code_ + "\r\nLOGIN=s:alice\r\nPASSWORD=s:secret1\r\n");
  ::chmod("key.cfg", 0600);
  // The message spells the file as the first role named has it: with notes.txt as input and
  // hard.txt as report it says `notes.txt`. A clash with the output gives 2, any other 64. r.txt
  // and ./r.txt do not exist yet, so only their resolved paths can show that they are one file.
  // The cases with --force show that it does not lift the check.
  const SameFileCase cases[] = {
      {"log is the credentials file",
       {"d", "n.orv", "out.txt", "--credentials", "key.cfg", "/s", "key.cfg"},
       "File: `key.cfg` is both the log file and the credentials file!",
       64},
      {"report is the credentials file",
       {"e", "notes.txt", "x.orv", "--credentials", "key.cfg", "/r", "key.cfg"},
       "File: `key.cfg` is both the report file and the credentials file!",
       64},
      {"decode output is the credentials file",
       {"d", "n.orv", "key.cfg", "--credentials", "key.cfg", "--force"},
       "File: `key.cfg` is both the output file and the credentials file!",
       2},
      {"log is the input",
       {"e", "notes.txt", "x.orv", "/s", "notes.txt"},
       "File: `notes.txt` is both the input file and the log file!",
       64},
      {"report is the new output",
       {"e", "notes.txt", "x.orv", "/r", "x.orv"},
       "File: `x.orv` is both the output file and the report file!",
       2},
      {"report is the existing output",
       {"e", "notes.txt", "n.orv", "/r", "n.orv", "--force"},
       "File: `n.orv` is both the output file and the report file!",
       2},
      {"log through a symbolic link to the input",
       {"e", "notes.txt", "x.orv", "/s", "soft.txt"},
       "File: `notes.txt` is both the input file and the log file!",
       64},
      {"report through a hard link to the input",
       {"e", "notes.txt", "x.orv", "/r", "hard.txt"},
       "File: `notes.txt` is both the input file and the report file!",
       64},
      {"output spelled otherwise than the input",
       {"e", "notes.txt", "./hard.txt", "--force"},
       "File: `notes.txt` is both the input file and the output file!",
       2},
      {"input data names the decode output",
       {"d", "/i", "same.cfg", "--force"},
       "File: `same.cfg` is both the output file and the input-data file!",
       2},
      {"log is the input data",
       {"d", "/i", "dec.cfg", "/s", "dec.cfg"},
       "File: `dec.cfg` is both the log file and the input-data file!",
       64},
      {"log and report are one new file",
       {"i", "n.orv", "/s", "r.txt", "--report=./r.txt"},
       "File: `r.txt` is both the log file and the report file!",
       64},
      {"decode output from the stored name is the log",
       {"d", "n.orv", "/s", "notes.txt", "--force"},
       "File: `notes.txt` is both the output file and the log file!",
       2,
       true},
  };
  // The cases share one directory, so each relies on the one before having changed nothing.
  for (const SameFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = files();
    EXPECT_EQ(run(c.args, decode_keys(c.output_asked)), c.status);
    expect_alone(c.message);
    EXPECT_EQ(files(), before);  // nothing written, emptied or created, not even a log
  }
}

// Standard input or output redirected from or to a file the run also names.
TEST_F(GuardTest, AStandardStreamOnAFileOfTheRunEndsTheRun) {
  // Must exist beforehand, as the redirection below opens it without O_CREAT.
  write_file("stream.bin", "");
  write_file("key.cfg", "VLSI=s:" + code_ + "\r\nLOGIN=s:alice\r\nPASSWORD=s:secret1\r\n");
  ::chmod("key.cfg", 0600);
  // `fd` is the standard stream to redirect; the "-" after "--" in `args` makes that stream the
  // run's input or output. Credentials come from key.cfg, so no answers are typed.
  const struct {
    const char* name;
    int fd;
    std::vector<std::string> args;
    std::string message;
    int status;
  } cases[] = {
      {"the log is standard output",
       STDOUT_FILENO,
       {"e", "--log", "stream.bin", "--credentials", "key.cfg", "--", "notes.txt", "-"},
       "File: `stream.bin` is both the output file and the log file!",
       2},
      {"the report is standard output",
       STDOUT_FILENO,
       {"d", "--report", "stream.bin", "--credentials", "key.cfg", "--", "n.orv", "-"},
       "File: `stream.bin` is both the output file and the report file!",
       2},
      {"the log is standard input",
       STDIN_FILENO,
       {"e", "--log", "notes.txt", "--credentials", "key.cfg", "--", "-", "x.orv"},
       "File: `notes.txt` is both the input file and the log file!",
       64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = files();
    // Declared outside the block so that the redirection can end before the checks; a failure
    // gtest prints then does not go to stream.bin.
    int status = 0;
    {
      const bool in = c.fd == STDIN_FILENO;
      const testing::RedirectedStream stream(c.fd, in ? "notes.txt" : "stream.bin",
                                             in ? O_RDONLY : O_WRONLY);
      ASSERT_TRUE(stream.ok());
      status = run(c.args);
    }
    EXPECT_EQ(status, c.status);
    expect_alone(c.message);
    EXPECT_EQ(files(), before);
  }
}

// A container on standard input tells its output name only as it is read: that name is
// kept apart from the run's files then, --force or not.
TEST_F(GuardTest, AStoredNameReadFromStandardInputIsKeptApartFromTheRunsFiles) {
  const std::string key = "VLSI=s:" + code_ + "\r\nLOGIN=s:alice\r\nPASSWORD=s:secret1\r\n";
  write_file("key.cfg", key);
  ::chmod("key.cfg", 0600);
  // Stores the bytes of notes.txt under the name key.cfg, so that a decode without an output name
  // aims at its own credentials file.
  ASSERT_EQ(run({"e", "notes.txt", "k.orv", "--credentials", "key.cfg", "--name", "key.cfg"}), 0);
  const auto before = files();
  int status = 0;
  {
    const testing::RedirectedStream stream(STDIN_FILENO, "k.orv", O_RDONLY);
    ASSERT_TRUE(stream.ok());
    // Only "-" follows "--", so the output slot stays free and the name has to come from the
    // container.
    status = run({"d", "--credentials", "key.cfg", "--force", "--", "-"});
  }
  EXPECT_EQ(status, 2);
  expect_alone("File: `key.cfg` is both the output file and the credentials file!");
  EXPECT_EQ(files(), before);
}

TEST_F(GuardTest, AnExistingOutputIsKeptWithNoOneToAskAndReplacedWithForce) {
  write_file("b.txt", notes);
  // orv e *.txt over a.txt b.txt c.txt: the grammar makes b.txt the output.
  ScriptedKeys typed;
  typed.enter().text("alice").enter().text("secret1").enter().enter();
  // c.txt does not exist, so the third word passes refuse_file_lists. If it did, the run would end
  // there with the error for one file too many, and b.txt would never be examined.
  EXPECT_EQ(run({"e", "notes.txt", "b.txt", "c.txt"}, typed), 2);
  expect_alone("File: `b.txt` access error!", "not a container: encode replaces only containers");
  EXPECT_EQ(read_file("b.txt"), notes);

  // An older container (its heads are those of one, its packs cut short) is replaced on
  // purpose only.
  const std::string container = read_file("n.orv");
  // Dropping the last 10 bytes keeps the head by which the file is known as a container, and makes
  // it differ in size from a complete one.
  const std::string older = container.substr(0, container.size() - 10);
  write_file("n.orv", older);
  EXPECT_EQ(run({"e", "/i", "enc.cfg"}), 2);
  expect_alone("File: `n.orv` access error!", "exists; --force replaces it");
  EXPECT_EQ(read_file("n.orv"), older);
  EXPECT_EQ(run({"e", "/i", "enc.cfg", "--force"}), 0);
  // The size is enough to tell: had the old file been kept, it would be 10 bytes shorter.
  EXPECT_EQ(read_file("n.orv").size(), container.size());

  // Encode never replaces a file that is no container, --force or not: it is data.
  for (const char* kept : {"plain notes that happen to be named n.orv\r\n", ""}) {
    write_file("n.orv", kept);
    EXPECT_EQ(run({"e", "/i", "enc.cfg", "--force"}), 2);
    expect_alone("File: `n.orv` access error!", "not a container: encode replaces only containers");
    EXPECT_EQ(read_file("n.orv"), kept);
  }

  // A decode to the name the container stores, which exists: any file may be replaced.
  write_file("n.orv", container);
  write_file("notes.txt", "newer notes\r\n");
  // code_ belongs to the container from SetUp, which is why that one was written back first. The
  // blank first answer accepts the stored name notes.txt.
  EXPECT_EQ(run({"d", "n.orv"}, decode_keys(true)), 2);
  expect_alone("File: `notes.txt` access error!", "exists; --force replaces it");
  EXPECT_EQ(read_file("notes.txt"), "newer notes\r\n");
}

struct AnswerCase {
  const char* typed;
  bool replaces;
};

TEST_F(GuardTest, OnATerminalOnlyYOrYesReplacesAnExistingOutput) {
  terminal_to_ask = true;
  const std::string question = "File `notes.txt` exists. Replace it? (y/N)";
  // The whole word counts, in either case: "ye" and "yo" begin like a yes and still refuse, and
  // Enter alone takes the default, no.
  const AnswerCase cases[] = {{"y", true},   {"Y", true},  {"yes", true}, {"Yes", true},
                              {"YES", true}, {"n", false}, {"", false},   {"ye", false},
                              {"no", false}, {"yo", false}};
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.typed);
    // Written anew for each case, since a yes in the case before has replaced it.
    write_file("notes.txt", "newer notes\r\n");
    ScriptedKeys keys = decode_keys(true);
    // The answer comes after the password, because the question is put only once the decode has
    // its credentials.
    keys.text(c.typed).enter();
    WatchingKeys watched(screen, keys);
    const int status = run_with({"d", "n.orv"}, watched);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(watched.seen.empty());
    const MemoryScreen& asked = watched.seen.back();  // the screen as the answer was awaited
    bool shown = false;
    // Screen rows count from 1, so the last one is included.
    for (int r = 1; r <= Console::rows; ++r)
      shown = shown || asked.row_text(r).starts_with(question);
    EXPECT_TRUE(shown);
    EXPECT_EQ(status, c.replaces ? 0 : 2);
    EXPECT_EQ(read_file("notes.txt"), c.replaces ? notes : "newer notes\r\n");
    if (!c.replaces) expect_alone("File: `notes.txt` access error!", "you answered no");
  }
}

TEST_F(GuardTest, NoQuestionForANewOutputOrWithForce) {
  terminal_to_ask = true;
  EXPECT_EQ(run({"d", "n.orv", "fresh.txt"}, decode_keys()), 0);
  // No answers left over shows that the run asked for the credentials and took them all; the
  // script holds none for a further question.
  EXPECT_EQ(keys_used.remaining(), 0u);
  // The first run has created fresh.txt, so this time the output exists and only --force keeps the
  // question away.
  EXPECT_EQ(run({"d", "n.orv", "fresh.txt", "--force"}, decode_keys()), 0);
  EXPECT_EQ(keys_used.remaining(), 0u);
  // Rows start at 1, so 0 means that no row holds the text.
  EXPECT_EQ(find_row("Replace it?"), 0);
  EXPECT_EQ(read_file("fresh.txt"), notes);
}

TEST_F(GuardTest, ASignalDuringTheQuestionEndsTheRunWithItsStatus) {
  terminal_to_ask = true;
  ScriptedKeys keys = decode_keys(true);
  // Queued behind the credentials, so the signal arrives where the y or n would be read.
  keys.interrupt(SIGTERM);
  // The shell's convention for a run ended by a signal: SIGTERM is 15, which gives 143.
  EXPECT_EQ(run({"d", "n.orv"}, keys), 128 + SIGTERM);
  EXPECT_EQ(read_file("notes.txt"), notes);
}

}  // namespace
}  // namespace orv
