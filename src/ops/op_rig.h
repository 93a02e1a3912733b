// What tests, fuzz targets and seed makers need to run an operation reproducibly: an
// operation environment on an in-memory screen and log, a scripted random source and a
// fixed clock, drawn as the driver draws a run. No test framework, so the fuzz tools can
// use it too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "codec/checksum.h"
#include "codec/random_source_testing.h"
#include "codec/tcd04.h"
#include "format/binfield.h"
#include "format/datetime_testing.h"
#include "format/heads.h"
#include "io/file_rig.h"
#include "io/log_sink.h"
#include "ops/op_env.h"
#include "ops/operations.h"
#include "ops/status.h"
#include "term/memory_screen_testing.h"
#include "text/product.h"
#include "ui/pack_progress.h"
#include "ui/progress_bar.h"

namespace orv {

// What Outcome::ret reads when the operation returned its value.
inline constexpr int ret_done = -1;

}  // namespace orv

namespace orv::testing {

namespace fs = std::filesystem;

// A container of an empty plain file whose file head stores `name` exactly as given (the
// encoder would store only its base name), with `description` in its add head.
inline std::string empty_container(std::string_view name, std::string_view description = "") {
  ScriptedRandom rnd({0.5});
  std::string c;
  save_markhead(c, product_banner, "3.00");
  c.push_back(static_cast<char>(name.size()));
  c += le_field(checksum(name, 0, 16), 2);
  c += tcd04(name, tcd04_encode_mode, rnd);
  c += le_field(0, 4);
  save_mainhead(c, 0, 0);
  save_addhead(c, static_cast<std::uint32_t>(c.size() + addhead_fixed_size + description.size()),
               "12-21-2024", "10:26:07", description);
  return c;
}

// The events of an operation drawn as the driver draws them: the lines and the progress
// bar on `console`.
class ScreenEvents : public OpEvents {
 public:
  ScreenEvents(Console& console, ProgressBar& bar) : screen_(console, bar) {}
  void line(std::string_view text) override { screen_.line(text); }
  void pass_title(std::string_view text) override { screen_.pass_title(text); }
  void second_pass(bool keep_title) override { screen_.second_pass(keep_title); }
  void packs_begin(std::int64_t count) override { screen_.packs_begin(count); }
  void pack(std::int64_t i) override { screen_.pack(i); }
  void scanned(std::int64_t at, std::int64_t total) override { screen_.scanned(at, total); }

 private:
  PackScreen screen_;
};

struct Harness {
  // `threads` code the packs: 0 sizes the pool to the machine, 1 keeps them inline.
  explicit Harness(int threads = 0) { env.threads = threads; }

  MemoryScreen screen;
  MemoryLog log;
  ProgressBar bar;
  ScriptedRandom random{{0.5}};
  FixedClock clock{"12-21-2024", "10:26:07"};
  ScreenEvents events{screen, bar};
  OpEnv env{log, events, random, clock};
  // What the requests made with this harness say of the standard streams and the name
  // encode stores.
  bool stdin_input = false;
  bool stdout_output = false;
  std::string stored_name;
  // The Fault of the last operation run with it (flag 0 after a success).
  Fault fault;
};

// The result of one operation call, whichever operation it was.
struct Outcome {
  int ret = 0;              // ret_done when the operation returned a value, else 0
  int retf = 0;             // the Fault's flag; 0 with a value
  std::string record;       // the result record of the value; "" after a Fault
  Credentials credentials;  // encode and decode: as the result gives them
  ContainerFacts facts;     // empty after a Fault
  std::optional<SalvageReport> salvage;
  bool name_shortened = false;  // decode: the stored name was cut to fit

  bool operator==(const Outcome&) const = default;
};

// The Outcome of `result`; its Fault, if any, also kept in `h`.
template <class T>
Outcome outcome_of(Harness& h, const Result<T>& result) {
  Outcome o;
  if (!result) {
    h.fault = result.fault();
    o.retf = h.fault.flag;
    return o;
  }
  h.fault = {};
  o.ret = ret_done;
  o.facts = result->facts;
  if constexpr (std::is_same_v<T, Info>) {
    o.record = result_record(result->facts);
  } else {
    o.credentials = result->credentials;
    o.record = result_record(result->facts, &o.credentials.code, &o.credentials.login);
  }
  if constexpr (std::is_same_v<T, Decoded>) {
    o.salvage = result->salvage;
    o.name_shortened = result->name_shortened;
  }
  return o;
}

}  // namespace orv::testing
