// Whole runs with --salvage: the ranges shown, the map file, the exit status, and the
// usage errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/driver_testing.h"
#include "format/heads.h"
#include "ops/op_rig.h"
#include "ops/ops_testing.h"
#include "ops/status.h"
#include "ui/progress_bar.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using testing::answers;
using ::testing::Contains;
using testing::DriverTest;
using ::testing::Not;
using testing::read_file;
using testing::write_file;

constexpr std::size_t packs = 3;
// Two full packs and a short one: with 16384 plain bytes a pack, 2 * 16384 + 700 = 33468 bytes, so
// the last pack covers 32768 to 33467.
constexpr std::size_t plain_size = 2 * pack_plain_size + 700;

// Each test starts from a sound three-pack container made by a real encode run. The container is
// also kept in memory with the offsets of its packs, so a test can write a damaged copy under
// another name and leave c.orv as it is.
class SalvageRun : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    plain_ = testing::random_bytes(plain_size, 3);
    write_file("plain.bin", plain_);
    // The empty first answer gives no code, so the run makes one; the report is where the code for
    // the later runs is read from.
    ASSERT_EQ(run({"e", "plain.bin", "c.orv", "--report", "c.cfg"},
                  answers({"", "alice", "secret1", ""})),
              0);
    code_ = testing::cfg_value(read_file("c.cfg"), "VLSI");
    ASSERT_EQ(code_.size(), 32u);
    container_ = read_file("c.orv");
    const testing::Layout layout = testing::container_layout(container_);
    pack_at_ = layout.packs;
    ASSERT_EQ(pack_at_.size(), packs);
    // The add head must end the file: this pins the layout that damaged() and the junk test build
    // on.
    ASSERT_EQ(layout.addhead + addhead_fixed_size, container_.size());
  }

  // The container with one byte of pack `number`'s data changed.
  std::string damaged(std::size_t number) const {
    std::string c = container_;
    // Packs count from 1 in the argument and from 0 in pack_at_. The XOR with a value other than 0
    // is sure to change the byte, and the offset past the pack head puts the damage in the data,
    // so the head and the file's length stay as they were.
    c[pack_at_[number - 1] + packhead_size + 50] ^= 0x21;
    return c;
  }

  ScriptedKeys credentials() const { return answers({code_, "alice", "secret1"}); }

  std::string plain_;
  std::string code_;
  std::string container_;
  std::vector<std::size_t> pack_at_;
};

TEST_F(SalvageRun, DecodeKeepsTheIntactPacksShowsTheRangesAndEndsWithTheFlag) {
  write_file("d.orv", damaged(2));
  EXPECT_EQ(run({"d", "d.orv", "out.bin", "--salvage", "--salvage-map", "out.map"}, credentials()),
            retf::auth_failed);
  std::string want = plain_;
  // Pack 2 holds plain bytes 16384 to 32767; they come back as zeros, so pack 3 keeps its place in
  // the output.
  std::fill_n(want.begin() + pack_plain_size, pack_plain_size, '\0');
  EXPECT_TRUE(read_file("out.bin") == want);
  EXPECT_EQ(read_file("out.map"), "0 16384 intact\n16384 16384 damaged\n32768 700 intact\n");
  EXPECT_THAT(lines(), Contains("pack 2: bytes 16384-32767 filled with zeros"));
  EXPECT_THAT(lines(), Contains("Salvaged 2 of 3 packs; 16384 bytes lost"));
  EXPECT_NE(find_row("|FILE_DECODE: out.bin"), 0);  // the result box as after a decode
}

TEST_F(SalvageRun, TestReportsTheRangesAndWritesOnlyTheMap) {
  write_file("d.orv", damaged(3));
  EXPECT_EQ(run({"t", "d.orv", "--salvage", "--salvage-map=t.map"}, credentials()),
            retf::auth_failed);
  EXPECT_THAT(lines(), Contains("pack 3: bytes 32768-33467 damaged"));
  EXPECT_THAT(lines(), Contains("Intact 2 of 3 packs; 700 bytes lost"));
  // Packs 1 and 2 are both intact and adjacent, so the map joins them into one range of 32768
  // bytes; the damaged range has the 700 bytes of the last pack.
  EXPECT_EQ(read_file("t.map"), "0 32768 intact\n32768 700 damaged\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // The whole directory is compared, so a stray output or temporary file would fail the test too.
  EXPECT_EQ(names,
            (std::vector<std::string>{"bin", "c.cfg", "c.orv", "d.orv", "plain.bin", "t.map"}));
  // Without --salvage, test stops at the damaged pack.
  EXPECT_EQ(run({"t", "d.orv"}, credentials()), retf::auth_failed);
  expect_alone("Authentication error: Login/Password!",
               "pack 3 of 3 is damaged; `orv d --salvage` recovers every intact pack");
}

TEST_F(SalvageRun, TheSecondPassDrawsOverTheFirstSoOneBarStays) {
  write_file("d.orv", damaged(2));
  // A bar is known by a full block in column 1, so a second bar left by the first pass would give
  // a second row.
  const auto bar_rows = [&] {
    std::vector<int> rows;
    for (int r = 1; r <= Console::rows; ++r) {
      if (screen.at(r, 1) == ProgressBar::full_block) rows.push_back(r);
    }
    return rows;
  };
  for (const char* command : {"d", "t"}) {
    SCOPED_TRACE(command);
    std::filesystem::remove("out.bin");
    EXPECT_EQ(run({command, "d.orv", "out.bin", "--salvage"}, credentials()), retf::auth_failed);
    const std::vector<int> bars = bar_rows();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(screen.row_text(bars[0] + 1), "Complete 100% / 3 pack of 3");
    const std::string title = screen.row_text(bars[0] - 1);
    // The bar sits between its title and its count, so checking the rows on both sides shows that
    // the second pass drew in place.
    EXPECT_EQ(title, *command == 'd' ? "Salvaging file `d.orv` to `out.bin`" : "Test file `d.orv`");
  }
}

TEST_F(SalvageRun, JunkAfterTheLastPackLosesNothingAndEndsWithSuccess) {
  // The junk goes after the add head, so all three packs stay whole and only the file's length is
  // off.
  write_file("j.orv", container_ + "junk after the add head");
  // Without --salvage the length is damage; with it every byte comes back.
  EXPECT_EQ(run({"t", "j.orv"}, credentials()), retf::damaged);
  for (const char* command : {"d", "t"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(run({command, "j.orv", "out.bin", "--salvage", "--force"}, credentials()), 0);
    // Decode opens this line with `Salvaged` and test with `Intact`, so only the common end is
    // matched.
    EXPECT_THAT(lines(), Contains(::testing::EndsWith("3 of 3 packs; 0 bytes lost")));
    EXPECT_THAT(lines(),
                Contains("The container's heads or length are damaged; every plain byte was "
                         "recovered"));
  }
  EXPECT_TRUE(read_file("out.bin") == plain_);
}

TEST_F(SalvageRun, SoundContainerEndsWithSuccess) {
  EXPECT_EQ(run({"d", "c.orv", "out.bin", "--salvage"}, credentials()), 0);
  EXPECT_TRUE(read_file("out.bin") == plain_);
  EXPECT_THAT(lines(), Contains("Salvaged 3 of 3 packs; 0 bytes lost"));
  EXPECT_THAT(lines(), Not(Contains(::testing::HasSubstr("filled with zeros"))));
}

TEST_F(SalvageRun, WrongPasswordIsRefusedAndNothingWritten) {
  write_file("d.orv", damaged(2));
  EXPECT_EQ(run({"d", "d.orv", "out.bin", "--salvage", "--salvage-map", "out.map"},
                answers({code_, "alice", "wrong password"})),
            retf::auth_failed);
  // The status is the one a damaged pack also gives, so the message and the two absent files are
  // what tell a refusal from a salvage.
  expect_alone("Authentication error: Login/Password!");
  EXPECT_FALSE(fs::exists("out.bin"));
  EXPECT_FALSE(fs::exists("out.map"));
}

TEST_F(SalvageRun, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"e", "plain.bin", "x.orv", "--salvage"},
       "orv: --salvage works with the commands d and t only (see orv --help)"},
      {{"i", "c.orv", "--salvage"},
       "orv: --salvage works with the commands d and t only (see orv --help)"},
      {{"d", "c.orv", "out.bin", "--salvage-map", "m.txt"},
       "orv: --salvage-map needs --salvage (see orv --help)"},
      {{"d", "c.orv", "out.bin", "--salvage", "--salvage-map"},
       "orv: option '--salvage-map' needs a file name (see orv --help)"},
      {{"d", "c.orv", "out.bin", "--salvage=yes"},
       "orv: option '--salvage' takes no value (see orv --help)"},
  };
  for (const Case& c : cases) {
    // No answers are given here, as the options are refused before a question is asked.
    EXPECT_EQ(run(c.args), 64) << c.message;
    expect_alone(c.message);
  }
  EXPECT_FALSE(fs::exists("x.orv"));
  EXPECT_FALSE(fs::exists("out.bin"));
}

TEST_F(SalvageRun, MapThatCannotBeWrittenEndsTheRunBeforeTheOutput) {
  write_file("d.orv", damaged(2));
  ::mkdir("dir.map", 0700);
  const std::pair<const char*, const char*> cases[] = {
      {"missing/out.map", "Salvage map `missing/out.map` cannot be written: no such directory"},
      {"dir.map",
       "Salvage map `dir.map` cannot be written: it is no regular file; name one that is"},
  };
  for (const auto& [map, message] : cases) {
    for (const char* command : {"d", "t"}) {
      // A new screen for each run, so that expect_alone sees this run's message and no older one.
      screen = MemoryScreen();
      std::vector<std::string> args{command, "d.orv"};
      if (std::string_view(command) == "d") args.push_back("out.bin");
      args.insert(args.end(), {"--salvage", "--salvage-map", map});
      EXPECT_EQ(run(args, credentials()), 64) << command << " " << map;
      expect_alone(message);
      EXPECT_FALSE(fs::exists("out.bin")) << map;
    }
  }
}

TEST_F(SalvageRun, MapOnAnotherUsersLinkInASharedDirectoryEndsTheRunBeforeTheOutput) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
  write_file("d.orv", damaged(2));
  write_file("victim", "private");
  fs::create_directory("shared");
  ::chmod("shared", 01777);
  // The target is absolute because a relative one would be looked up from inside shared/, where
  // there is no victim.
  fs::create_symlink(fs::absolute("victim"), "shared/out.map");
  // lchown changes the owner of the link itself; chown would follow it and give the victim away.
  ASSERT_EQ(::lchown("shared/out.map", 54321, 54321), 0);
  EXPECT_EQ(
      run({"d", "d.orv", "out.bin", "--salvage", "--salvage-map", "shared/out.map"}, credentials()),
      64);
  expect_alone(
      "Salvage map `shared/out.map` cannot be written: `shared/out.map` is another user's "
      "link in a shared directory, not followed; choose another name");
  EXPECT_FALSE(fs::exists("out.bin"));
  EXPECT_EQ(read_file("victim"), "private");
}

TEST_F(SalvageRun, MapMayNotBeAnotherFileOfTheRun) {
  write_file("d.orv", damaged(1));
  EXPECT_NE(run({"d", "d.orv", "out.bin", "--salvage", "--salvage-map", "d.orv"}, credentials()),
            0);
  // damaged() gives the same bytes at each call, so this shows that the input was not written
  // over.
  EXPECT_TRUE(read_file("d.orv") == damaged(1));
  EXPECT_FALSE(fs::exists("out.bin"));
}

}  // namespace
}  // namespace orv
