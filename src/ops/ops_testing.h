// Test fixture pieces for the operations: a private directory, whole-file helpers and
// an operation context on an in-memory screen, log, scripted random and fixed clock.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/random_source.h"
#include "format/datetime.h"
#include "ops/op_context.h"
#include "ops/operations.h"
#include "term/interrupt.h"
#include "term/memory_screen.h"

namespace orv::testing {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Deterministic bytes of every value.
inline std::string random_bytes(std::size_t n, std::uint32_t seed) {
  std::string s(n, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

struct Harness {
  MemoryScreen screen;
  MemoryLog log;
  ProgressBar bar;
  ScriptedRandom random{{0.5}};
  FixedClock clock{"12-21-2024", "10:26:07"};
  OpContext ctx{screen, log, bar, random, clock, {}, 0};
};

// The result of one operation call.
struct Outcome {
  int ret = 0;
  int retf = 0;
  std::string rsp;
};

class OpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "orv-ops-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    clear_pending_signal();
  }
  void TearDown() override {
    clear_pending_signal();
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Names in the directory, to show that no temporary file was left.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  Outcome encode(Harness& h, std::string in, std::string out, std::string login = "User",
                 std::string password = "Secret", std::string vlsi = "",
                 std::string description = "notes") {
    Outcome o;
    orv_encode(h.ctx, login, password, in, out, description, vlsi, o.rsp, o.ret, o.retf);
    last_vlsi_ = vlsi;
    last_login_ = login;
    return o;
  }

  Outcome decode(Harness& h, std::string in, std::string& out, std::string vlsi,
                 std::string login = "user", std::string password = "secret") {
    Outcome o;
    orv_decode(h.ctx, login, password, in, out, vlsi, o.rsp, o.ret, o.retf);
    return o;
  }

  Outcome test(Harness& h, std::string in, std::string vlsi, std::string login = "user",
               std::string password = "secret") {
    Outcome o;
    orv_test(h.ctx, login, password, in, vlsi, o.rsp, o.ret, o.retf);
    return o;
  }

  Outcome info(Harness& h, std::string in) {
    Outcome o;
    orv_info(h.ctx, in, o.rsp, o.ret, o.retf);
    return o;
  }

  fs::path dir_;
  std::string last_vlsi_;
  std::string last_login_;
};

}  // namespace orv::testing
