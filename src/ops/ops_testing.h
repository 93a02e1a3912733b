// Test fixture pieces for the operations: a private directory per test, on top of the
// operation context and file helpers of ops/op_rig.h.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ops/op_rig.h"
#include "ops/operations.h"
#include "term/interrupt.h"

namespace orv::testing {

namespace fs = std::filesystem;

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
