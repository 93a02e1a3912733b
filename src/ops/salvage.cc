#include "ops/salvage.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "codec/checksum.h"
#include "format/binfield.h"
#include "format/heads.h"
#include "ops/status.h"
#include "pack/pack_lines.h"
#include "pack/pack_pipeline.h"
#include "pack/worker_pool.h"

namespace orv {
namespace {

constexpr std::int64_t full = pack_plain_size;
constexpr std::int64_t head = packhead_size;
// The fewest data bytes a full pack takes: 16384 equal bytes code to 65 run tokens of
// three bytes. A pack with less data is short, so it can only be the last.
constexpr std::int64_t min_full_data = 65 * 3;
// The fewest container bytes a full pack takes, head included. Two damaged packs never
// fit in less than twice this.
constexpr std::int64_t min_full_pack = head + min_full_data;
// After a pack head that cannot be trusted, the next head lies within this many bytes.
constexpr std::int64_t window = head + max_coded_pack;
// Where pack 1 can begin: after a mark head with 0..255 signature bytes, a file head with
// a name of 0..255 characters and the main head.
constexpr auto signature_at = static_cast<std::int64_t>(markhead_signature_at);
constexpr auto version_size = static_cast<std::int64_t>(version_record_size);
constexpr auto filehead_fixed = static_cast<std::int64_t>(filehead_fixed_size);
constexpr std::int64_t front_min =
    signature_at + version_size + filehead_fixed + static_cast<std::int64_t>(mainhead_size);
constexpr std::int64_t front_max = front_min + 255 + 2 * 255;
// Reads are served from a buffer this large, so the search for a pack head costs no
// system call per position.
constexpr std::size_t read_room = 4 * static_cast<std::size_t>(window);
// The search past the first window after a break looks at a position's data only when
// the chain of heads from it runs to the end of the packs, or through this many heads of
// possible lengths before it breaks (at damage again, or in bytes that are no packs).
constexpr int chain_links = 12;
// Past the first window, decoding stops while it has read more than this many bytes for
// each byte searched, beyond an allowance: bytes whose every position reads as a pack
// length (the chains of heads then tell nothing) cost a bounded time per byte.
constexpr std::int64_t decode_per_byte = 4;
constexpr std::int64_t decode_allowance = std::int64_t{16} << 20;
// The chain of heads is worked out this many positions at a time.
constexpr std::int64_t chain_chunk = std::int64_t{4} << 20;
// The search looks for a signal every this many positions.
constexpr std::int64_t poll_every = 4096;
// The scan's progress is drawn at most once for this many bytes read.
constexpr std::int64_t progress_step = std::int64_t{4} << 20;

std::uint32_t field16(const unsigned char* p) { return le_value_at(p, 2); }
std::uint32_t field32(const unsigned char* p) { return le_value_at(p, 4); }

void append_decimal(std::string& out, std::int64_t value) { out += std::to_string(value); }

// A pack that passed its CRC where it lies.
struct Found {
  std::int64_t offset = -1;  // its head; -1 for a damaged pack
  std::uint32_t sizepack = 0;
  std::uint32_t plain = 0;
  std::uint16_t crc = 0;
  std::int64_t end() const { return offset + head + sizepack; }
};

// Packs chained by their lengths, all intact; the first's number is known (> 0) or not.
struct Segment {
  std::int64_t first = 0;
  std::int64_t gap_before = -1;  // damaged packs between the previous segment and this
  std::int64_t end = 0;          // offset after its last pack
  std::vector<Found> packs;
};

// The result of reading the pack at an offset.
struct Probe {
  bool head_fits = false;  // its head reads, its length is possible and its data present
  std::uint32_t sizepack = 0;
  std::uint32_t filecrc = 0;
  bool passed = false;  // on top, it expands to 1..16384 bytes with its CRC
  Found pack;
};

// Deciphers and expands the `n` bytes of pack data `coded` holds (changing them) into
// plain[0..full); true with `f` the pack whose data lies at `data_at` when it gives
// 1..16384 bytes with the CRC `filecrc`.
bool decode_pack(const PackCodec& codec, char* coded, std::int64_t data_at, std::uint32_t n,
                 std::uint32_t filecrc, char* plain, Found& f) {
  std::size_t written = 0;
  std::uint16_t crc = 0;
  if (!codec.decode(coded, n, plain, full, written, crc)) return false;
  if (written == 0 || crc != filecrc) return false;
  f = {data_at - head, n, static_cast<std::uint32_t>(written), crc};
  return true;
}

// Packs decoded where they lie, on the pack engine's workers: the calling thread names
// them by their heads, the worker reads their data and checks them. The scan takes only
// whether each passed; the write takes their plain bytes too.
class PlacedBatch : public PoolTask {
 public:
  struct Pack {
    std::int64_t offset = 0;  // its head
    std::uint32_t sizepack = 0;
    std::uint32_t filecrc = 0;
    bool passed = false;
    bool read_failed = false;  // its data could not be read: `error` says why
    Found found;
  };

  void begin(const FileSource& in, const PackCodec& codec, bool keep) {
    in_ = &in;
    codec_ = &codec;
    keep_ = keep;
    packs.clear();
    error.clear();
  }
  void add(std::int64_t offset, std::uint32_t sizepack, std::uint32_t filecrc) {
    packs.push_back({offset, sizepack, filecrc, false, false, {}});
  }
  // The plain bytes of pack k, which passed (with keep).
  std::string_view plain(std::size_t k) const {
    return {plain_.get() + k * static_cast<std::size_t>(full), packs[k].found.plain};
  }

  // Packs whose data follow one another (each head right after the last pack) are read
  // with one call.
  void run() override {
    if (keep_ && !plain_) {
      plain_ = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(batch_packs) *
                                                      static_cast<std::size_t>(full));
    }
    for (std::size_t k = 0; k < packs.size();) {
      std::size_t last = k;
      while (last + 1 < packs.size() && last + 1 - k < static_cast<std::size_t>(batch_packs) &&
             packs[last + 1].offset == packs[last].offset + head + packs[last].sizepack) {
        ++last;
      }
      const std::int64_t from = packs[k].offset + head;
      const auto span =
          static_cast<std::size_t>(packs[last].offset + head + packs[last].sizepack - from);
      // The most a run of packs takes, and a pack's plain bytes: the same room each time.
      char* coded = scratch(run_room + static_cast<std::size_t>(full));
      const std::size_t got = in_->read_at(from, coded, span, error);
      for (; k <= last; ++k) {
        Pack& p = packs[k];
        const auto at = static_cast<std::size_t>(p.offset + head - from);
        if (at + p.sizepack > got) {
          p.read_failed = !error.empty();
          continue;
        }
        char* plain = keep_ ? plain_.get() + k * static_cast<std::size_t>(full) : coded + span;
        p.passed = decode_pack(*codec_, coded + at, p.offset + head, p.sizepack, p.filecrc, plain,
                               p.found);
      }
    }
  }

  std::vector<Pack> packs;
  std::string error;  // of a read that failed

 private:
  static constexpr std::size_t run_room =
      static_cast<std::size_t>(batch_packs) * (static_cast<std::size_t>(head) + max_coded_pack);

  const FileSource* in_ = nullptr;
  const PackCodec* codec_ = nullptr;
  bool keep_ = false;
  std::unique_ptr<char[]> plain_;  // with keep: batch_packs full packs, by index
};

// A batch of the write: packs first..last by number, the intact ones named to decode.
struct WriteBatch : PlacedBatch {
  std::int64_t first = 0;
  std::int64_t last = 0;
};

// Where the chain of pack heads from each position leads, worked out back from the end
// of the packs in chunks: a position's chain follows its length to the next head, and so
// on. A chain "reaches" the end when its last pack ends exactly where the packs end;
// otherwise it breaks after some links (at a length no full pack has, or one that runs
// past the end). Every link before the last is a possible full pack. The first pass
// keeps, for each chunk, the states of the positions right after it and, where they are
// few, its positions worth decoding; a chunk with many is worked out again when the
// search comes to it. Memory stays bounded and no byte is read more than twice.
class ChainIndex {
 public:
  ChainIndex(const FileSource& in, std::int64_t from, std::int64_t end)
      : in_(in), from_(from), end_(end) {}

  // What the chain from a position says of its data.
  enum Worth : std::uint8_t { not_worth = 0, long_chain = 1, reaches_end = 2 };

  // The first pass, from the end back to `from`; false when a signal came or a read
  // failed (`error` then says why).
  template <typename GoOn>
  bool build(std::string& error, GoOn&& go_on) {
    const std::int64_t chunks = (end_ - from_ + chain_chunk - 1) / chain_chunk;
    after_.assign(static_cast<std::size_t>(chunks), std::vector<std::uint8_t>());
    found_.assign(static_cast<std::size_t>(chunks), Kept{});
    std::vector<std::uint8_t> after(static_cast<std::size_t>(window), 0);
    for (std::int64_t c = chunks - 1; c >= 0; --c) {
      if (!go_on()) return false;
      after_[static_cast<std::size_t>(c)] = after;
      if (!work_out(c, error)) return false;
      keep_found(c);
      std::copy_n(states_.begin(), window, after.begin());
    }
    return true;
  }

  // The first position in [q, to) (from <= q, to <= end) at least `least` worth: whose
  // chain reaches the end of the packs, or (with long_chain) runs through chain_links
  // heads; `worth` says which. `to` when there is none, or when a read failed (`error`
  // then says why).
  std::int64_t next_worth_decoding(std::int64_t q, std::int64_t to, Worth least, Worth& worth,
                                   std::string& error) {
    while (q < to) {
      const std::int64_t c = (q - from_) / chain_chunk;
      const std::int64_t start = chunk_start(c);
      const std::int64_t stop = std::min(to, start + chain_chunk);
      const Kept& found = found_[static_cast<std::size_t>(c)];
      if (c != chunk_ && found.sparse(least)) {
        // The first pass kept this chunk's few positions: no need to work it out again.
        const auto at = static_cast<std::uint32_t>(q - start);
        std::int64_t best = stop;
        const auto first = [&](const std::vector<std::uint32_t>& list, Worth w) {
          const auto it = std::lower_bound(list.begin(), list.end(), at);
          if (it != list.end() && start + *it < best) {
            best = start + *it;
            worth = w;
          }
        };
        first(found.reaching, reaches_end);
        if (least == long_chain) first(found.long_ones, long_chain);
        if (best < stop) return best;
        q = stop;
        continue;
      }
      if (c != chunk_ && !work_out(c, error)) return to;
      for (; q < stop; ++q) {
        worth = static_cast<Worth>(worth_[static_cast<std::size_t>(q - start)]);
        if (worth >= least) return q;
      }
    }
    return to;
  }

 private:
  static constexpr std::uint8_t links_mask = 0x3F;
  static constexpr std::uint8_t end_mask = 0x80;
  static constexpr std::uint8_t breaks = 0x00;
  static constexpr std::uint8_t reaches = 0x80;

  // A chunk's positions worth decoding, kept by the first pass where they are few.
  struct Kept {
    static constexpr std::size_t most = chain_chunk / 256;
    bool reaching_kept = false;
    bool long_kept = false;
    std::vector<std::uint32_t> reaching;   // offsets in the chunk, ascending
    std::vector<std::uint32_t> long_ones;  // the same for long chains
    bool sparse(Worth least) const { return reaching_kept && (least > long_chain || long_kept); }
  };

  void keep_found(std::int64_t c) {
    Kept& found = found_[static_cast<std::size_t>(c)];
    // Counted first, without branches: where they are many, none are kept.
    std::size_t reaching = 0;
    std::size_t long_ones = 0;
    for (const std::uint8_t w : worth_) {
      reaching += w == reaches_end;
      long_ones += w == long_chain;
    }
    found.reaching_kept = reaching <= Kept::most;
    found.long_kept = long_ones <= Kept::most;
    if (reaching + long_ones == 0) return;
    for (std::size_t i = 0; i < worth_.size(); ++i) {
      if (found.reaching_kept && worth_[i] == reaches_end) {
        found.reaching.push_back(static_cast<std::uint32_t>(i));
      } else if (found.long_kept && worth_[i] == long_chain) {
        found.long_ones.push_back(static_cast<std::uint32_t>(i));
      }
    }
  }

  std::int64_t chunk_start(std::int64_t c) const { return from_ + c * chain_chunk; }

  // `yes` when `condition` holds, else `no`, by masks.
  static std::uint32_t choose(bool condition, std::uint32_t yes, std::uint32_t no) {
    const std::uint32_t mask = 0u - static_cast<std::uint32_t>(condition);
    return (yes & mask) | (no & ~mask);
  }

  // The states of chunk `c`'s positions, from the states after it.
  bool work_out(std::int64_t c, std::string& error) {
    const std::int64_t start = chunk_start(c);
    const std::int64_t length = std::min(chain_chunk, end_ - start);
    // A length field may reach one byte past the chunk; past the end it reads as zeros.
    const std::int64_t want = std::min(length + 1, end_ - start);
    data_.assign(static_cast<std::size_t>(length + 2), 0);
    if (in_.read_at(start, reinterpret_cast<char*>(data_.data()), static_cast<std::size_t>(want),
                    error) != static_cast<std::size_t>(want)) {
      if (error.empty()) error = "the container changed while it was read";
      return false;
    }
    states_.resize(static_cast<std::size_t>(length + window));
    worth_.resize(static_cast<std::size_t>(length));
    const std::vector<std::uint8_t>& after = after_[static_cast<std::size_t>(c)];
    std::copy(after.begin(), after.end(), states_.begin() + length);
    const std::int64_t end_at = end_ - start;  // the end of the packs, from the chunk's start
    const unsigned char* d = data_.data();
    std::uint8_t* st = states_.data();
    // Without branches: on bytes that are no packs every test goes either way.
    for (std::int64_t i = length - 1; i >= 0; --i) {
      const std::uint32_t p = field16(d + i);
      const std::uint32_t possible = p <= max_coded_pack ? 1 : 0;
      const std::int64_t next = i + head + p * possible;
      const std::uint32_t s = st[next];
      std::uint32_t links = (s & links_mask) + 1;
      links -= links >> 6;  // stays at links_mask
      std::uint32_t state = (s & end_mask) | links;
      state = choose(p < min_full_data, breaks, state);
      state = choose(next == end_at, reaches | 1, state);
      state =
          choose((p == 0) | (next > end_at) | (possible == 0) | (i + head > end_at), breaks, state);
      st[i] = static_cast<std::uint8_t>(state);
      const std::uint32_t reached = state & end_mask;
      worth_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
          choose(reached == reaches, reaches_end,
                 choose((state & links_mask) >= chain_links, long_chain, not_worth)));
    }
    chunk_ = c;
    return true;
  }

  const FileSource& in_;
  const std::int64_t from_;
  const std::int64_t end_;
  std::vector<std::vector<std::uint8_t>> after_;  // by chunk: the states after it
  std::vector<Kept> found_;                       // by chunk
  std::int64_t chunk_ = -1;                       // the chunk states_ holds
  std::vector<std::uint8_t> states_;              // its positions, then those after it
  std::vector<std::uint8_t> worth_;               // its positions worth decoding
  std::vector<std::uint8_t> data_;
};

// The scan's progress by bytes read, for a long scan only (at most once per
// progress_step bytes and when the percentage changes), as a short one is over before
// anyone could read it.
class ScanProgress {
 public:
  ScanProgress(OpEvents& events, std::int64_t total) : events_(events), total_(total) {}

  void show(std::int64_t at) {
    if (total_ <= 0 || at < shown_at_ + progress_step) return;
    const std::int64_t percent = 100 * std::min(at, total_) / total_;
    if (percent == percent_) return;
    percent_ = percent;
    shown_at_ = at;
    events_.scanned(std::min(at, total_), total_);
  }

 private:
  OpEvents& events_;
  std::int64_t total_;
  std::int64_t shown_at_ = 0;
  std::int64_t percent_ = -1;
};

}  // namespace

struct SalvagePlan::Impl {
  Impl(const FileSource& source, const PackCodec& pack_codec)
      : in(source), codec(pack_codec), size(source.size()), end(source.size()) {}

  const FileSource& in;
  const PackCodec codec;
  const std::int64_t size;
  std::int64_t end;  // where the packs end: the add head found, else the end of the file
  bool add_found = false;
  bool add_length_wrong = false;  // found by its description: its length field is damaged
  std::int64_t count = -1;        // packs of the plain file, once known
  std::int64_t last_plain = 0;    // plain length of pack `count`, when the file head tells
  int flag = retf::ok;
  std::string error;
  OpRun* ctx = nullptr;
  int stopped = retf::ok;  // a signal or a failed log ended the scan

  // The scan stops at a signal as the pack loops do; false then.
  bool go_on() {
    if (stopped == retf::ok && ctx != nullptr) stopped = poll_run(*ctx);
    return stopped == retf::ok && error.empty();
  }
  std::vector<Segment> segments;
  std::vector<Found> placed;  // by pack number - 1

  // Packs decoded at positions the scan has not passed yet, by offset.
  static constexpr std::size_t probed_room = 4096;
  std::unordered_map<std::int64_t, Probe> probed;
  std::size_t probed_limit = probed_room;
  std::int64_t scanned = 0;
  std::unique_ptr<ChainIndex> chains;
  std::int64_t searched_from = 0;  // where the search past a first window began
  // The bytes decoded there, for chains that reach the end and for the others, and
  // the count the decoding at hand adds to (null: none).
  std::int64_t decoded_reaching = 0;
  std::int64_t decoded_long = 0;
  std::int64_t* decoding = nullptr;
  ScanProgress* progress = nullptr;

  std::unique_ptr<char[]> buffer = std::make_unique<char[]>(read_room);
  std::int64_t buffer_at = 0;
  std::size_t buffer_size = 0;
  std::unique_ptr<char[]> coded = std::make_unique<char[]>(max_coded_pack);
  std::unique_ptr<char[]> plain = std::make_unique<char[]>(full);

  // The walk along an unbroken chain of lengths decodes ahead on the pack engine's
  // workers: the heads are followed on the calling thread (they need no decoding), the
  // packs they name are decoded in batches, and probe() takes the results in place of
  // decoding. As many packs go ahead as the walk has taken from the chain (at least
  // first_ahead), so the packs decoded in vain past a break are no more than those taken
  // before it, or first_ahead; what the scan finds does not change, only where the
  // packs are decoded.
  static constexpr std::int64_t first_ahead = 8;
  std::vector<PlacedBatch> slots;    // batches in flight, a ring in chain order
  std::unique_ptr<WorkerPool> pool;  // after slots: stopped first
  std::size_t slot_first = 0;        // the oldest batch in flight
  std::size_t in_flight = 0;
  std::unordered_set<std::int64_t> pending;                   // heads of packs in flight
  std::unordered_map<std::int64_t, PlacedBatch::Pack> ahead;  // decoded, not yet probed
  std::size_t ahead_limit = probed_room;
  std::int64_t chain_at = -1;    // the next head of the chain not yet sent; -1: none
  std::int64_t chain_sent = 0;   // packs of the chain sent
  std::int64_t chain_taken = 0;  // packs of the chain the walk has come to

  // Starts the workers for a container of this size, unless it is small or one thread
  // is asked for.
  void start_engine(int threads) {
    const unsigned workers = pipeline_workers(threads, batch_count(size / full + 1));
    if (workers == 0) return;
    slots = std::vector<PlacedBatch>(2 * std::size_t{workers});
    pool = std::make_unique<WorkerPool>(workers);
  }

  // Waits for every batch in flight; their results stay for probe().
  void stop_engine() {
    while (in_flight > 0) take_oldest();
    pool.reset();
  }

  void take_oldest() {
    PlacedBatch& b = slots[slot_first];
    pool->wait(b);
    for (const PlacedBatch::Pack& p : b.packs) {
      pending.erase(p.offset);
      ahead.insert_or_assign(p.offset, p);
      if (p.read_failed) read_errors.insert_or_assign(p.offset, b.error);
    }
    slot_first = (slot_first + 1) % slots.size();
    --in_flight;
    if (ahead.size() >= ahead_limit) {
      std::erase_if(ahead, [this](const auto& entry) { return entry.first < scanned; });
      ahead_limit = std::max(probed_room, 2 * ahead.size());
    }
  }
  // What a failed read of pack data decoded ahead said, by the pack's head.
  std::unordered_map<std::int64_t, std::string> read_errors;

  // The chain's next head past the walk, read alone: the workers read the data, and
  // the scan's buffer stays where the scan reads.
  bool chain_head(std::int64_t at, std::uint32_t& sizepack, std::uint32_t& filecrc) const {
    unsigned char h[head];
    std::string ignored;  // a read that fails here is met again where the walk reads
    if (at < 0 || in.read_at(at, reinterpret_cast<char*>(h), head, ignored) != head) return false;
    sizepack = field16(h);
    filecrc = field16(h + packhead_crc_at);
    return sizepack <= max_coded_pack && at + head + sizepack <= end;
  }

  // The walk is about to read the pack at `at`: the chain from there goes ahead on the
  // workers, as far as the walk has earned.
  void look_ahead(std::int64_t at) {
    if (!pool) return;
    if (!pending.contains(at) && !ahead.contains(at)) {
      // Off the chain sent (a break, or the walk's first pack): a new chain from here.
      chain_at = at;
      chain_sent = 0;
      chain_taken = 0;
    }
    ++chain_taken;
    const std::int64_t allowed = std::min(std::max(first_ahead, chain_taken),
                                          static_cast<std::int64_t>(slots.size()) * batch_packs);
    while (chain_at >= 0 && in_flight < slots.size() && chain_sent - chain_taken < allowed) {
      PlacedBatch& b = slots[(slot_first + in_flight) % slots.size()];
      b.begin(in, codec, false);
      const std::int64_t want = std::min(batch_packs, allowed - (chain_sent - chain_taken));
      for (std::int64_t k = 0; k < want && chain_at >= 0; ++k) {
        std::uint32_t sizepack = 0;
        std::uint32_t filecrc = 0;
        if (probed.contains(chain_at) || ahead.contains(chain_at) || pending.contains(chain_at) ||
            !chain_head(chain_at, sizepack, filecrc)) {
          chain_at = -1;
          break;
        }
        b.add(chain_at, sizepack, filecrc);
        chain_at += head + sizepack;
        if (packs_end_at(chain_at)) chain_at = -1;
      }
      if (b.packs.empty()) break;
      for (const PlacedBatch::Pack& p : b.packs) pending.insert(p.offset);
      chain_sent += static_cast<std::int64_t>(b.packs.size());
      pool->submit(b);
      ++in_flight;
    }
  }

  // The result decoded ahead for the pack at `at`, waiting for its batch; false when it
  // was not sent.
  bool take_ahead(std::int64_t at, PlacedBatch::Pack& pack, std::string& read_error) {
    while (pending.contains(at)) take_oldest();
    const auto found = ahead.find(at);
    if (found == ahead.end()) return false;
    pack = found->second;
    ahead.erase(found);
    if (pack.read_failed) read_error = read_errors[at];
    return true;
  }

  // The first fault in file order decides the status.
  void note(int f) {
    if (flag == retf::ok) flag = f;
  }

  // bytes [at, at + n) of the container, or null when they lie past its end.
  const unsigned char* bytes(std::int64_t at, std::size_t n) {
    if (at < 0 || at + static_cast<std::int64_t>(n) > size) return nullptr;
    if (at < buffer_at ||
        at + static_cast<std::int64_t>(n) > buffer_at + static_cast<std::int64_t>(buffer_size)) {
      buffer_at = at;
      buffer_size = in.read_at(at, buffer.get(), std::max(n, read_room), error);
      if (buffer_size < n) return nullptr;
    }
    return reinterpret_cast<const unsigned char*>(buffer.get() + (at - buffer_at));
  }

  // Deciphers and expands `n` bytes of pack data at `at`; false unless it gives 1..16384
  // bytes with the CRC `filecrc`.
  bool decode_at(std::int64_t at, std::uint32_t n, std::uint32_t filecrc, Found& f) {
    const unsigned char* data = bytes(at, n);
    if (data == nullptr) return false;
    std::memcpy(coded.get(), data, n);
    return decode_pack(codec, coded.get(), at, n, filecrc, plain.get(), f);
  }

  // A head at `at` whose length is possible and whose data ends before the add head.
  bool read_head(std::int64_t at, std::uint32_t& sizepack, std::uint32_t& filecrc) {
    const unsigned char* h = bytes(at, head);
    if (h == nullptr) return false;
    sizepack = field16(h);
    filecrc = field16(h + packhead_crc_at);
    return sizepack <= max_coded_pack && at + head + sizepack <= end;
  }

  // Reads the pack at `at`. Its data is decoded once: the result is kept until the scan
  // has passed the position.
  bool probe(std::int64_t at, Probe& p) {
    p = {};
    // A pack sent ahead had its head read when it was sent.
    PlacedBatch::Pack done;
    const bool sent = take_ahead(at, done, error);
    if (sent) {
      p.sizepack = done.sizepack;
      p.filecrc = done.filecrc;
    } else if (!read_head(at, p.sizepack, p.filecrc)) {
      return false;
    }
    if (const auto known = probed.find(at); known != probed.end()) {
      p = known->second;
      return p.passed;
    }
    p.head_fits = true;
    if (decoding != nullptr) *decoding += p.sizepack;
    if (sent) {
      p.passed = done.passed;
      if (done.passed) p.pack = done.found;
    } else {
      p.passed = decode_at(at + head, p.sizepack, p.filecrc, p.pack);
    }
    if (!error.empty()) return false;
    if (probed.size() >= probed_limit) {
      std::erase_if(probed, [this](const auto& entry) { return entry.first < scanned; });
      probed_limit = std::max(probed_room, 2 * probed.size());
    }
    probed.emplace(at, p);
    return p.passed;
  }

  // The scan has come to `at`: no position before it is read again.
  void reach(std::int64_t at) {
    scanned = at;
    if (progress != nullptr) progress->show(at);
  }

  // Whether pack `number` (0: not known) may have the plain length `f` has.
  bool fits(std::int64_t number, const Found& f) const {
    if (number > 0 && count >= 0) {
      if (number > count) return false;
      return f.plain == (number < count ? full : last_plain);
    }
    if (f.plain == full) return true;
    return !add_found || f.end() == end;  // a shorter pack can only be the last
  }

  bool accept(std::int64_t at, std::int64_t number, Found& f) {
    Probe p;
    if (!probe(at, p) || !fits(number, p.pack)) return false;
    f = p.pack;
    return true;
  }

  // True when `at` is where the packs stop: the add head found, or the end of the file.
  bool packs_end_at(std::int64_t at) const { return at == size || (add_found && at == end); }

  // Where a pack ends, the next pack, the add head or the end of the file begins.
  bool successor_ok(std::int64_t at) {
    if (packs_end_at(at)) return true;
    Found f;
    return accept(at, 0, f);
  }

  // The add head ends the file: its first field is the container's length and its
  // description runs to the end. Found from the end, it bounds the last pack. Bytes cut
  // from or added to the middle leave a length that no longer fits: the add head is then
  // known by its description's length and checksum, and the length is damage.
  void find_addhead() {
    const std::int64_t tail = std::min<std::int64_t>(
        size, static_cast<std::int64_t>(addhead_fixed_size + max_description));
    const unsigned char* t = bytes(size - tail, static_cast<std::size_t>(tail));
    if (t == nullptr) return;
    const auto fixed = static_cast<std::int64_t>(addhead_fixed_size);
    for (const bool length_fits : {true, false}) {
      for (std::int64_t d = 0; d + fixed <= tail; ++d) {
        const std::int64_t at = size - fixed - d;
        const unsigned char* a = t + (at - (size - tail));
        if (at < front_min || field16(a + addhead_description_length_at) != d) continue;
        const bool found =
            length_fits ? field32(a) == size
                        : field16(a + addhead_description_length_at + 2) ==
                              checksum(std::string_view(reinterpret_cast<const char*>(a) + fixed,
                                                        static_cast<std::size_t>(d)),
                                       0, checksum_default_width);
        if (found) {
          end = at;
          add_found = true;
          add_length_wrong = !length_fits;
          return;
        }
      }
    }
  }

  void start_segment(std::int64_t at, std::int64_t first, std::int64_t gap) {
    segments.push_back({first, gap, at, {}});
  }

  std::int64_t next_number() const {
    const Segment& s = segments.back();
    return s.first > 0 ? s.first + static_cast<std::int64_t>(s.packs.size()) : 0;
  }

  // How many damaged packs lie in [from, to) when it can be told: none, when the bytes
  // decode as the pack the head at `from` names with only its length damaged (`recovered`
  // gets it); one, when a second could not fit; else -1.
  std::int64_t gap_packs(std::int64_t from, std::int64_t to, Found& recovered) {
    const unsigned char* h = bytes(from, head);
    const std::int64_t n = to - from - head;
    if (h != nullptr && n > 0 && n <= max_coded_pack) {
      const std::uint32_t filecrc = field16(h + packhead_crc_at);
      Found f;
      if (decode_at(from + head, static_cast<std::uint32_t>(n), filecrc, f) && f.plain == full) {
        recovered = f;
        return 0;
      }
    }
    return to - from < 2 * min_full_pack ? 1 : -1;
  }

  // Whether a pack at `q` may start the packs after a broken chain: it passes its CRC
  // and is followed by another that does, or by the end of the packs; a short pack only
  // by the end. The checks that read only heads come before any decode.
  bool resumes_at(std::int64_t q) {
    std::uint32_t sizepack = 0;
    std::uint32_t filecrc = 0;
    if (!read_head(q, sizepack, filecrc)) return false;
    const std::int64_t r = q + head + sizepack;
    const bool last = packs_end_at(r);
    if (sizepack < min_full_data && !last) return false;
    if (!last) {
      std::uint32_t next_size = 0;
      std::uint32_t next_crc = 0;
      if (!read_head(r, next_size, next_crc)) return false;
      // A short pack after it would have to end the packs.
      if (add_found && next_size < min_full_data && r + head + next_size != end) return false;
    }
    Found f;
    if (!accept(q, 0, f) || (f.plain < full && !last)) return false;
    return successor_ok(r);
  }

  // Past the first window after a break, only positions whose chain of heads leads
  // somewhere are decoded (ChainIndex), and only as long as the decoding keeps within
  // its share of the bytes searched, counted apart for chains that reach the end: the
  // first such position in [q, to), else `to`.
  std::int64_t next_worth_decoding(std::int64_t q, std::int64_t to) {
    if (chains == nullptr) {
      chains = std::make_unique<ChainIndex>(in, q, end);
      if (!chains->build(error, [this] { return go_on(); })) return to;
      searched_from = q;
    }
    while (q < to) {
      const std::int64_t share = decode_allowance + decode_per_byte * (q - searched_from);
      if (decoded_reaching > share && decoded_long > share) {
        // Nothing is decoded until the share has grown past the smaller count.
        const std::int64_t spent = std::min(decoded_reaching, decoded_long);
        q = std::min(to, q + (spent - share) / decode_per_byte + 1);
        continue;
      }
      ChainIndex::Worth worth = ChainIndex::not_worth;
      const auto least = decoded_long > share ? ChainIndex::reaches_end : ChainIndex::long_chain;
      const std::int64_t at = chains->next_worth_decoding(q, to, least, worth, error);
      if (at == to) return to;
      std::int64_t& spent = worth == ChainIndex::reaches_end ? decoded_reaching : decoded_long;
      if (spent <= decode_allowance + decode_per_byte * (at - searched_from)) {
        decoding = &spent;
        return at;
      }
      q = at + 1;
    }
    return to;
  }

  // Looks for the next pack after a broken chain at `pos`: every position of the window
  // after it, and past that the positions worth decoding. True with `pos` at the pack
  // found; false when none is left before the end.
  bool resync(std::int64_t& pos, std::int64_t& gap, Found& recovered) {
    const std::int64_t broken = pos;
    const std::int64_t near = std::min(broken + 1 + window, end);
    for (std::int64_t from = broken + 1; from < end; from += poll_every) {
      reach(from);
      if (!go_on()) break;
      const std::int64_t to = std::min(from + poll_every, end);
      for (std::int64_t q = from; q < to; ++q) {
        decoding = nullptr;
        if (q >= near) {
          q = next_worth_decoding(q, to);
          if (q == to) break;
        }
        scanned = q;
        const bool resumes = resumes_at(q);
        decoding = nullptr;
        if (!resumes) {
          if (!error.empty()) break;
          continue;
        }
        pos = q;
        gap = q < near ? gap_packs(broken, q, recovered) : -1;
        return true;
      }
    }
    pos = end;
    return false;
  }

  void walk(std::int64_t pos, std::int64_t first) {
    start_segment(pos, first, -1);
    while (go_on()) {
      const std::int64_t n = next_number();
      if ((n > 0 && count >= 0 && n > count) || pos >= end) break;
      reach(pos);
      look_ahead(pos);
      Probe p;
      if (probe(pos, p) && fits(n, p.pack)) {
        segments.back().packs.push_back(p.pack);
        pos = segments.back().end = p.pack.end();
        if (p.pack.plain < full && count < 0) break;  // the last pack
        continue;
      }
      note(p.head_fits ? retf::auth_failed : retf::damaged);
      // A damaged pack whose length reads points at the next pack.
      if (p.head_fits) {
        const std::int64_t r = pos + head + p.sizepack;
        Found f;
        if (packs_end_at(r)) break;
        if (accept(r, n > 0 ? n + 1 : 0, f)) {
          pos = r;
          start_segment(r, n > 0 ? n + 1 : 0, 1);
          continue;
        }
      }
      note(retf::damaged);  // the chain of lengths is broken here
      std::int64_t gap = -1;
      Found recovered;
      if (!resync(pos, gap, recovered)) break;
      if (gap == 0) {  // only the length was damaged: the pack itself is whole
        segments.back().packs.push_back(recovered);
        segments.back().end = pos;
        continue;
      }
      start_segment(pos, n > 0 && gap > 0 ? n + gap : 0, gap);
    }
  }

  // Pack numbers for the segments that could not be counted from the front, counted
  // back from the last pack when the packs reach the add head.
  void number_segments() {
    for (std::size_t s = 1; s < segments.size(); ++s) {
      Segment& cur = segments[s];
      const Segment& prev = segments[s - 1];
      if (cur.first == 0 && prev.first > 0 && cur.gap_before > 0) {
        cur.first = prev.first + static_cast<std::int64_t>(prev.packs.size()) + cur.gap_before;
      }
    }
    Segment& last = segments.back();
    if (count >= 0 && last.first == 0 && !last.packs.empty() && add_found && last.end == end) {
      last.first = count - static_cast<std::int64_t>(last.packs.size()) + 1;
    }
    for (std::size_t s = segments.size() - 1; s > 0; --s) {
      Segment& prev = segments[s - 1];
      const Segment& cur = segments[s];
      if (prev.first == 0 && cur.first > 0 && cur.gap_before > 0) {
        prev.first = cur.first - cur.gap_before - static_cast<std::int64_t>(prev.packs.size());
      }
    }
  }

  // Without a plain size to trust, the file ends with the last pack found.
  void count_from_packs() {
    if (count >= 0) return;
    count = 0;
    for (const Segment& s : segments) {
      if (s.first > 0 && !s.packs.empty()) {
        count = std::max(count, s.first + static_cast<std::int64_t>(s.packs.size()) - 1);
      }
    }
    for (const Segment& s : segments) {
      const std::int64_t k = count - s.first;
      if (s.first > 0 && k >= 0 && k < static_cast<std::int64_t>(s.packs.size())) {
        last_plain = s.packs[static_cast<std::size_t>(k)].plain;
      }
    }
  }

  void place() {
    placed.assign(static_cast<std::size_t>(count), Found{});
    for (const Segment& s : segments) {
      if (s.first <= 0) continue;
      for (std::size_t j = 0; j < s.packs.size(); ++j) {
        const std::int64_t number = s.first + static_cast<std::int64_t>(j);
        if (number >= 1 && number <= count && fits(number, s.packs[j])) {
          placed[static_cast<std::size_t>(number - 1)] = s.packs[j];
        }
      }
    }
  }
};

SalvagePlan::SalvagePlan(const FileSource& in, const PackCodec& codec)
    : impl_(std::make_unique<Impl>(in, codec)) {}

SalvagePlan::~SalvagePlan() = default;

int SalvagePlan::scan(OpRun& ctx) {
  Impl& m = *impl_;
  m.ctx = &ctx;
  ScanProgress progress(ctx.events, m.size);
  m.progress = &progress;
  m.start_engine(ctx.threads);
  const int status = scan_packs();
  m.stop_engine();
  m.progress = nullptr;
  return status;
}

int SalvagePlan::scan_packs() {
  Impl& m = *impl_;
  OpRun& ctx = *m.ctx;
  m.find_addhead();
  read_front();
  if (!front_.version_ok) m.note(retf::bad_version);
  const bool sizes_agree = front_.filehead_ok && front_.mainhead_read &&
                           front_.ofilesize <= max_plain_size &&
                           pack_count(front_.ofilesize) == front_.count;
  if (!sizes_agree) m.note(retf::damaged);
  // The plain size counts when the file head and the main head agree on it, or when the
  // file head is all there is.
  const bool size_known = sizes_agree || (front_.first_pack < 0 && front_.filehead_ok &&
                                          front_.ofilesize <= max_plain_size);
  if (size_known) {
    m.count = pack_count(front_.ofilesize);
    m.last_plain = front_.ofilesize - (m.count - 1) * full;
  }
  if (front_.first_pack >= 0 && m.error.empty()) {
    m.walk(front_.first_pack, 1);
    m.number_segments();
    find_end();
  } else {
    m.note(retf::damaged);
  }
  if (m.stopped != retf::ok) return m.stopped;
  if (!m.error.empty()) {
    ctx.error = m.error;
    return retf::io_error;
  }
  m.count_from_packs();
  m.place();
  if (size_known) {
    plain_size_ = front_.ofilesize;
  } else {
    plain_size_ = m.count == 0 ? 0 : (m.count - 1) * full + m.last_plain;
  }
  make_report();
  return retf::ok;
}

void SalvagePlan::read_front() {
  Impl& m = *impl_;
  const auto n = static_cast<std::size_t>(std::min<std::int64_t>(m.size, front_max + head));
  const unsigned char* b = m.bytes(0, n);
  if (b == nullptr) return;
  const std::string_view all(reinterpret_cast<const char*>(b), n);
  StringSource s(all);
  std::string version;
  if (load_markhead(s, version)) {
    front_.version_ok = version_matches(version);
    if (load_filehead(s, front_.ofilename, front_.ofilesize)) {
      front_.filehead_ok = true;
      front_.mainhead_read = load_mainhead(s, front_.sizepool, front_.count);
      if (front_.mainhead_read) front_.first_pack = static_cast<std::int64_t>(s.position());
      return;
    }
  }
  // The file head fails: pack 1 is looked for where it can begin, and then a file head
  // that ends right before its main head.
  const std::string copy(all);
  for (std::int64_t q = front_min; q < static_cast<std::int64_t>(copy.size()); ++q) {
    Found f;
    if (!m.accept(q, 1, f) || !m.successor_ok(f.end())) continue;
    front_.first_pack = q;
    find_filehead(copy, q);
    return;
  }
}

void SalvagePlan::find_filehead(std::string_view front, std::int64_t first_pack) {
  const std::int64_t mainhead = first_pack - static_cast<std::int64_t>(mainhead_size);
  for (std::int64_t s = 0; s <= 255; ++s) {
    const std::int64_t at = signature_at + s + version_size;
    if (at >= mainhead) break;
    const auto l = static_cast<unsigned char>(front[static_cast<std::size_t>(at)]);
    if (at + filehead_fixed + 2 * l != mainhead) continue;
    StringSource fh(front.substr(static_cast<std::size_t>(at)));
    if (!load_filehead(fh, front_.ofilename, front_.ofilesize)) continue;
    front_.filehead_ok = true;
    front_.mainhead_read = load_mainhead(fh, front_.sizepool, front_.count);
    return;
  }
}

void SalvagePlan::find_end() {
  Impl& m = *impl_;
  const Segment& last = m.segments.back();
  std::int64_t at = -1;
  if (last.first > 0) at = last.end;
  if (at >= 0 && m.add_found && at == m.end) {
    addhead_at_ = at;
    if (m.add_length_wrong) m.note(retf::damaged);
    return;
  }
  // An add head that the length check of decode accepts where the packs end.
  if (at >= 0) {
    const unsigned char* a = m.bytes(at, addhead_fixed_size);
    if (a != nullptr) {
      const std::uint32_t d = field16(a + addhead_description_length_at);
      if (field32(a) == m.size && d <= max_description &&
          at + static_cast<std::int64_t>(addhead_fixed_size) + d <= m.size) {
        addhead_at_ = at;
        return;
      }
    }
  }
  m.note(retf::damaged);
  if (m.add_found) addhead_at_ = m.end;
}

void SalvagePlan::make_report() {
  Impl& m = *impl_;
  report_ = {};
  report_.packs = m.count;
  report_.status = m.flag;
  for (std::int64_t i = 1; i <= m.count; ++i) {
    const bool intact = m.placed[static_cast<std::size_t>(i - 1)].offset >= 0;
    const std::int64_t start = (i - 1) * full;
    const std::int64_t length = i < m.count ? full : plain_size_ - start;
    if (intact) {
      ++report_.salvaged;
    } else {
      report_.lost += length;
    }
    if (!report_.ranges.empty() && report_.ranges.back().intact == intact) {
      report_.ranges.back().last_pack = i;
      report_.ranges.back().length += length;
    } else {
      report_.ranges.push_back({i, i, start, length, intact});
    }
  }
  // Packs the plain size counts but the container ends without: damage, found last.
  if (report_.status == retf::ok && report_.salvaged < report_.packs) {
    report_.status = retf::damaged;
  }
}

bool SalvagePlan::start(OpRun& ctx, LoadedHeads& heads, int& status) {
  log_line(ctx, "----------------------------- Salvage");
  status = scan(ctx);
  if (status != retf::ok) return false;
  if (recovered_nothing()) {
    status = report_.status;
    return false;
  }
  fill_heads(heads);
  return true;
}

int SalvagePlan::finish(OpRun& ctx, FileSource& in, OutputSink* out, AddHeadValues& add,
                        SalvageReport& report) const {
  if (const int status = write(ctx, out); status != retf::ok) return status;
  if (load_add_head(ctx, in, add) == retf::io_error) return retf::io_error;
  report = report_;
  show_salvage_lines(ctx, report, out != nullptr);
  return retf::ok;
}

int SalvagePlan::load_add_head(OpRun& ctx, FileSource& in, AddHeadValues& add) const {
  if (addhead_at_ < 0) return retf::ok;
  if (!in.seek(addhead_at_)) return read_failure(ctx, in);
  return orv::load_add_head(ctx, in, impl_->size, add);
}

bool SalvagePlan::recovered_nothing() const {
  return report_.salvaged == 0 && (report_.packs > 0 || !front_.filehead_ok);
}

void SalvagePlan::fill_heads(LoadedHeads& heads) const {
  heads.ofilename = front_.filehead_ok ? front_.ofilename : std::string();
  heads.ofilesize = static_cast<std::uint32_t>(plain_size_);
  heads.sizepool = front_.sizepool;
  heads.count = static_cast<std::uint32_t>(report_.packs);
}

// The packs go through the pack engine as decode's do: batches of pack numbers, their
// intact packs decoded again on the workers, taken back in order.
int SalvagePlan::write(OpRun& ctx, OutputSink* out) const {
  Impl& m = *impl_;
  OpEvents& progress = ctx.events;
  progress.packs_begin(m.count);
  PackLines lines;
  const bool log = ctx.log.enabled();
  // Each pack's bytes go to the output as it is taken back, gathered by the output's own
  // buffer: here that was faster than holding the batches for writes of many parts.
  HeldWrites held(nullptr);
  // The zeros of damaged packs not yet written: a run of them goes out at once, as a
  // hole where the output's file system has holes.
  std::int64_t zeros = 0;
  const auto write_zeros = [&] {
    const bool written = zeros == 0 || out->write_zeros(zeros);
    zeros = 0;
    return written;
  };
  const auto consume = [&](WriteBatch& b) {
    std::size_t k = 0;
    for (std::int64_t i = b.first; i <= b.last; ++i) {
      progress.pack(i);
      const Found& f = m.placed[static_cast<std::size_t>(i - 1)];
      const std::int64_t length = i < m.count ? full : plain_size_ - (i - 1) * full;
      if (f.offset >= 0) {
        if (out != nullptr) {
          const PlacedBatch::Pack& again = b.packs[k];
          if (again.read_failed) {
            ctx.error = b.error;
            return retf::io_error;
          }
          if (!again.passed || again.found.plain != f.plain) {
            return retf::damaged;  // the container changed while it was read
          }
          if (!write_zeros() || !out->write(b.plain(k++))) return output_failed(ctx, *out);
        }
        if (log) {
          lines.clear();
          lines.add("Load", i, f.sizepack, f.plain, f.crc);
          ctx.log.add_text_lines(lines.text(1));
        }
      } else {
        zeros += length;
      }
      if (const int status = poll_run(ctx); status != retf::ok) return status;
    }
    return retf::ok;
  };
  PackPipeline<WriteBatch> pipeline(ctx.threads, batch_count(m.count), held);
  const int status = pipeline.run(
      [&](WriteBatch& b, std::int64_t k) {
        b.begin(m.in, m.codec, true);
        b.first = k * batch_packs + 1;
        b.last = std::min(m.count, b.first + batch_packs - 1);
        for (std::int64_t i = b.first; out != nullptr && i <= b.last; ++i) {
          const Found& f = m.placed[static_cast<std::size_t>(i - 1)];
          if (f.offset >= 0) b.add(f.offset, f.sizepack, f.crc);
        }
        return true;
      },
      consume, [] { return retf::ok; });
  if (status != retf::ok) return status;
  if (out != nullptr && !write_zeros()) return output_failed(ctx, *out);
  return retf::ok;
}

bool salvage_can_help(int status) {
  return status == retf::auth_failed || status == retf::bad_version || status == retf::damaged;
}

SalvageReport whole_report(std::int64_t packs, std::int64_t plain_size, int status) {
  SalvageReport report;
  report.packs = packs;
  report.salvaged = packs;
  report.status = status;
  if (packs > 0) report.ranges.push_back({1, packs, 0, plain_size, true});
  return report;
}

void show_salvage_lines(OpRun& ctx, const SalvageReport& report, bool filled) {
  for (const std::string& line : salvage_lines(report, filled)) {
    ctx.events.line(line);
    log_line(ctx, line);
  }
}

std::string salvage_map_text(const SalvageReport& report) {
  std::string text;
  for (const SalvageRange& r : report.ranges) {
    append_decimal(text, r.start);
    text += ' ';
    append_decimal(text, r.length);
    text += r.intact ? " intact\n" : " damaged\n";
  }
  return text;
}

std::vector<std::string> salvage_lines(const SalvageReport& report, bool filled) {
  std::vector<std::string> lines;
  for (const SalvageRange& r : report.ranges) {
    if (r.intact) continue;
    std::string line = r.first_pack == r.last_pack ? "pack " : "packs ";
    append_decimal(line, r.first_pack);
    if (r.last_pack != r.first_pack) {
      line += '-';
      append_decimal(line, r.last_pack);
    }
    line += ": bytes ";
    append_decimal(line, r.start);
    line += '-';
    append_decimal(line, r.start + r.length - 1);
    line += filled ? " filled with zeros" : " damaged";
    lines.push_back(std::move(line));
  }
  std::string summary = filled ? "Salvaged " : "Intact ";
  append_decimal(summary, report.salvaged);
  summary += " of ";
  append_decimal(summary, report.packs);
  summary += " packs; ";
  append_decimal(summary, report.lost);
  summary += " bytes lost";
  lines.push_back(std::move(summary));
  return lines;
}

}  // namespace orv
