#include "ops/salvage.h"

#include <algorithm>
#include <cstring>

#include "format/heads.h"
#include "ops/status.h"
#include "pack/pack_lines.h"

namespace orv {
namespace {

constexpr std::int64_t full = pack_plain_size;
constexpr std::int64_t head = packhead_size;
// The fewest container bytes a full pack takes, head included: 16384 equal bytes code
// to 65 run tokens of three bytes. Two damaged packs never fit in less than twice this.
constexpr std::int64_t min_full_pack = head + 65 * 3;
// After a pack head that cannot be trusted, the next head lies within this many bytes.
constexpr std::int64_t window = head + max_coded_pack;
// Where pack 1 can begin: after a mark head with 0..255 signature bytes, a file head with
// a name of 0..255 characters and the main head.
constexpr std::int64_t signature_at = 1;
constexpr std::int64_t version_size = 4;
constexpr std::int64_t filehead_fixed = 7;
constexpr std::int64_t front_min = signature_at + version_size + filehead_fixed + mainhead_size;
constexpr std::int64_t front_max = front_min + 255 + 2 * 255;
// The add head's fixed fields: container length (4), date and time (4), description
// length (2), description checksum (2).
constexpr std::int64_t description_length_at = 8;
// Reads are served from a buffer this large, so the search for a pack head costs no
// system call per position.
constexpr std::size_t read_room = 4 * static_cast<std::size_t>(window);

std::uint32_t le16(const unsigned char* p) { return p[0] | (std::uint32_t{p[1]} << 8); }
std::uint32_t le32(const unsigned char* p) { return le16(p) | (le16(p + 2) << 16); }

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

}  // namespace

struct SalvagePlan::Impl {
  Impl(const FileSource& source, const PackCodec& pack_codec)
      : in(source), codec(pack_codec), size(source.size()), end(source.size()) {}

  const FileSource& in;
  const PackCodec codec;
  const std::int64_t size;
  std::int64_t end;  // where the packs end: the add head found, else the end of the file
  bool add_found = false;
  std::int64_t count = -1;      // packs of the plain file, once known
  std::int64_t last_plain = 0;  // plain length of pack `count`, when the file head tells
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

  std::unique_ptr<char[]> buffer = std::make_unique<char[]>(read_room);
  std::int64_t buffer_at = 0;
  std::size_t buffer_size = 0;
  std::unique_ptr<char[]> coded = std::make_unique<char[]>(max_coded_pack);
  std::unique_ptr<char[]> plain = std::make_unique<char[]>(full);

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
    std::size_t written = 0;
    std::uint16_t crc = 0;
    if (!codec.decode(coded.get(), n, plain.get(), full, written, crc)) return false;
    if (written == 0 || crc != filecrc) return false;
    f = {at - head, n, static_cast<std::uint32_t>(written), crc};
    return true;
  }

  // A head at `at` whose length is possible and whose data ends before the add head.
  bool read_head(std::int64_t at, std::uint32_t& sizepack, std::uint32_t& filecrc) {
    const unsigned char* h = bytes(at, head);
    if (h == nullptr) return false;
    sizepack = le16(h);
    filecrc = le16(h + 2);
    return sizepack <= max_coded_pack && at + head + sizepack <= end;
  }

  bool probe(std::int64_t at, Probe& p) {
    p = {};
    if (!read_head(at, p.sizepack, p.filecrc)) return false;
    p.head_fits = true;
    p.passed = decode_at(at + head, p.sizepack, p.filecrc, p.pack);
    return p.passed;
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
  // description runs to the end. Found from the end, it bounds the last pack.
  void find_addhead() {
    const std::int64_t tail = std::min<std::int64_t>(
        size, static_cast<std::int64_t>(addhead_fixed_size + max_description));
    const unsigned char* t = bytes(size - tail, static_cast<std::size_t>(tail));
    if (t == nullptr) return;
    const auto fixed = static_cast<std::int64_t>(addhead_fixed_size);
    for (std::int64_t d = 0; d + fixed <= tail; ++d) {
      const std::int64_t at = size - fixed - d;
      const unsigned char* a = t + (at - (size - tail));
      if (at >= front_min && le32(a) == size && le16(a + description_length_at) == d) {
        end = at;
        add_found = true;
        return;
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
      const std::uint32_t filecrc = le16(h + 2);
      Found f;
      if (decode_at(from + head, static_cast<std::uint32_t>(n), filecrc, f) && f.plain == full) {
        recovered = f;
        return 0;
      }
    }
    return to - from < 2 * min_full_pack ? 1 : -1;
  }

  // Looks for the next pack after a broken chain at `pos`, one window at a time. True
  // with `pos` at the pack found; false when none is left before the end.
  bool resync(std::int64_t& pos, std::int64_t& gap, Found& recovered) {
    const std::int64_t broken = pos;
    for (std::int64_t from = pos + 1; from < end && go_on(); from += window) {
      const std::int64_t to = std::min(from + window, end);
      for (std::int64_t q = from; q < to && error.empty(); ++q) {
        std::uint32_t sizepack = 0;
        std::uint32_t filecrc = 0;
        if (!read_head(q, sizepack, filecrc)) continue;
        const std::int64_t r = q + head + sizepack;
        std::uint32_t next_size = 0;
        std::uint32_t next_crc = 0;
        if (!packs_end_at(r) && !read_head(r, next_size, next_crc)) continue;
        Found f;
        if (!accept(q, 0, f) || !successor_ok(r)) continue;
        pos = q;
        gap = from == broken + 1 ? gap_packs(broken, q, recovered) : -1;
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
    return;
  }
  // An add head that the length check of decode accepts where the packs end.
  if (at >= 0) {
    const unsigned char* a = m.bytes(at, addhead_fixed_size);
    if (a != nullptr) {
      const std::uint32_t d = le16(a + description_length_at);
      if (le32(a) == m.size && d <= max_description &&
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

int SalvagePlan::write(OpRun& ctx, OutputSink* out) const {
  Impl& m = *impl_;
  OpEvents& progress = ctx.events;
  progress.packs_begin(m.count);
  PackLines lines;
  const bool log = ctx.log.enabled();
  for (std::int64_t i = 1; i <= m.count; ++i) {
    progress.pack(i);
    const Found& f = m.placed[static_cast<std::size_t>(i - 1)];
    const std::int64_t length = i < m.count ? full : plain_size_ - (i - 1) * full;
    if (f.offset >= 0) {
      Found again;
      if (out != nullptr) {
        if (!m.decode_at(f.offset + head, f.sizepack, f.crc, again) || again.plain != f.plain) {
          if (!m.error.empty()) {
            ctx.error = m.error;
            return retf::io_error;
          }
          return retf::damaged;  // the container changed while it was read
        }
        if (!out->write(std::string_view(m.plain.get(), f.plain))) return output_failed(ctx, *out);
      }
      if (log) {
        lines.clear();
        lines.add("Load", i, f.sizepack, f.plain, f.crc);
        ctx.log.logdebug_lines(lines.first(1));
      }
    } else if (out != nullptr) {
      std::memset(m.plain.get(), 0, static_cast<std::size_t>(length));
      if (!out->write(std::string_view(m.plain.get(), static_cast<std::size_t>(length)))) {
        return output_failed(ctx, *out);
      }
    }
    if (const int status = poll_run(ctx); status != retf::ok) return status;
  }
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
