// Test fixture for whole runs of the driver: a private working directory, an in-memory
// screen, scripted keys, a fixed clock and scripted random draws.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/driver.h"
#include "codec/random_source_testing.h"
#include "format/datetime_testing.h"
#include "ops/op_rig.h"
#include "term/interrupt.h"
#include "term/memory_screen_testing.h"

namespace orv::testing {

namespace fs = std::filesystem;

inline unsigned mode_of(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777u : 0u;
}

// The value of the text entry `name` in a parameter file's text: the rest of the line
// that begins "NAME=s:", "" when no line does.
inline std::string cfg_value(const std::string& text, std::string_view name) {
  const std::string prefix = std::string(name) + "=s:";
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find("\r\n", at), text.size());
    if (text.compare(at, prefix.size(), prefix) == 0) {
      return text.substr(at + prefix.size(), end - at - prefix.size());
    }
    at = end + 2;
  }
  return {};
}

// Keys that type each of `values` and press Enter after it: the answers to the prompts.
inline ScriptedKeys answers(const std::vector<std::string>& values) {
  ScriptedKeys keys;
  for (const auto& v : values) keys.text(v).enter();
  return keys;
}

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "orv-driver-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    fs::create_directory(dir_ / "bin");
    clear_pending_signal();
  }
  void TearDown() override {
    clear_pending_signal();
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }

  // One whole run on a fresh screen; the program seems to live in <dir>/bin.
  int run(std::vector<std::string> args, ScriptedKeys keys = {}) {
    keys_used = std::move(keys);
    return run_with(std::move(args), keys_used);
  }
  int run_with(std::vector<std::string> args, KeySource& keys) {
    screen = MemoryScreen();
    DriverEnv env{(dir_ / "bin" / "orv").string(), clock, random, terminal_to_ask,
                  before_report_check};
    return run_driver(args, screen, keys, env);
  }

  // The first screen row holding `text`, 0 when none does.
  int find_row(std::string_view text) const {
    for (int r = 1; r <= Console::rows; ++r) {
      if (screen.row_full(r).find(text) != std::string::npos) return r;
    }
    return 0;
  }

  // True when a line the run printed starts with `start`.
  bool shows_line(std::string_view start) const {
    for (const std::string& line : lines()) {
      if (line.starts_with(start)) return true;
    }
    return false;
  }

  // The value a row of the last result box shows; `label` as in "VLSI       : ".
  std::string box(const std::string& label) const {
    for (const auto& line : lines()) {
      if (line.rfind("|" + label, 0) == 0) return line.substr(14);
    }
    return "<no row>";
  }

  // Every text line the run printed (ended lines, then the unfinished one).
  std::vector<std::string> lines() const {
    std::vector<std::string> all = screen.transcript();
    if (!screen.pending().empty()) all.push_back(screen.pending());
    return all;
  }

  // The screen holds `text` from row 1 on (wrapped at 80 columns) in grey on black, and
  // nothing else but, when given, the `reason` line right below it.
  void expect_alone(const std::string& text, const std::string& reason = {}) const {
    const auto width = static_cast<std::size_t>(Console::columns);
    int r = 1;
    for (std::size_t at = 0; at < text.size() || r == 1; at += width, ++r) {
      const std::string part = at < text.size() ? text.substr(at, width) : std::string();
      EXPECT_EQ(screen.row_full(r).substr(0, part.size()), part) << "row " << r;
      for (int c = 1; c <= static_cast<int>(part.size()); ++c) {
        EXPECT_EQ(screen.fg(r, c), 7) << "row " << r << " column " << c;
        EXPECT_EQ(screen.bg(r, c), 0) << "row " << r << " column " << c;
      }
    }
    if (!reason.empty()) {
      EXPECT_EQ(screen.row_text(r), reason) << "row " << r;
      ++r;
    }
    for (; r <= Console::rows; ++r) EXPECT_EQ(screen.row_text(r), "") << "row " << r;
  }

  fs::path dir_;
  fs::path old_cwd_;
  MemoryScreen screen;
  ScriptedKeys keys_used;
  FixedClock clock{"12-21-2024", "10:26:07"};
  ScriptedRandom random{{0.25, 0.5, 0.75}};
  bool terminal_to_ask = false;                                 // as when the keys are piped in
  std::function<void(const std::string&)> before_report_check;  // DriverEnv's
};

// Scripted keys that keep a copy of the screen as it is when each key is awaited.
class WatchingKeys : public KeySource {
 public:
  WatchingKeys(const MemoryScreen& screen, ScriptedKeys keys)
      : screen_(screen), keys_(std::move(keys)) {}
  std::string read_key() override {
    seen.push_back(screen_);
    return keys_.read_key();
  }
  std::vector<MemoryScreen> seen;

 private:
  const MemoryScreen& screen_;
  ScriptedKeys keys_;
};

}  // namespace orv::testing
