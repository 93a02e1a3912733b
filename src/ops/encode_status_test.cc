/*
 * Runs encode in a prepared directory and checks, for one kind of failure after another, the
 * status flag, the log and what is left on disk. Tests start from a 40000-byte plain.txt and a
 * target.orv with a short marker text, so a target that was truncated, replaced or removed shows
 * up at once. Refusals that come before the first log line go through expect_untouched; later ones
 * spell out their own checks. Each run has its own Harness, which keeps the log and fault of one
 * run out of the next. The last test is the counterpart, where success does replace the target.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "format/heads.h"
#include "ops/ops_testing.h"
#include "params/named_parameters.h"

namespace orv {
namespace {

using testing::Harness;
using testing::OpsTest;
using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;

class EncodeStatus : public OpsTest {
 protected:
  void SetUp() override {
    OpsTest::SetUp();
    write_file(path("plain.txt"), std::string(40000, 'p'));
    write_file(path("target.orv"), "existing container");
  }
  // The run failed with `flag`, logged nothing and touched no file.
  void expect_untouched(const Harness& h, const testing::Outcome& o, int flag) {
    EXPECT_EQ(o.retf, flag);
    EXPECT_EQ(o.ret, 0);
    EXPECT_EQ(o.record, "");
    // An empty log places the failure before "ENCODE Starting...", a line that a run stopped by a
    // malformed code has already written.
    EXPECT_TRUE(h.log.lines.empty());
    // The input is compared too, because some tests name it as the output, where an open that
    // truncates would destroy it.
    EXPECT_EQ(read_file(path("plain.txt")), std::string(40000, 'p'));
    EXPECT_EQ(read_file(path("target.orv")), "existing container");
  }
};

TEST_F(EncodeStatus, MissingOrEmptyInputIsFlagOne) {
  write_file(path("empty.txt"), "");
  // A missing file fails to open and an empty one opens with size 0; both must end in the same
  // flag.
  for (const char* in : {"missing.txt", "empty.txt"}) {
    Harness h;
    const auto o = encode(h, path(in), path("target.orv"));
    expect_untouched(h, o, retf::input_missing);
  }
}

TEST_F(EncodeStatus, OutputThatIsTheInputOrCannotBeWrittenIsFlagTwo) {
  fs::create_directory(path("dir"));
  // A hard link shares the inode of plain.txt under an unrelated name, so comparing path texts
  // cannot find the clash; only the identity of the file can.
  fs::create_hard_link(path("plain.txt"), path("hard.txt"));
  const std::string outputs[] = {
      path("plain.txt"),               // the same text
      dir_.string() + "/./plain.txt",  // the same file spelled otherwise
      path("hard.txt"),                // the same file under another name
      path("dir"),                     // a directory
      path("no-such-dir/c.orv"),       // a missing directory
  };
  for (const auto& out : outputs) {
    Harness h;
    const auto o = encode(h, path("plain.txt"), out);
    expect_untouched(h, o, retf::output_unusable);
  }
  // The exact listing shows that no working file stayed behind and that no-such-dir was not
  // created on the way.
  EXPECT_EQ(listing(), (std::vector<std::string>{"dir", "hard.txt", "plain.txt", "target.orv"}));
}

TEST_F(EncodeStatus, ReadOnlyTargetsAreFlagTwo) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  ::chmod(path("target.orv").c_str(), 0444);
  // The directory is still writable here, so a rename over target.orv would succeed; the flag has
  // to come from the mode of the file itself.
  Harness h;
  expect_untouched(h, encode(h, path("plain.txt"), path("target.orv")), retf::output_unusable);
  fs::create_directory(path("ro"));
  ::chmod(path("ro").c_str(), 0555);
  // Now the reverse case: c.orv does not exist, so only the mode of its directory can refuse it.
  Harness r;
  EXPECT_EQ(encode(r, path("plain.txt"), path("ro/c.orv")).retf, retf::output_unusable);
  EXPECT_TRUE(fs::is_empty(path("ro")));
}

TEST_F(EncodeStatus, EmptyLoginOrPasswordIsFlagFourAndLeavesTheTargetAlone) {
  for (auto [login, password] : {std::pair{"", "secret"}, std::pair{"user", ""}}) {
    Harness h;
    const auto o = encode(h, path("plain.txt"), path("target.orv"), login, password);
    expect_untouched(h, o, retf::auth_failed);
    // The second run aims at a name that does not exist yet; the listing after the loop shows that
    // it was not created.
    Harness n;
    EXPECT_EQ(encode(n, path("plain.txt"), path("new.orv"), login, password).retf,
              retf::auth_failed);
  }
  EXPECT_EQ(listing(), (std::vector<std::string>{"plain.txt", "target.orv"}));
}

TEST_F(EncodeStatus, InputBeyondThe65535PackLimitIsRefusedBeforeWriting) {
  { std::ofstream big(path("huge.bin"), std::ios::binary); }
  // Growing the file leaves a hole, so the input is one byte over the limit without a gigabyte
  // being written.
  fs::resize_file(path("huge.bin"), static_cast<std::uintmax_t>(max_plain_size) + 1);  // sparse
  Harness h;
  const auto o = encode(h, path("huge.bin"), path("target.orv"));
  EXPECT_EQ(o.retf, retf::too_large);
  EXPECT_NE(h.fault.detail.find("`" + path("huge.bin") + "`"), std::string::npos) << h.fault.detail;
  // The message has to state the limit itself: 65535 * 16384 = 1073725440 bytes.
  EXPECT_NE(h.fault.detail.find("1073725440"), std::string::npos) << h.fault.detail;
  EXPECT_TRUE(h.log.lines.empty());
  EXPECT_EQ(read_file(path("target.orv")), "existing container");
  EXPECT_EQ(listing(), (std::vector<std::string>{"huge.bin", "plain.txt", "target.orv"}));
}

TEST_F(EncodeStatus, DescriptionLongerThanTheAddHeadHoldsIsRefused) {
  Harness h;
  const auto o = encode(h, path("plain.txt"), path("target.orv"), "user", "secret", "",
                        std::string(max_description + 1, 'd'));
  EXPECT_EQ(o.retf, retf::too_large);
  EXPECT_NE(h.fault.detail.find("32767"), std::string::npos) << h.fault.detail;
  expect_untouched(h, o, retf::too_large);
  // Exactly max_description bytes must still work, which pins the limit from both sides; info then
  // shows that a container with the longest description can be read back.
  Harness fits;
  EXPECT_EQ(encode(fits, path("plain.txt"), path("c.orv"), "user", "secret", "",
                   std::string(max_description, 'd'))
                .retf,
            0);
  Harness back;
  EXPECT_EQ(info(back, path("c.orv")).retf, 0);
}

TEST_F(EncodeStatus, MalformedSuppliedCodeStopsAfterTheStartLines) {
  Harness h;
  const auto o = encode(h, path("plain.txt"), path("target.orv"), "user", "secret",
                        "044702 505050 XX50C849C-QC 50506");
  // The code is looked at only after the input was opened and logged, so four lines are expected
  // here and expect_untouched would not fit.
  EXPECT_EQ(o.retf, retf::bad_vlsi);
  EXPECT_EQ(h.log.lines,
            (std::vector<std::string>{
                "ENCODE Starting...", "----------------------------- FILE_IN information",
                "FILE_IN:       " + path("plain.txt"), "FILE_IN_SIZE:  40000"}));
  EXPECT_EQ(read_file(path("target.orv")), "existing container");
  EXPECT_EQ(listing(), (std::vector<std::string>{"plain.txt", "target.orv"}));
}

TEST_F(EncodeStatus, ASuppliedCodeIsKeptOnlyForTheCredentialsItWasMadeFor) {
  const std::string long_login(40, '\xFF');  // checksum 10200: the code holds it modulo 10000
  // The second run repeats the credentials in another letter case or unchanged. match_code lowers
  // both before summing, so "User" and "uSER" give the same login field and the code stays valid.
  for (auto [login, again] :
       {std::pair{std::string("User"), std::string("uSER")}, std::pair{long_login, long_login}}) {
    SCOPED_TRACE(login.size());
    Harness made;
    ASSERT_EQ(encode(made, path("plain.txt"), path("first.orv"), login, "Secret").retf, 0);
    const std::string code = last_vlsi_;
    Harness kept;
    const auto o = encode(kept, path("plain.txt"), path("kept.orv"), again, "SECRET", code);
    ASSERT_EQ(o.retf, 0);
    EXPECT_EQ(parameter_value(o.record, "VLSI"), code);
  }
  // This code now belongs to long_login and "Secret". The first pair fails on the login, as
  // "other" sums to 546 while the code holds 10200 % 10000 = 200; the second has the right login
  // and fails on the password, 546 against 646.
  const std::string code = last_vlsi_;
  for (auto [login, password] :
       {std::pair{"other", "secret"}, std::pair{long_login.c_str(), "other"}}) {
    Harness h;
    const auto o = encode(h, path("plain.txt"), path("target.orv"), login, password, code);
    expect_untouched(h, o, retf::auth_failed);
  }
  EXPECT_EQ(listing(),
            (std::vector<std::string>{"first.orv", "kept.orv", "plain.txt", "target.orv"}));
}

TEST_F(EncodeStatus, InterruptionAfterAPackLeavesTheTargetAsItWas) {
  // The signal is pending before encode starts, yet the run is expected to finish its first pack
  // before acting on it.
  raise_pending_signal(SIGTERM);
  Harness h;
  const auto o = encode(h, path("plain.txt"), path("target.orv"));
  EXPECT_EQ(o.retf, retf::interrupted);
  EXPECT_EQ(h.fault.signal, SIGTERM);
  EXPECT_TRUE(h.log.lines.back().starts_with(" --> CRC_PACK          :"));
  // A pack logs its "Ok" line and then three detail lines ending in CRC_PACK, so finding pack 1
  // fourth from the end proves that no second pack was logged.
  EXPECT_EQ(h.log.lines[h.log.lines.size() - 4], "Save Pack 1: Ok");
  EXPECT_EQ(read_file(path("target.orv")), "existing container");
  EXPECT_EQ(listing(), (std::vector<std::string>{"plain.txt", "target.orv"}));
}

TEST_F(EncodeStatus, WriteErrorIsReportedAndLeavesNoPartialContainer) {
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; with the signal
  // ignored, the write fails with an error that encode can report.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  // This must be written before the limit drops, since 3 MiB would not fit under 1 MiB. Random
  // bytes leave nothing to compress, so the container has to cross the limit as well.
  write_file(path("plain.txt"), testing::random_bytes(3 << 20, 1));
  struct rlimit small = old;
  // Only the soft limit is lowered; the hard limit stays, so the old value can be restored without
  // privileges.
  small.rlim_cur = 1 << 20;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Harness h;
  const auto o = encode(h, path("plain.txt"), path("target.orv"));
  ::setrlimit(RLIMIT_FSIZE, &old);
  // Limit and handler are back before the results are checked, so a failed check does not carry
  // them into later tests.
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(o.retf, retf::io_error);
  EXPECT_TRUE(h.fault.detail.starts_with("Write error on `" + path("target.orv") + "`: "))
      << h.fault.detail;
  EXPECT_EQ(read_file(path("target.orv")), "existing container");
  EXPECT_EQ(listing(), (std::vector<std::string>{"plain.txt", "target.orv"}));
}

TEST_F(EncodeStatus, SuccessReplacesAnExistingTarget) {
  Harness h;
  const auto o = encode(h, path("plain.txt"), path("target.orv"));
  EXPECT_EQ(o.retf, 0);
  EXPECT_EQ(o.ret, ret_done);
  EXPECT_NE(read_file(path("target.orv")), "existing container");
  EXPECT_EQ(listing(), (std::vector<std::string>{"plain.txt", "target.orv"}));
}

}  // namespace
}  // namespace orv
