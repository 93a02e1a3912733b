/*
 * Checks the parameter-file layer from both ends: cfg_parse and cfg_format on strings,
 * cfg_read_text on open descriptors, and the load and save calls on real files. CfgFileTest gives
 * each test that needs files a fresh scratch directory, filled through path() and write() and
 * emptied in TearDown. The saves use the three-argument overload from cfg_testing.h, which writes
 * straight to the named file. Expected reports are built from header_lines(), so whole texts can
 * be compared byte for byte.
 */
#include "params/cfg.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "params/cfg_testing.h"
#include "params/named_parameters.h"
#include "params/ssi_testing.h"

namespace orv {
namespace {

// header_lines() spells out this same date and time, so the two must change together.
const CfgStamp fixed_stamp{"12-31-1999", "23:59:58"};

std::string header_lines() {
  return "[" + std::string(cfg_banner) + "\r\n" + std::string(cfg_identification) +
         "\r\nCreated by 12-31-1999 - 23:59:58]\r\n\r\n";
}

// The final rmdir succeeds only on an empty directory, so a test has to name each file it creates
// through path(), which records it for unlinking.
class CfgFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, which is why this is a writable array and not a pointer
    // to a literal.
    char tmpl[] = "/tmp/orv_cfg_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    for (const std::string& f : made_) ::unlink(f.c_str());
    ::rmdir(dir_.c_str());
  }

  // Only records the name and creates nothing. A file that never came to exist makes the later
  // unlink fail, and that result is ignored.
  std::string path(const std::string& name) {
    made_.push_back(dir_ + "/" + name);
    return made_.back();
  }
  static void write(const std::string& file, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the bytes can be read back as
    // soon as this returns.
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static mode_t mode_of(const std::string& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    // Drops the file-type bits of st_mode and keeps the permission, set-id and sticky bits.
    return st.st_mode & 07777;
  }

  std::string dir_;
  std::vector<std::string> made_;
};

TEST(CfgParse, KeepsOnlyDatagramLines) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> elements;
  };
  // The block cases turn on the state carried between lines. In "[a", "[b]", "D=s:4" the first
  // line opens a block, the second ends in ] and so closes it, and only the third is stored.
  const Case cases[] = {
      {"comments, blocks, blanks, leading blanks",
       "# list\r\n[header\r\nLOGIN=s:nobody\r\nstill header]\r\n\r\n  LOGIN=s:someone\r\n"
       "DESCRIPTION=monthly archive \r\n",
       {"LOGIN=s:someone", "DESCRIPTION=monthly archive "}},
      {"a closed bracket line opens no block", "[section]\r\nA=s:1\r\n", {"A=s:1"}},
      {"a lone ] outside a block is a datagram", "]\r\n", {"]"}},
      {"# inside a block does not close it", "[h\r\n# x]\r\nB=s:2\r\nend]\r\nC=s:3\r\n", {"C=s:3"}},
      {"a bracket line inside a block closes it", "[a\r\n[b]\r\nD=s:4\r\n", {"D=s:4"}},
      {"trailing blanks after ] still close", "[a\r\nz]  \r\nE=s:5", {"E=s:5"}},
      {"LF line ends and a last line without one", "F=s:6\nG=s:7", {"F=s:6", "G=s:7"}},
      {"tabs are not blanks", "\t#x\r\n", {"\t#x"}},
      {"nothing to store", "# only\r\n\r\n   \r\n", {}},
  };
  for (const Case& c : cases) {
    std::string rec;
    EXPECT_EQ(cfg_parse(c.text, rec), SsiStatus::stored) << c.what;
    EXPECT_EQ(ssi_texts(rec), c.elements) << c.what;
  }
}

TEST(CfgParse, RefusedLineLeavesTheRecordAsItWas) {
  const std::string start = ssi_record_of({"LOGIN=s:a"});
  std::string rec = start;
  // The value limit is already used up by the x's, so "C=s:" in front takes the second line over
  // it. B=s:1 was accepted before that, so an unchanged record shows that earlier lines of a
  // refused text are dropped too.
  const std::string text = "B=s:1\r\nC=s:" + std::string(ssi_max_value, 'x') + "\r\n";
  EXPECT_EQ(cfg_parse(text, rec), SsiStatus::value_too_long);
  EXPECT_EQ(rec, start);
}

TEST(CfgFormat, WritesHeaderBlockThenOneElementALine) {
  EXPECT_EQ(cfg_format("", fixed_stamp), header_lines());
  EXPECT_EQ(cfg_format(ssi_record_of({"DATE=s:12-31-1999", "TIME=s:23:59:58"}), fixed_stamp),
            header_lines() + "DATE=s:12-31-1999\r\nTIME=s:23:59:58\r\n");
  std::string read_back;
  // The header must read back as one block: its first line opens with [ and only the "Created by"
  // line ends in ], so no element comes of it.
  ASSERT_EQ(cfg_parse(header_lines(), read_back), SsiStatus::stored);
  EXPECT_TRUE(ssi_texts(read_back).empty());
}

// True when `text` has the form of `shape`, in which '9' stands for any digit.
bool fits(std::string_view text, std::string_view shape) {
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (shape[i] == '9' ? !digit : text[i] != shape[i]) return false;
  }
  return true;
}

TEST(CfgStampNow, GivesZeroPaddedLocalDateAndTime) {
  const CfgStamp now = cfg_stamp_now();
  ASSERT_TRUE(fits(now.date, "99-99-9999")) << now.date;
  ASSERT_TRUE(fits(now.time, "99:99:99")) << now.time;
  // The clock's value is unknown here, so only form and range are checked. std::stoi reads base
  // ten by default, so "08" is 8 and not a bad octal number.
  EXPECT_GE(std::stoi(now.date.substr(0, 2)), 1);
  EXPECT_LE(std::stoi(now.date.substr(0, 2)), 12);
  EXPECT_GE(std::stoi(now.date.substr(3, 2)), 1);
  EXPECT_LE(std::stoi(now.time.substr(0, 2)), 23);
}

TEST_F(CfgFileTest, LoadAppendsToWhatTheRecordHolds) {
  const std::string file = path("data.cfg");
  write(file,
        "# list\r\n[header\r\nLOGIN=s:nobody\r\nstill header]\r\n\r\n  LOGIN=s:b\r\n"
        "DESCRIPTION=monthly archive \r\n");
  std::string rec = ssi_record_of({"LOGIN=s:a"});
  EXPECT_TRUE(load_parameter_file(file, rec));
  EXPECT_EQ(ssi_texts(rec),
            (std::vector<std::string>{"LOGIN=s:a", "LOGIN=s:b", "DESCRIPTION=monthly archive "}));
  // With LOGIN now held twice, the lookup gives the element stored first: what was in the record
  // before the load wins over the file.
  EXPECT_EQ(parameter_value(rec, "LOGIN"), "a");
  // The stored element keeps its trailing blank, as the check above shows; the lookup returns the
  // value without it.
  EXPECT_EQ(parameter_value(rec, "DESCRIPTION"), "monthly archive");
}

TEST_F(CfgFileTest, LoadFailsWithoutTouchingTheRecord) {
  const std::string empty = path("empty.cfg");
  write(empty, "");
  const std::string too_big = path("big.cfg");
  // Four datagrams of 9005 bytes make 36020, more than the 32767 a record holds, yet the file is
  // far below cfg_size_limit. The refusal therefore comes from storing, not from reading.
  std::string big;
  for (int i = 0; i < 4; ++i)
    big += "P" + std::to_string(i) + "=s:" + std::string(9000, 'v') + "\r\n";
  write(too_big, big);
  const std::string start = ssi_record_of({"LOGIN=s:a"});
  // Each file fails at another step: no text, a refused store, a failed open, and a directory,
  // which opens for reading but fails on the first read.
  for (const std::string& file : {empty, too_big, dir_ + "/missing.cfg", dir_}) {
    std::string rec = start;
    EXPECT_FALSE(load_parameter_file(file, rec)) << file;
    EXPECT_EQ(rec, start) << file;
  }
}

TEST_F(CfgFileTest, ReadTextStopsAtTheLimit) {
  const std::string at_limit = path("limit.cfg");
  write(at_limit, std::string(cfg_size_limit, 'x'));
  const std::string over = path("over.cfg");
  write(over, std::string(cfg_size_limit + 1, 'x'));
  const std::string sparse = path("sparse.cfg");
  write(sparse, "");
  // 100 GiB in size with no data blocks behind it. Some file systems refuse such a size, so the
  // case is added only if truncate succeeded.
  const bool made_sparse = ::truncate(sparse.c_str(), off_t{100} << 30) == 0;
  struct Case {
    std::string file;
    CfgRead read;
    std::size_t size;
  };
  // /dev/zero is not a regular file and never ends, so the running count has to stop it: sixteen
  // full reads of 65536 bytes reach the limit exactly and the next one is refused.
  std::vector<Case> cases = {{at_limit, CfgRead::read, cfg_size_limit},
                             {over, CfgRead::too_large, 0},
                             {"/dev/zero", CfgRead::too_large, 0}};
  if (made_sparse) cases.push_back({sparse, CfgRead::too_large, 0});
  for (const Case& c : cases) {
    const int fd = ::open(c.file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << c.file;
    // Old contents show that the text is emptied even when a file is refused by its size, before a
    // read.
    std::string text = "left over";
    int error = 0;
    EXPECT_EQ(cfg_read_text(fd, text, error), c.read) << c.file;
    EXPECT_EQ(text.size(), c.size) << c.file;
    ::close(fd);
  }
}

TEST(CfgReadText, APipeIsReadToItsEndOrItsLimit) {
  ::signal(SIGPIPE, SIG_IGN);  // the writer may meet the closed end
  // Nothing at all, more than the 65536 bytes first reserved so that the text has to grow, and one
  // byte over the limit.
  for (const std::size_t size : {std::size_t{0}, std::size_t{70000}, cfg_size_limit + 1}) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Writing needs its own thread: a pipe holds less than the larger texts, so a write from this
    // one would block with nobody reading.
    std::thread writer([fd = fds[1], size] {
      const std::string text(size, 'p');
      for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
    std::string text;
    int error = 0;
    const CfgRead read = cfg_read_text(fds[0], text, error);
    ::close(fds[0]);  // a writer still writing gets EPIPE
    // Joined after the read end is closed; if the read gave up early, a writer blocked on a full
    // pipe would otherwise never finish.
    writer.join();
    EXPECT_EQ(read, size > cfg_size_limit ? CfgRead::too_large : CfgRead::read) << size;
    EXPECT_EQ(text.size(), size > cfg_size_limit ? 0 : size) << size;
  }
}

TEST(CfgReadText, AWaitThatGivesUpStopsTheReadAndDropsTheText) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
  ASSERT_EQ(::write(fds[1], "LOGIN=s:a\r\n", 11), 11);
  int waits = 0;
  // The first wait lets the line be read; the second, with the writer still there and
  // nothing more to read, gives up as a signal would make it.
  const CfgWait wait = [&waits](int) { return ++waits == 1; };
  std::string text;
  int error = 0;
  EXPECT_EQ(cfg_read_text(fds[0], text, error, wait), CfgRead::stopped);
  EXPECT_EQ(waits, 2);
  // The 11 bytes from the first read had already been appended, so this shows they were dropped.
  EXPECT_TRUE(text.empty());
  ::close(fds[1]);
  ::close(fds[0]);
}

TEST_F(CfgFileTest, SaveThenLoadGivesTheSameDatagrams) {
  const std::string file = path("report.cfg");
  std::string rec = ssi_record_of({"DATE=s:12-31-1999", "TIME=s:23:59:58"});
  EXPECT_TRUE(save_parameter_file(file, rec, fixed_stamp));
  EXPECT_EQ(slurp(file), header_lines() + "DATE=s:12-31-1999\r\nTIME=s:23:59:58\r\n");

  std::string back;
  EXPECT_TRUE(load_parameter_file(file, back));
  // Whole records are compared, so the header block must leave nothing behind and the elements
  // must keep their order and type.
  EXPECT_EQ(back, rec);
  EXPECT_EQ(parameter_value(back, "TIME"), "23:59:58");
}

TEST_F(CfgFileTest, NewReportIsPrivateAndAnExistingOneKeepsItsMode) {
  // Under this mask a file created with the usual 0666 would come out as 0644, so 0600 below can
  // only come from the mode asked for. The mask belongs to the whole process and is put back after
  // the saves.
  const mode_t old_mask = ::umask(022);
  const std::string fresh = path("fresh.cfg");
  const std::string existing = path("existing.cfg");
  write(existing, "old contents that are longer than the new ones will be, by far\r\n");
  ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);
  std::string rec = ssi_record_of({"VLSI=s:CODE"});
  EXPECT_TRUE(save_parameter_file(fresh, rec, fixed_stamp));
  EXPECT_TRUE(save_parameter_file(existing, rec, fixed_stamp));
  ::umask(old_mask);
  EXPECT_EQ(mode_of(fresh), 0600u);
  EXPECT_EQ(mode_of(existing), 0640u);
  EXPECT_EQ(slurp(existing), header_lines() + "VLSI=s:CODE\r\n");
}

TEST_F(CfgFileTest, SaveFailsWhenTheFileCannotBeWritten) {
  std::string rec = ssi_record_of({"VLSI=s:CODE"});
  EXPECT_FALSE(save_parameter_file(dir_ + "/no/such/dir/report.cfg", rec, fixed_stamp));
  // The exclusive create meets an existing name, and the second open then fails because a
  // directory cannot be opened for writing.
  EXPECT_FALSE(save_parameter_file(dir_, rec, fixed_stamp));
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to fail a write";
  // Opening works here and the write fails for lack of space. The device existed before, so
  // discard_report does not unlink it.
  EXPECT_FALSE(save_parameter_file("/dev/full", rec, fixed_stamp));
}

}  // namespace
}  // namespace orv
