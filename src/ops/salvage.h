// Salvage of a damaged container: every pack that passes its CRC is put at its place in
// the plain file and every other pack's range is filled with zeros. Packs stand alone
// (the cipher restarts and the run-length coder is flushed at every pack), so damage in
// one pack, or in a pack head that breaks the chain of lengths, costs only the packs it
// touches.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_source.h"
#include "io/output_sink.h"
#include "ops/op_common.h"
#include "ops/op_run.h"
#include "ops/salvage_report.h"
#include "pack/pack_codec.h"

namespace orv {

// The console and log lines after a salvage: one per damaged range, then the summary.
// `filled` says the ranges were written as zeros (decode) rather than only found (test).
std::vector<std::string> salvage_lines(const SalvageReport& report, bool filled);

// The statuses of decode and test after which salvage has something to look for.
bool salvage_can_help(int status);

// The report of a container whose packs all passed: one intact range, and `status` the
// flag its add head gave.
SalvageReport whole_report(std::int64_t packs, std::int64_t plain_size, int status);

// Shows salvage_lines as event lines and writes them to the log.
void show_salvage_lines(OpRun& ctx, const SalvageReport& report, bool filled);

// What the front of the container gave: the stored name and plain size when the file
// head passed its checksum, and where the packs begin.
struct SalvageFront {
  bool version_ok = false;
  bool filehead_ok = false;
  bool mainhead_read = false;
  std::string ofilename;
  std::uint32_t ofilesize = 0;
  std::uint32_t sizepool = 0;
  std::uint32_t count = 0;
  std::int64_t first_pack = -1;  // offset of pack 1's head; -1 when not found
};

// Scans the container `in` (of `size` bytes) for its packs. The plan it makes tells
// which pack number each intact pack has; salvage_write then writes the plain file.
class SalvagePlan {
 public:
  SalvagePlan(const FileSource& in, const PackCodec& codec);
  ~SalvagePlan();
  SalvagePlan(const SalvagePlan&) = delete;
  SalvagePlan& operator=(const SalvagePlan&) = delete;

  // The start that decode and test share: logs the salvage line, scans, and when
  // something can be recovered fills `heads` and returns true; otherwise false, with
  // `status` what ends the run (a scan failure, or the flag plain decode gives).
  bool start(OpRun& ctx, LoadedHeads& heads, int& status);
  // The end they share: writes the plan to `out` (null: only checks the packs), reads the
  // add head from `in` into `add`, sets `report` and shows its lines. 0 or a retf value.
  int finish(OpRun& ctx, FileSource& in, OutputSink* out, AddHeadValues& add,
             SalvageReport& report) const;

  // Reads the front heads and walks the packs. Returns retf::ok, retf::io_error with
  // ctx.error set, or what poll_run gives (a signal). Afterwards front(), report() and
  // the placed packs are known.
  int scan(OpRun& ctx);

  const SalvageFront& front() const { return front_; }
  // The plain size the output gets.
  std::int64_t plain_size() const { return plain_size_; }
  // Offset where the add head was found after the last pack; -1 when none was.
  std::int64_t addhead_at() const { return addhead_at_; }
  const SalvageReport& report() const { return report_; }
  // True when no pack passed, or the container had none and no file head to tell its
  // name: nothing is then written, as the credentials may as well be wrong.
  bool recovered_nothing() const;
  // The heads the result record shows: the stored name when the file head passed, the
  // plain size and pack count salvage goes by.
  void fill_heads(LoadedHeads& heads) const;

  // The add head found after the packs, read from `in` into `add` and logged as decode
  // logs it; 0 or a retf value. `add` stays empty when none was found.
  int load_add_head(OpRun& ctx, FileSource& in, AddHeadValues& add) const;

  // Writes the plain file to `out` (or only shows and logs the packs when it is null):
  // intact packs decoded again and written at their place, damaged ranges as zeros.
  // Progress and the "Load Pack" log lines as decode gives them. 0 or a retf value.
  int write(OpRun& ctx, OutputSink* out) const;

 private:
  struct Impl;

  int scan_packs();
  void read_front();
  void find_filehead(std::string_view front, std::int64_t first_pack);
  void find_end();
  void make_report();

  std::unique_ptr<Impl> impl_;
  SalvageFront front_;
  std::int64_t plain_size_ = 0;
  std::int64_t addhead_at_ = -1;
  SalvageReport report_;
};

}  // namespace orv
