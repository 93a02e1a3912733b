/*
 * Runs decode on good, damaged and mismatched containers and checks three things together: the
 * status returned, how far the log got, and what is left in the directory. The fixture encodes one
 * file of four packs and keeps its code and bytes; tests patch a copy of those bytes at known
 * offsets, write it back and decode over an existing target. The last log line tells at which
 * stage a run stopped, and the directory listing shows that no temporary file stayed behind. Some
 * tests also put the same container through test, info, salvage or standard output.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "format/binfield.h"
#include "format/heads.h"
#include "ops/ops_testing.h"

namespace orv {
namespace {

using testing::empty_container;
using testing::Harness;
using testing::OpsTest;
using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;

// Runs the rest of a test in `dir`, going back afterwards.
class InDirectory {
 public:
  // The old directory is saved by the initializer, before the body changes it. The working
  // directory belongs to the whole process, so the destructor has to restore it even when an
  // assertion leaves the test early.
  explicit InDirectory(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~InDirectory() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// Gives each test c.orv, made from the 49162 bytes of plain.bin (three full packs and one of 10
// bytes), and a target.bin whose old content shows whether a decode replaced it.
class DecodeStatus : public OpsTest {
 protected:
  void SetUp() override {
    OpsTest::SetUp();
    plain_ = testing::random_bytes(3 * 16384 + 10, 5);
    write_file(path("plain.bin"), plain_);
    Harness h;
    ASSERT_EQ(encode(h, path("plain.bin"), path("c.orv")).retf, 0);
    code_ = last_vlsi_;
    container_ = read_file(path("c.orv"));
    write_file(path("target.bin"), "existing file");
  }

  testing::Outcome run(Harness& h, const std::string& out_name, std::string login = "user",
                       std::string password = "secret") {
    // An empty name must stay empty, since it asks decode to use the stored name; path("") would
    // turn it into a path. decode() can write the name it chose back into `out_`.
    out_ = out_name.empty() ? std::string() : path(out_name);
    return decode(h, path("c.orv"), out_, code_, login, password);
  }

  // Fits only tests that add no files of their own: the listing must be exactly the three files of
  // SetUp(), which also catches a temporary file left behind.
  void expect_target_untouched() {
    EXPECT_EQ(read_file(path("target.bin")), "existing file");
    EXPECT_EQ(listing(), (std::vector<std::string>{"c.orv", "plain.bin", "target.bin"}));
  }

  std::string plain_;
  std::string code_;
  std::string container_;
  std::string out_;
};

TEST_F(DecodeStatus, MissingOrEmptyContainerIsFlagOne) {
  write_file(path("empty.orv"), "");
  for (const char* in : {"missing.orv", "empty.orv"}) {
    Harness h;
    std::string out = path("target.bin");
    EXPECT_EQ(decode(h, path(in), out, code_).retf, retf::input_missing);
    // An empty log means the run was refused before even its start lines.
    EXPECT_TRUE(h.log.lines.empty());
  }
  EXPECT_EQ(read_file(path("target.bin")), "existing file");
}

TEST_F(DecodeStatus, SameTextForBothPathsIsFlagTwoBeforeAnythingIsLogged) {
  Harness h;
  std::string out = path("c.orv");
  EXPECT_EQ(decode(h, path("c.orv"), out, code_).retf, retf::output_unusable);
  EXPECT_TRUE(h.log.lines.empty());
  EXPECT_TRUE(read_file(path("c.orv")) == container_);
}

TEST_F(DecodeStatus, UnusableOutputIsFlagTwoAfterTheFileHead) {
  fs::create_directory(path("dir"));
  // A directory, the container itself under another spelling, and a file in a directory that does
  // not exist. The second differs as text from the input path, so the early comparison lets it
  // pass and it is caught only here.
  for (const char* out : {"dir", "./c.orv", "none/x"}) {
    Harness h;
    EXPECT_EQ(run(h, out).retf, retf::output_unusable) << out;
    // 49162 is 3 * 16384 + 10, the plain size from the file head; nothing of the main head has
    // been logged yet.
    EXPECT_EQ(h.log.lines.back(), " --> FILE_OUT_SIZE: 49162") << out;
  }
  EXPECT_TRUE(read_file(path("c.orv")) == container_);
  EXPECT_EQ(listing(), (std::vector<std::string>{"c.orv", "dir", "plain.bin", "target.bin"}));
}

TEST_F(DecodeStatus, StoredNameThatIsTheContainerItselfIsFlagTwo) {
  // Swaps the two files through a spare name. The container was made from plain.bin and stores
  // that name, so with an empty output name decode would write over its own input.
  fs::rename(path("c.orv"), path("plain.bin.keep"));
  fs::rename(path("plain.bin"), path("plain.orig"));
  fs::rename(path("plain.bin.keep"), path("plain.bin"));  // the container now bears the stored name
  InDirectory here(dir_);
  Harness h;
  std::string out;
  EXPECT_EQ(decode(h, "plain.bin", out, code_).retf, retf::output_unusable);
  EXPECT_EQ(out, "plain.bin");
  EXPECT_TRUE(read_file(path("plain.bin")) == container_);
}

TEST_F(DecodeStatus, WrongLoginIsFlagFourBeforeTheContainerIsRead) {
  Harness h;
  EXPECT_EQ(run(h, "target.bin", "someone").retf, retf::auth_failed);
  // The four start lines are all that was logged; no head line follows them, and nothing was drawn
  // on the screen.
  EXPECT_EQ(h.log.lines.size(), 4u);
  EXPECT_TRUE(h.screen.transcript().empty());
  expect_target_untouched();
}

TEST_F(DecodeStatus, WrongPasswordWithTheSameChecksumFailsAtTheFirstPack) {
  Harness h;
  const auto o = run(h, "target.bin", "user", "sercet");  // two letters swapped
  EXPECT_EQ(o.retf, retf::auth_failed);
  // The heads were read and accepted, so the swapped letters got past the password check; it is
  // the CRC of the first pack that exposes the wrong password.
  EXPECT_EQ(h.log.lines.back(), " --> COUNT:     4");
  expect_target_untouched();
}

TEST_F(DecodeStatus, DamagedLaterPackIsFlagFourAndNothingIsWritten) {
  std::string damaged = container_;
  // plain.bin has 9 characters, so the first pack head is at 94 + 18 = 112. The second follows the
  // first one's 4-byte head and data, and the changed bit is 100 bytes into the second pack's
  // data.
  const std::size_t first = 94 + 2 * 9;
  const std::size_t second = first + 4 + le_value(std::string_view(damaged).substr(first, 2), 2);
  damaged[second + 4 + 100] ^= 0x40;
  write_file(path("c.orv"), damaged);
  Harness h;
  EXPECT_EQ(run(h, "target.bin").retf, retf::auth_failed);
  // A pack logs four lines, so the fourth from the end opens the group of the last pack that
  // passed: pack 1, and nothing of pack 2.
  EXPECT_EQ(h.log.lines[h.log.lines.size() - 4], "Load Pack 1: Ok");
  EXPECT_EQ(read_file(path("target.bin")), "existing file");
  EXPECT_EQ(listing(), (std::vector<std::string>{"c.orv", "plain.bin", "target.bin"}));
}

TEST_F(DecodeStatus, OtherVersionIsFlagEight) {
  std::string other = container_;
  // Only the version byte changes, and the log ends at the opening line, so the version is judged
  // before any head is reported.
  other[79] = 4;  // 4.00
  write_file(path("c.orv"), other);
  Harness h;
  EXPECT_EQ(run(h, "target.bin").retf, retf::bad_version);
  EXPECT_EQ(h.log.lines.back(), "----------------------------- Load file");
  expect_target_untouched();
}

TEST_F(DecodeStatus, DamagedStoredNameIsFlagSixteenBeforeAnyPack) {
  std::string damaged = container_;
  // The coded name starts at 81 + 3 = 84 with two bytes per character, so this damages the second
  // byte of the first character.
  damaged[85] ^= 0x01;
  write_file(path("c.orv"), damaged);
  Harness h;
  EXPECT_EQ(run(h, "target.bin").retf, retf::damaged);
  EXPECT_EQ(h.log.lines.back(), "Load Mark_Head: Ok");
  expect_target_untouched();
}

TEST_F(DecodeStatus, AppendedContainerIsFlagSixteenWithTheCompleteOutputInPlace) {
  // The packs stay whole, but the file is now one byte longer than the size field in its add head
  // says. That is found after the last pack, when the output is already complete, so the output is
  // kept although the status is `damaged`.
  write_file(path("c.orv"), container_ + "x");
  Harness h;
  const auto o = run(h, "target.bin");
  EXPECT_EQ(o.retf, retf::damaged);
  EXPECT_EQ(o.ret, 0);
  EXPECT_EQ(o.record, "");
  EXPECT_TRUE(read_file(path("target.bin")) == plain_);
  EXPECT_TRUE(h.log.lines.back().starts_with(" --> CRC_PACK          :"));
  EXPECT_EQ(listing(), (std::vector<std::string>{"c.orv", "plain.bin", "target.bin"}));
}

TEST_F(DecodeStatus, InterruptionLeavesTheTargetAsItWas) {
  // The signal is pending before the run starts, and it is noticed at the poll that follows the
  // first pack. That pack still counts as taken, so its four log lines are written before the run
  // stops.
  raise_pending_signal(SIGINT);
  Harness h;
  EXPECT_EQ(run(h, "target.bin").retf, retf::interrupted);
  EXPECT_EQ(h.fault.signal, SIGINT);
  EXPECT_EQ(h.log.lines[h.log.lines.size() - 4], "Load Pack 1: Ok");
  expect_target_untouched();
}

// A log whose file became unwritable after its first line.
class BrokenLog : public LogSink {
 public:
  void add_line(std::string_view) override { ++lines; }
  // True until the first line is added, so the log looks usable at the start and fails during the
  // run.
  bool ok() const override { return lines < 1; }
  std::string error_text() const override {
    return "Log file `run.log` cannot be written: disk full";
  }
  int lines = 0;
};

TEST_F(DecodeStatus, LogThatCannotBeWrittenStopsTheRunWithNothingInPlace) {
  Harness h;
  // Calls orv::decode() and orv::encode() directly, as the log sink has to be replaced in the
  // environment they get.
  BrokenLog log;
  OpEnv env{log, h.events, h.random, h.clock};
  const Result<Decoded> decoded =
      orv::decode(env, DecodeRequest{path("c.orv"), path("target.bin"), {"user", "secret", code_}});
  // The variable does not get in the way of `retf::io_error` below: a name before `::` is looked
  // up among namespaces and types only.
  int retf = decoded ? 0 : decoded.fault().flag;
  EXPECT_EQ(retf, retf::io_error);
  EXPECT_EQ(decoded.fault().detail, "Log file `run.log` cannot be written: disk full");
  expect_target_untouched();
  const Result<Encoded> encoded =
      orv::encode(env, EncodeRequest{path("plain.bin"), path("new.orv"), {"user", "secret", ""}});
  retf = encoded ? 0 : encoded.fault().flag;
  EXPECT_EQ(retf, retf::io_error);
  // The listing also proves that the failed encode left no new.orv.
  expect_target_untouched();
}

TEST_F(DecodeStatus, MalformedCodeIsItsOwnStatusAfterTheStartLines) {
  // A code that cannot be parsed is told apart from a wrong login or password, which gives
  // `auth_failed`, though both stop after the same four start lines.
  code_ = "not a credentials code";
  Harness h;
  EXPECT_EQ(run(h, "target.bin").retf, retf::bad_vlsi);
  EXPECT_EQ(h.log.lines.size(), 4u);
  expect_target_untouched();
}

TEST_F(DecodeStatus, EmptyOutputNameUsesTheStoredBaseNameOnly) {
  fs::create_directory(path("work"));
  // The stored name climbs out of the directory. Only its last part may be used, so the file has
  // to appear in work and not in its parent.
  write_file(path("work/c.orv"), empty_container("../escape.txt"));
  InDirectory here(path("work"));
  Harness h;
  std::string out;
  std::string code = code_;
  EXPECT_EQ(decode(h, "c.orv", out, code).retf, 0);
  EXPECT_EQ(out, "escape.txt");
  EXPECT_TRUE(fs::exists(path("work/escape.txt")));
  EXPECT_FALSE(fs::exists(path("escape.txt")));
}

TEST_F(DecodeStatus, StoredNamesWithoutAFileNameAreFlagSixteen) {
  // Each of these leaves no usable last part: "dir/" ends in an empty one, and the backslash
  // counts as a separator too, which reduces the last name to "..".
  for (const char* name : {"", ".", "..", "dir/", "a\\.."}) {
    fs::create_directory(path("work"));
    write_file(path("work/c.orv"), empty_container(name));
    {
      InDirectory here(path("work"));
      Harness h;
      std::string out;
      EXPECT_EQ(decode(h, "c.orv", out, code_).retf, retf::damaged) << name;
      EXPECT_EQ(out, "") << name;
    }
    EXPECT_EQ(listing(), (std::vector<std::string>{"c.orv", "plain.bin", "target.bin", "work"}));
    // Two entries removed are the directory and c.orv, so decode created nothing in it. The inner
    // block has ended by now, so the directory being removed is no longer the current one.
    EXPECT_EQ(fs::remove_all(path("work")), 2u) << name;
  }
}

// A stored name can neither drive a terminal nor be taken for standard output when a
// report gives it back, and one too long for a directory entry is cut to fit.
TEST_F(DecodeStatus, StoredNamesAreWrittenUnderNamesThatAreOnlyNames) {
  const std::string cyrillic_255 = std::string(251, '\xa4') + ".txt";  // "д" x 251, 506 in UTF-8
  std::string cut;
  // Each "д" takes 2 bytes in UTF-8, so 125 of them and ".txt" make 254 bytes; one more would make
  // 256, over the limit of 255. Without an extension 127 fit, again 254 bytes.
  for (int i = 0; i < 125; ++i) cut += "д";
  struct Case {
    std::string stored;
    std::string written;
    bool shortened;
  };
  // "-" gets a directory part so that it cannot mean standard output, and each control byte
  // becomes one underscore. The last name is 200 + 1 + 54 = 255 bytes, exactly the limit, and
  // stays whole.
  const Case cases[] = {
      {"-", "./-", false},
      {"\x1b]0;owned\x07red\x1b[31m.txt", "_]0;owned_red_[31m.txt", false},
      {"two\nlines\r\x7f", "two_lines__", false},
      {cyrillic_255, cut + ".txt", true},
      {std::string(255, '\xa4'), cut + "дд", true},  // no extension to keep
      {std::string(200, 'x') + "." + std::string(54, 'e'),
       std::string(200, 'x') + "." + std::string(54, 'e'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    fs::create_directory(path("work"));
    write_file(path("work/c.orv"), empty_container(c.stored));
    {
      InDirectory here(path("work"));
      Harness h;
      std::string out;
      const testing::Outcome o = decode(h, "c.orv", out, code_);
      EXPECT_EQ(o.retf, retf::ok);
      EXPECT_EQ(out, c.written);
      EXPECT_TRUE(fs::is_regular_file(c.written));
      EXPECT_LE(fs::path(c.written).filename().string().size(), 255u);
      EXPECT_EQ(o.name_shortened, c.shortened);
      // test and info write no file, yet they must report the same name that decode would write.
      Harness ht, hi;
      EXPECT_EQ(test(ht, "c.orv", code_).facts.plain, c.written);
      EXPECT_EQ(info(hi, "c.orv").facts.plain, c.written);
    }
    fs::remove_all(path("work"));
  }
}

// The file head's plain size is held to what the packs give: a head that states fewer
// or more bytes is damage, and nothing is put in place; standard output, which has had
// the bytes, still ends with the status.
TEST_F(DecodeStatus, PlainSizeThePacksDoNotGiveIsFlagSixteen) {
  write_file(path("five.txt"), "hello");
  Harness he;
  ASSERT_EQ(encode(he, path("five.txt"), path("five.orv")).retf, 0);
  const std::string five = read_file(path("five.orv"));
  const std::size_t at = testing::container_layout(five).plain_size;
  // The packs hold 5 bytes, so one value is too small and the other too large. Only the size field
  // is patched; the pack itself still passes its CRC.
  for (const std::uint32_t stated : {3u, 7u}) {
    SCOPED_TRACE(stated);
    std::string bytes = five;
    bytes.replace(at, 4, le_field(stated, 4));
    write_file(path("t.orv"), bytes);
    Harness hd, ht, hs, hv;
    std::string out = path("target.bin");
    EXPECT_EQ(decode(hd, path("t.orv"), out, last_vlsi_).retf, retf::damaged);
    EXPECT_EQ(read_file(path("target.bin")), "existing file");
    EXPECT_EQ(test(ht, path("t.orv"), last_vlsi_).retf, retf::damaged);
    {
      // The inner block ends the redirection before the file is read and before later output of
      // the test.
      testing::RedirectedStream to(STDOUT_FILENO, path("stdout"), O_WRONLY | O_CREAT | O_TRUNC);
      hs.stdout_output = true;
      std::string name = "-";
      EXPECT_EQ(decode(hs, path("t.orv"), name, last_vlsi_).retf, retf::damaged);
    }
    // All 5 bytes are there even when the head states 3: they went out as the pack passed, before
    // the totals were compared.
    EXPECT_EQ(read_file(path("stdout")), "hello");
    fs::remove(path("stdout"));
    // Salvage keeps what the packs give and says the head disagrees.
    SalvageReport report;
    std::string salvaged = path("salvaged.txt");
    EXPECT_EQ(salvage(hv, path("t.orv"), salvaged, last_vlsi_, report).retf, retf::ok);
    // The call itself succeeds; what is wrong with the container is told by the report alone.
    EXPECT_EQ(report.status, retf::damaged);
    EXPECT_EQ(read_file(path("salvaged.txt")), "hello");
    const std::string said =
        "The file head states " + std::to_string(stated) + " plain bytes; the packs hold 5";
    bool shown = false;
    // The message may stand on any row, so all 25 are searched.
    for (int row = 1; row <= 25; ++row) shown = shown || hv.screen.row_text(row) == said;
    EXPECT_TRUE(shown) << said;
    fs::remove(path("salvaged.txt"));
    EXPECT_EQ(listing(), (std::vector<std::string>{"c.orv", "five.orv", "five.txt", "plain.bin",
                                                   "t.orv", "target.bin"}));
  }
}

// Only the last pack may be shorter than a full one: the short last pack moved in front
// of a full one keeps the totals but not the order, which is damage as a plain size the
// packs do not give; salvage loses both packs, as packs in the wrong place.
TEST_F(DecodeStatus, ShortPackBeforeTheLastIsFlagSixteen) {
  const testing::Layout l = testing::container_layout(container_);
  ASSERT_EQ(l.packs.size(), 4u);
  // Keeps packs 1 and 2, then puts the 10-byte pack 4 before the full pack 3. Length, pack count,
  // pool size and plain size all stay right, so only the order can give the damage away.
  std::string bytes =
      container_.substr(0, l.packs[2]) + container_.substr(l.packs[3], l.addhead - l.packs[3]) +
      container_.substr(l.packs[2], l.packs[3] - l.packs[2]) + container_.substr(l.addhead);
  ASSERT_EQ(bytes.size(), container_.size());
  write_file(path("t.orv"), bytes);
  Harness hd, ht, hs, hv;
  std::string out = path("target.bin");
  EXPECT_EQ(decode(hd, path("t.orv"), out, code_).retf, retf::damaged);
  EXPECT_TRUE(read_file(path("target.bin")) == "existing file");
  EXPECT_EQ(test(ht, path("t.orv"), code_).retf, retf::damaged);
  {
    testing::RedirectedStream to(STDOUT_FILENO, path("stdout"), O_WRONLY | O_CREAT | O_TRUNC);
    hs.stdout_output = true;
    std::string name = "-";
    EXPECT_EQ(decode(hs, path("t.orv"), name, code_).retf, retf::damaged);
  }
  fs::remove(path("stdout"));
  SalvageReport report;
  std::string salvaged = path("salvaged.bin");
  EXPECT_EQ(salvage(hv, path("t.orv"), salvaged, code_, report).retf, retf::ok);
  EXPECT_NE(report.status, retf::ok);
  EXPECT_EQ(report.salvaged, 2);
  // The two packs in the wrong place are filled with zeros, 16384 + 10 of them, so the salvaged
  // file keeps its full length.
  EXPECT_TRUE(read_file(salvaged) == plain_.substr(0, 2 * 16384) + std::string(16384 + 10, '\0'));
  fs::remove(salvaged);
  EXPECT_EQ(listing(), (std::vector<std::string>{"c.orv", "plain.bin", "t.orv", "target.bin"}));
}

TEST_F(DecodeStatus, ZeroPackContainerDecodesToAnEmptyFile) {
  write_file(path("c.orv"), empty_container("nothing.txt"));
  Harness h;
  const auto o = run(h, "target.bin");
  EXPECT_EQ(o.retf, 0);
  EXPECT_EQ(read_file(path("target.bin")), "");
  EXPECT_EQ(h.bar.dots(), 0);  // no bar drawn
}

TEST_F(DecodeStatus, WrongPoolSizeIsIgnored) {
  std::string other = container_;
  // The main head starts at 88 + 2 * 9 = 106 with the pool size; the pack count behind it is left
  // alone.
  other.replace(88 + 18, 4, le_field(7, 4));
  write_file(path("c.orv"), other);
  Harness h;
  EXPECT_EQ(run(h, "target.bin").retf, 0);
  EXPECT_TRUE(read_file(path("target.bin")) == plain_);
}

TEST_F(DecodeStatus, DamagedContainersEndWithAStatusAndLeaveNothing) {
  const std::size_t first = 94 + 2 * 9;
  std::string long_pack = container_;
  long_pack.replace(first, 2, le_field(28000, 2));  // runs past later packs and the end
  std::string many_packs = container_;
  // The count is the last field of the main head, just before the first pack head. After the four
  // real packs, decode takes a fifth head from the bytes of the add head and runs out of data.
  many_packs.replace(first - 2, 2, le_field(60000, 2));
  std::string few_bytes = container_.substr(0, 3);
  struct Case {
    const char* what;
    std::string bytes;
    int flag;
    bool complete;  // every pack passed: the output is put in place
  };
  // The complete case has to come last: target.bin is not written afresh between cases, and the
  // earlier ones expect its old content. Packs are judged in order, so the wrong length ends in a
  // failed CRC of pack 1, whatever follows it. The cut of 8 bytes falls inside the 17-byte add
  // head, behind the last pack.
  std::vector<Case> cases = {
      {"few bytes", few_bytes, retf::bad_version, false},
      {"cut in the file head", container_.substr(0, 90), retf::damaged, false},
      {"cut in the main head", container_.substr(0, 110), retf::damaged, false},
      {"cut in a pack", container_.substr(0, container_.size() / 2), retf::damaged, false},
      {"pack length past the end", long_pack, retf::auth_failed, false},
      {"count past the packs", many_packs, retf::damaged, false},
      {"cut in the add head", container_.substr(0, container_.size() - 8), retf::damaged, true},
  };
  for (const auto& c : cases) {
    write_file(path("c.orv"), c.bytes);
    Harness h;
    EXPECT_EQ(run(h, "target.bin").retf, c.flag) << c.what;
    EXPECT_TRUE(read_file(path("target.bin")) == (c.complete ? plain_ : "existing file")) << c.what;
    EXPECT_EQ(listing(), (std::vector<std::string>{"c.orv", "plain.bin", "target.bin"})) << c.what;
  }
}

TEST_F(DecodeStatus, RunCodeCutOffByTheEndOfItsPackFailsTheCrc) {
  write_file(path("plain.bin"), "aaaaaaaa");  // one run token: FE 08 61
  Harness e;
  ASSERT_EQ(encode(e, path("plain.bin"), path("c.orv")).retf, 0);
  std::string c = read_file(path("c.orv"));
  const std::size_t first = 94 + 2 * 9;
  ASSERT_EQ(le_value(std::string_view(c).substr(first, 2), 2), 3u);
  // The length goes from 3 to 2 to match the byte removed below, so the pack head stays in step
  // with the data and the run code simply ends too early.
  c.replace(first, 2, le_field(2, 2));
  c.erase(first + 4 + 2, 1);  // the run's byte is gone
  // The add head is 12 + 5 = 17 bytes and opens with the file length. Correcting it leaves the CRC
  // as the check that fails; the pool size can stay wrong, as decode ignores it.
  c.replace(c.size() - 17, 4, le_field(static_cast<std::int64_t>(c.size()), 4));
  write_file(path("c.orv"), c);
  Harness h;
  // This container was made by a new encode, so it needs the code of that run, not the fixture's
  // `code_`.
  EXPECT_EQ(decode(h, path("c.orv"), out_ = path("target.bin"), last_vlsi_).retf,
            retf::auth_failed);
  EXPECT_EQ(read_file(path("target.bin")), "existing file");
}

}  // namespace
}  // namespace orv
