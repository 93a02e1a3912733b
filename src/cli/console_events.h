// The operations' events as a run shows them: each line on the console, the packs on the
// progress bar.
#pragma once

#include <cstdint>
#include <string_view>

#include "cli/driver_dispatch.h"
#include "ops/op_env.h"
#include "term/console.h"
#include "ui/pack_progress.h"
#include "ui/progress_bar.h"

namespace orv {

class ConsoleEvents : public OpEvents {
 public:
  ConsoleEvents(Console& console, ProgressBar& bar) : screen_(console, bar) {}

  void line(std::string_view text) override { screen_.line(text); }
  void pass_title(std::string_view text) override { screen_.pass_title(text); }
  void second_pass(bool keep_title) override { screen_.second_pass(keep_title); }
  void packs_begin(std::int64_t count) override {
    seen_ = {0, count};
    screen_.packs_begin(count);
  }
  void pack(std::int64_t i) override {
    seen_.last = i;
    screen_.pack(i);
  }
  // The pack the last loop reached: the damaged one when a pack failed its CRC.
  const PacksSeen& packs_seen() const { return seen_; }
  void scanned(std::int64_t at, std::int64_t total) override { screen_.scanned(at, total); }

 private:
  PackScreen screen_;
  PacksSeen seen_;
};

}  // namespace orv
