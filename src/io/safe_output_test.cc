#include "io/safe_output.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "io/exit_cleanup.h"
#include "io/io_testing.h"

namespace orv {
namespace {

using testing::FilesTest;
using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;

bool running_as_root() { return ::geteuid() == 0; }

TEST_F(FilesTest, CommittedOutputReplacesTheTargetAndLeavesNoTemporary) {
  write_file(path("target"), "old contents");
  ::chmod(path("target").c_str(), 0640);
  {
    SafeOutput out;
    ASSERT_TRUE(out.open(path("target")));
    const std::string temp_name = fs::path(out.temp_path()).filename().string();
    EXPECT_TRUE(temp_name.starts_with(".target.orv-tmp-")) << temp_name;
    EXPECT_EQ(temp_name.size(), std::string(".target.orv-tmp-").size() + 6);
    ASSERT_TRUE(out.write("new "));
    ASSERT_TRUE(out.write("bytes here"));
    ASSERT_TRUE(out.write_at(4, "BYTES"));
    EXPECT_EQ(read_file(path("target")), "old contents");  // untouched until commit
    ASSERT_TRUE(out.commit());
  }
  EXPECT_EQ(read_file(path("target")), "new BYTES here");
  struct stat st {};
  ASSERT_EQ(::stat(path("target").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(listing(), std::vector<std::string>{"target"});
}

// Past 16 MiB the output takes its blocks ahead of the writes; the file still ends
// exactly at the last byte written and keeps no block beyond it.
TEST_F(FilesTest, LargeOutputEndsAtItsLastByte) {
  const std::string chunk = testing::random_bytes(100000, 31);
  std::string expected;
  {
    SafeOutput out;
    ASSERT_TRUE(out.open(path("big")));
    while (expected.size() < (std::size_t{21} << 20)) {
      ASSERT_TRUE(out.write(chunk));
      ASSERT_TRUE(out.write("tail"));
      expected += chunk + "tail";
    }
    ASSERT_TRUE(out.write_at(17 << 20, "patched"));
    expected.replace(17 << 20, 7, "patched");
    ASSERT_TRUE(out.commit());
  }
  EXPECT_TRUE(read_file(path("big")) == expected);
  struct stat st {};
  ASSERT_EQ(::stat(path("big").c_str(), &st), 0);
  EXPECT_EQ(static_cast<std::size_t>(st.st_size), expected.size());
  EXPECT_LT(static_cast<std::size_t>(st.st_blocks) * 512, expected.size() + (std::size_t{1} << 20));
  EXPECT_EQ(listing(), std::vector<std::string>{"big"});
}

// A large existing file is replaced through gathered writes (its writeback started along
// the way, its cached pages dropped meanwhile) and, when the run is abandoned, kept whole.
TEST_F(FilesTest, LargeExistingFileIsReplacedOrKeptWhole) {
  const std::string old_data = testing::random_bytes(std::size_t{40} << 20, 5);
  const std::string part = testing::random_bytes(300000, 6);
  for (const bool finish : {false, true}) {
    write_file(path("large"), old_data);
    std::string expected;
    {
      SafeOutput out;
      ASSERT_TRUE(out.open(path("large")));
      ASSERT_TRUE(out.write("head"));
      expected = "head";
      while (expected.size() < (std::size_t{36} << 20)) {
        const std::string_view parts[] = {part, std::string_view(part).substr(7, 1000), "", part};
        ASSERT_TRUE(out.write_gather(parts));
        for (const std::string_view p : parts) expected += p;
      }
      EXPECT_EQ(out.position(), static_cast<std::int64_t>(expected.size()));
      if (finish) {
        ASSERT_TRUE(out.commit());
      }
    }
    EXPECT_TRUE(read_file(path("large")) == (finish ? expected : old_data)) << finish;
    EXPECT_EQ(listing(), std::vector<std::string>{"large"});
  }
}

TEST_F(FilesTest, UncommittedOutputLeavesTheTargetAsItWas) {
  write_file(path("kept"), "precious");
  {
    SafeOutput out;
    ASSERT_TRUE(out.open(path("kept")));
    ASSERT_TRUE(out.write(std::string(3 << 20, 'x')));  // past the buffer: really written
  }
  {
    SafeOutput out;
    ASSERT_TRUE(out.open(path("fresh")));
    ASSERT_TRUE(out.write("abc"));
    out.discard();
  }
  EXPECT_EQ(read_file(path("kept")), "precious");
  EXPECT_EQ(listing(), std::vector<std::string>{"kept"});
}

TEST_F(FilesTest, NewOutputGetsTheUsualModeLessTheUmask) {
  const mode_t old = ::umask(022);
  SafeOutput out;
  ASSERT_TRUE(out.open(path("new")));
  ASSERT_TRUE(out.commit());
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat(path("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(FilesTest, SymbolicLinkTargetIsWrittenThrough) {
  fs::create_directory(path("real"));
  write_file(path("real/file"), "old");
  fs::create_symlink(path("real/file"), path("link"));
  SafeOutput out;
  ASSERT_TRUE(out.open(path("link")));
  ASSERT_TRUE(out.write("new"));
  ASSERT_TRUE(out.commit());
  EXPECT_TRUE(fs::is_symlink(path("link")));
  EXPECT_EQ(read_file(path("real/file")), "new");
}

// Between the last write and the rename another user swaps the target for a link to a
// private file, or for a file of their own: the run refuses, nothing is replaced or
// followed, and no temporary file stays.
TEST_F(FilesTest, TargetChangedBeforeTheRenameIsNeverReplaced) {
  struct Case {
    const char* what;
    bool existed;
    bool plant_link;  // a link to the victim; otherwise a regular file of another user
  };
  const Case cases[] = {
      {"link planted over an existing target", true, true},
      {"link planted where no file was", false, true},
      {"other file moved over an existing target", true, false},
      {"other file created where no file was", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    write_file(path("victim"), "private");
    if (c.existed) write_file(path("out.orv"), "old");
    SafeOutput out([&](const std::string& target) {
      EXPECT_EQ(target, path("out.orv"));
      if (fs::exists(target)) fs::rename(target, path("moved-away"));  // its inode stays taken
      if (c.plant_link) {
        fs::create_symlink(path("victim"), target);
      } else {
        write_file(target, "theirs");
      }
    });
    ASSERT_TRUE(out.open(path("out.orv")));
    ASSERT_TRUE(out.write("container"));
    EXPECT_FALSE(out.commit());
    EXPECT_TRUE(out.target_changed());
    EXPECT_TRUE(out.error().starts_with("File `" + path("out.orv") + "` was replaced"))
        << out.error();
    EXPECT_EQ(read_file(path("victim")), "private");
    EXPECT_EQ(fs::is_symlink(path("out.orv")), c.plant_link);
    if (!c.plant_link) {
      EXPECT_EQ(read_file(path("out.orv")), "theirs");
    }
    std::vector<std::string> names{"out.orv", "victim"};
    if (c.existed) names.insert(names.begin(), "moved-away");
    EXPECT_EQ(listing(), names);
  }
}

// The directory named at open() is the one written into, even when its path leads
// elsewhere by the time of the rename.
TEST_F(FilesTest, OutputLandsInTheDirectoryOpenedFirst) {
  fs::create_directory(path("shared"));
  fs::create_directory(path("elsewhere"));
  SafeOutput out;
  ASSERT_TRUE(out.open(path("shared/out.orv")));
  ASSERT_TRUE(out.write("container"));
  fs::rename(path("shared"), path("moved"));
  fs::create_directory_symlink(path("elsewhere"), path("shared"));
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(read_file(path("moved/out.orv")), "container");
  EXPECT_TRUE(fs::is_empty(path("elsewhere")));
}

// A run that dies at once still has its temporary file removed by the cleanup that the
// signal handlers run.
TEST_F(FilesTest, HeldTemporaryFileIsRemovedByTheExitCleanup) {
  SafeOutput out;
  ASSERT_TRUE(out.open(path("out.orv")));
  ASSERT_TRUE(out.write("partial"));
  ASSERT_EQ(listing().size(), 1u);
  remove_temp_files();
  EXPECT_TRUE(listing().empty());
  out.discard();  // the file is gone already: nothing else is touched
  EXPECT_TRUE(listing().empty());
}

// The data's mode is the result's, exactly, whatever the umask and whether a file was
// replaced; the temporary file holding the data meanwhile is never wider than 0600 of it.
TEST_F(FilesTest, TheDataModeIsTheResultsAndTheTemporaryIsNeverWider) {
  struct Case {
    mode_t data, mask;
    bool replacing;
  };
  const Case cases[] = {{0600, 022, false}, {0640, 022, false}, {0755, 022, true},
                        {0640, 077, true},  {0755, 077, false}, {0444, 0, false},
                        {0600, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.data << " umask " << c.mask
                                      << (c.replacing ? " replacing" : " new"));
    fs::remove(path("out"));
    if (c.replacing) {
      write_file(path("out"), "old");
      ::chmod(path("out").c_str(), 0666);
    }
    const mode_t old_mask = ::umask(c.mask);
    SafeOutput out;
    ASSERT_TRUE(out.open(path("out"), c.data));
    ASSERT_TRUE(out.write("data"));
    struct stat temp {};
    ASSERT_EQ(::stat(out.temp_path().c_str(), &temp), 0);
    ASSERT_TRUE(out.commit());
    ::umask(old_mask);
    EXPECT_EQ(temp.st_mode & 07777 & ~(c.data & 0600), 0u) << std::oct << temp.st_mode;
    struct stat st {};
    ASSERT_EQ(::stat(path("out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.data) << std::oct << st.st_mode;
    EXPECT_EQ(read_file(path("out")), "data");
  }
}

TEST_F(FilesTest, RootReplacingAFileKeepsItsOwnerGroupAndMode) {
  if (!running_as_root()) GTEST_SKIP() << "only root can give a file to another user";
  constexpr uid_t other_uid = 54321;
  constexpr gid_t other_gid = 54322;
  write_file(path("theirs"), "old");
  ASSERT_EQ(::chown(path("theirs").c_str(), other_uid, other_gid), 0);
  ASSERT_EQ(::chmod(path("theirs").c_str(), 02640), 0);
  SafeOutput out;
  ASSERT_TRUE(out.open(path("theirs")));
  ASSERT_TRUE(out.write("new"));
  ASSERT_TRUE(out.commit());
  struct stat st {};
  ASSERT_EQ(::stat(path("theirs").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, other_uid);
  EXPECT_EQ(st.st_gid, other_gid);
  EXPECT_EQ(st.st_mode & 07777, 02640u);
  EXPECT_EQ(read_file(path("theirs")), "new");
}

// A file holding the credentials code: a link is refused, never followed; an own file,
// world-readable or new, ends up 0600 whatever the umask.
TEST_F(FilesTest, PrivateOutputIsNeverALinkAndAlways0600) {
  write_file(path("victim"), "private");
  fs::create_symlink(path("victim"), path("link.cfg"));
  fs::create_directory(path("dir.cfg"));
  SafeOutput out;
  EXPECT_FALSE(out.open_private(path("link.cfg")));
  EXPECT_EQ(out.error(),
            "`" + path("link.cfg") + "` cannot be used: it is a symbolic link; name its target");
  EXPECT_FALSE(out.open_private(path("dir.cfg")));
  EXPECT_EQ(read_file(path("victim")), "private");
  write_file(path("own.cfg"), "old report");
  ::chmod(path("own.cfg").c_str(), 0644);
  const mode_t old_mask = ::umask(0);
  for (const char* name : {"own.cfg", "new.cfg"}) {
    ASSERT_TRUE(out.open_private(path(name))) << out.error();
    ASSERT_TRUE(out.write("report"));
    ASSERT_TRUE(out.commit());
    struct stat st {};
    ASSERT_EQ(::stat(path(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    EXPECT_EQ(read_file(path(name)), "report");
  }
  ::umask(old_mask);
  EXPECT_EQ(listing(),
            (std::vector<std::string>{"dir.cfg", "link.cfg", "new.cfg", "own.cfg", "victim"}));
}

// A link named as the output is followed, unless another user put it in a sticky
// directory everyone writes to: then it is refused and nothing is touched.
TEST_F(FilesTest, AnotherUsersLinkInASharedDirectoryIsNotFollowed) {
  if (!running_as_root()) GTEST_SKIP() << "only root can give a link to another user";
  write_file(path("victim"), "private");
  fs::create_directory(path("shared"));
  ::chmod(path("shared").c_str(), 01777);
  fs::create_symlink(path("victim"), path("shared/theirs.orv"));
  ASSERT_EQ(::lchown(path("shared/theirs.orv").c_str(), 54321, 54321), 0);
  fs::create_symlink(path("victim"), path("shared/mine.orv"));
  SafeOutput out;
  EXPECT_FALSE(out.open(path("shared/theirs.orv")));
  EXPECT_TRUE(out.target_changed());
  EXPECT_EQ(out.error(), "`" + path("shared/theirs.orv") +
                             "` is another user's link in a shared directory, not followed; "
                             "choose another name");
  ASSERT_TRUE(out.open(path("shared/mine.orv")));  // the user's own link is followed
  ASSERT_TRUE(out.write("new"));
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(read_file(path("victim")), "new");
  ::chmod(path("shared").c_str(), 0755);  // no longer shared: any link is followed
  ASSERT_TRUE(out.open(path("shared/theirs.orv")));
  out.discard();
}

TEST_F(FilesTest, UnusableTargetsAreRecognised) {
  write_file(path("input"), "in");
  fs::create_directory(path("dir"));
  fs::create_hard_link(path("input"), path("hardlink"));
  fs::create_symlink(path("input"), path("symlink"));
  const std::pair<std::string, bool> cases[] = {
      {path("new-file"), true},
      {path("input-other"), true},
      {"", false},
      {path("dir"), false},
      {path("no-such-dir/file"), false},
      {path("input"), false},
      {dir_.string() + "/./input", false},
      {path("hardlink"), false},
      {path("symlink"), false},
      {"/dev/null", false},
  };
  for (const auto& [target, usable] : cases) {
    EXPECT_EQ(output_target_usable(target, path("input")), usable) << target;
  }
}

TEST_F(FilesTest, ReadOnlyPlacesAreUnusable) {
  if (running_as_root()) GTEST_SKIP() << "permissions do not bind root";
  write_file(path("locked"), "x");
  ::chmod(path("locked").c_str(), 0444);
  EXPECT_FALSE(output_target_usable(path("locked"), ""));
  fs::create_directory(path("ro"));
  ::chmod(path("ro").c_str(), 0555);
  SafeOutput out;
  EXPECT_FALSE(out.open(path("ro/file")));
  ::chmod(path("ro").c_str(), 0755);
}

TEST_F(FilesTest, WriteErrorIsReportedAndNothingIsLeft) {
  bool written = true;
  std::string error;
  {
    const testing::FileSizeLimit limit(4096);
    SafeOutput out;
    ASSERT_TRUE(out.open(path("big")));
    written = out.write(std::string(2 << 20, 'x')) && out.commit();
    error = out.error();
  }
  EXPECT_FALSE(written);
  EXPECT_TRUE(error.starts_with("Write error on `" + path("big") + "`: ")) << error;
  EXPECT_TRUE(listing().empty());
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// Runs `body` in a child process, as the user nobody when this runs as root (so that a
// read-only directory stops it, as it stops every user but root); the child's exit
// status, or -1 when it could not be run so.
template <typename Body>
int as_plain_user(const std::string& dir, Body body) {
  constexpr uid_t nobody = 65534;
  if (running_as_root() && ::chown(dir.c_str(), nobody, nobody) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (running_as_root() &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
         ::setresuid(nobody, nobody, nobody) != 0)) {
      ::_exit(3);
    }
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A directory made read-only while the output is written takes neither the rename nor
// the unlink: the failure names the temporary file left behind and its size.
TEST_F(FilesTest, ADirectoryThatTakesNeitherRenameNorUnlinkNamesTheTemporaryFile) {
  const std::string dir = path("out");
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  // The other user reaches the directory through the test's own, which is made
  // passable; one that lies below a directory closed to others cannot run here.
  const fs::path own = fs::path(dir).parent_path();
  ::chmod(own.c_str(), 0711);
  for (fs::path up = own.parent_path(); up != up.root_path(); up = up.parent_path()) {
    struct stat st {};
    if (::stat(up.c_str(), &st) != 0 || (st.st_mode & 0001) == 0) {
      GTEST_SKIP() << up << " is closed to other users";
    }
  }
  const std::string target = dir + "/plain.bin";
  const int status = as_plain_user(dir, [&] {
    SafeOutput out([&](const std::string&) { ::chmod(dir.c_str(), 0500); });
    if (!out.open(target) || !out.write(std::string(1000, 'x'))) return 4;
    const std::string temp = out.temp_path();
    if (out.commit()) return 5;
    const std::string want = "Cannot replace `" + target +
                             "`: Permission denied; the temporary file `" + temp +
                             "` (1000 bytes) could not be removed: Permission denied";
    if (out.error() != want || out.left_behind().empty()) {
      std::fprintf(stderr, "error: %s\n", out.error().c_str());
      return 6;
    }
    return ::access(temp.c_str(), F_OK) == 0 ? 0 : 7;
  });
  ::chmod(dir.c_str(), 0700);
  if (status == -1 || status == 3) GTEST_SKIP() << "cannot run as another user here";
  EXPECT_EQ(status, 0);
  fs::remove_all(dir);
}

// A rename the target refuses (an immutable file) while the directory still takes the
// unlink: the temporary file is gone and the failure is only the rename's.
TEST_F(FilesTest, ARefusedRenameStillRemovesTheTemporaryFile) {
  if (!running_as_root()) GTEST_SKIP() << "making a file immutable needs root";
  const std::string target = path("kept.bin");
  write_file(target, "kept");
  bool immutable = false;
  const auto set_immutable = [&](bool on) {
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) ::close(fd);
    return done;
  };
  SafeOutput out([&](const std::string&) { immutable = set_immutable(true); });
  ASSERT_TRUE(out.open(target));
  ASSERT_TRUE(out.write("new"));
  const bool committed = out.commit();
  if (immutable) set_immutable(false);
  if (!immutable) GTEST_SKIP() << "this file system has no immutable files";
  EXPECT_FALSE(committed);
  EXPECT_EQ(out.error(), "Cannot replace `" + target + "`: Operation not permitted");
  EXPECT_EQ(out.left_behind(), "");
  EXPECT_EQ(read_file(target), "kept");
  EXPECT_EQ(listing(), std::vector<std::string>{"kept.bin"});
}

}  // namespace
}  // namespace orv
