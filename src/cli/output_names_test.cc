/*
 * Checks, from tables of literal rows, how a path is split and how container and stored names are
 * derived from it. The loops stream the input into a failed expectation, so the row at fault
 * shows. No test creates a file, and the rows share no state.
 */
#include "cli/output_names.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

struct SplitCase {
  const char* path;
  const char* dir;
  const char* name;
};

// The two parts joined give back the path, and a drive colon is no separator: "c:name" is all
// name.
TEST(OutputNames, SplitsAtTheLastSeparatorOfEitherKind) {
  const SplitCase cases[] = {
      {"", "", ""},
      {"name.txt", "", "name.txt"},
      {"/", "/", ""},
      {"c:\\dir\\", "c:\\dir\\", ""},
      {"c:\\data\\report.txt", "c:\\data\\", "report.txt"},
      {"a/b\\c", "a/b\\", "c"},
      {"a\\b/c", "a\\b/", "c"},
      {"c:name", "", "c:name"},
      {"/usr/local/bin/orv", "/usr/local/bin/", "orv"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(directory_part(c.path), c.dir) << c.path;
    EXPECT_EQ(name_part(c.path), c.name) << c.path;
  }
}

TEST(OutputNames, DefaultContainerNameReplacesEverythingFromTheFirstDot) {
  // The dot is sought in the name only: "Dir.v2/Report.TXT" keeps its directory's dot.
  const std::pair<const char*, const char*> cases[] = {
      {"c:\\data\\report.txt", "c:\\data\\report.orv"},
      {"archive.tar.gz", "archive.orv"},
      {"readme", "readme.orv"},
      {".profile", "noname.orv"},
      {"c:\\data\\", "c:\\data\\noname.orv"},
      {"", "noname.orv"},
      {"a.b.c", "a.orv"},
      {"x.", "x.orv"},
      {"Dir.v2/Report.TXT", "Dir.v2/Report.orv"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(container_name_for(in), out) << in;
}

TEST(OutputNames, StandardInputGetsItsContainerAndStoredName) {
  EXPECT_EQ(default_container("-", true), "stdin.orv");
  // The flag, not the "-", marks standard input.
  EXPECT_EQ(default_container("-", false), "-.orv") << "a file named -";
  // (container, container on stdout, stored name)
  const struct {
    const char* fileout;
    bool to_stdout;
    // "..orv" without its final ".orv" leaves ".", and "...orv" leaves "..": neither is a file
    // name, so "stdin" is stored.
    const char* stored;
  } cases[] = {
      {"dir.tar.orv", false, "dir.tar"},
      {"/backups/Week.ORV", false, "Week"},
      {"notes", false, "notes"},
      {".orv", false, "stdin"},
      {"box.orv.bak", false, "box.orv.bak"},
      {"-", true, "stdin"},
      {"..orv", false, "stdin"},
      {"...orv", false, "stdin"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(stdin_stored_name(c.fileout, c.to_stdout), c.stored) << c.fileout;
}

TEST(OutputNames, DescriptorNamesAreNamedAsStandardInput) {
  const struct {
    const char* path;
    bool descriptor;
  } cases[] = {
      {"/dev/fd/63", true},       {"/proc/self/fd/3", true}, {"/proc/4711/fd/0", true},
      {"/dev/stdin", true},       {"/dev/fd", false},        {"/proc/4711/fdinfo/0", false},
      {"/proc/x1/fd/0", false},   {"/proc//fd/0", false},    {"dev/fd/63", false},
      {"fifo/notes.fifo", false}, {"/dev/zero", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names_descriptor(c.path), c.descriptor) << c.path;
    // The flag is false, so only the path can give "stdin.orv"; "/dev/zero" must give another
    // name.
    EXPECT_EQ(default_container(c.path, false) == "stdin.orv", c.descriptor) << c.path;
  }
}

}  // namespace
}  // namespace orv
