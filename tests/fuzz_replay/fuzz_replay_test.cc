// Replays every saved fuzz finding through the check of the target that found it: each
// one is a fault that was fixed, and must stay fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fuzz_checks.h"

namespace orv::fuzz {
namespace {

namespace fs = std::filesystem;

const std::map<std::string, Check>& checks() {
  static const std::map<std::string, Check> all{
      {"container", check_container}, {"info", check_info},      {"rle", check_rle},
      {"rle_scan", check_rle_scan},   {"cfg", check_cfg},        {"vlsi", check_vlsi},
      {"args", check_args},           {"version", check_version}};
  return all;
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzRegressions, EverySavedInputPassesItsCheck) {
  int replayed = 0;
  for (const auto& dir : fs::directory_iterator(ORV_FUZZ_REGRESSIONS)) {
    const std::string target = dir.path().filename().string();
    const auto check = checks().find(target);
    ASSERT_NE(check, checks().end()) << "no fuzz target named " << target;
    for (const auto& input : fs::directory_iterator(dir.path())) {
      EXPECT_EQ(check->second(read_all(input.path())), "") << input.path();
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0) << "no saved inputs found under " << ORV_FUZZ_REGRESSIONS;
}

}  // namespace
}  // namespace orv::fuzz
