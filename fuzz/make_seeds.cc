// Writes the seed corpora of the fuzz targets into <dir>/<target>/: containers encoded
// with the fixed credentials, coded and plain pack data, parameter files, credentials
// codes, command tails and version texts, all made by the project's own code.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codec/rle.h"
#include "codec/rle_testing.h"
#include "format/version.h"
#include "fuzz_credentials.h"
#include "fuzz_ops_rig.h"
#include "ops/operations.h"
#include "ops/status.h"
#include "params/cfg_text.h"
#include "params/named_parameters.h"
#include "text/text.h"

namespace fs = std::filesystem;
using namespace orv;
using namespace orv::fuzz;
using orv::testing::random_bytes;
using orv::testing::read_file;

namespace {

// Numbers the seeds of one target in the order they are added: seed-1, seed-2 and so on. The count
// starts again with each object, so a later run overwrites files of the same name.
class Corpus {
 public:
  Corpus(const fs::path& root, const std::string& target) : dir_(root / target) {
    fs::create_directories(dir_);
  }
  void add(std::string_view bytes) {
    std::ofstream out(dir_ / ("seed-" + std::to_string(++count_)), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
  int count_ = 0;
};

// Plain files of a few shapes: small enough to keep the fuzzer fast, one to three packs.
std::vector<std::string> plain_samples() {
  // 2 * 16384 + 100 is 32868 bytes: two full blocks and a short one. The 0xFE at 5 lands in the
  // first block and the zero at 20000 in the second.
  std::string three_packs(2 * 16384 + 100, 'a');
  three_packs[5] = '\xFE';
  three_packs[20000] = '\0';
  // The explicit length of 10 keeps the zero bytes of the escape sample, at which a plain C string
  // would end. The last sample is one byte longer than a 16384-byte block.
  return {
      "x",
      "hello, container\n",
      random_bytes(300, 1),
      std::string(16384, '\0'),
      std::string("\xFE\xFE\xFE\x01\xFE\x00\x00\x00\x00\xFE", 10),
      three_packs,
      std::string(16385, '\xFE'),
  };
}

std::string encode(const fs::path& work, const std::string& plain, const std::string& description) {
  const fs::path in = work / "plain.txt";
  const fs::path out = work / "seed.orv";
  // The stream is a temporary, closed at the end of this statement, so the whole file is on hand
  // before the encoder opens it by name.
  std::ofstream(in, std::ios::binary)
      .write(plain.data(), static_cast<std::streamsize>(plain.size()));
  OpsRig rig;
  const EncodeRequest request{in.string(),
                              out.string(),
                              {std::string(fuzz_login), std::string(fuzz_password), fuzz_vlsi()},
                              description};
  const Result<Encoded> result = orv::encode(rig.env, request);
  const int retf = result ? retf::ok : result.fault().flag;
  if (retf != retf::ok) {
    std::fprintf(stderr, "make_seeds: encode failed with status %d\n", retf);
    std::exit(1);
  }
  return read_file(out);
}

void container_seeds(const fs::path& root) {
  Corpus container(root, "container");
  Corpus info(root, "info");
  const fs::path work = root / ".work";
  fs::create_directories(work);
  int n = 0;
  for (const std::string& plain : plain_samples()) {
    // Samples at even positions (0, 2, 4, 6) get an empty description and those at odd positions a
    // real one, so both kinds of container are in the corpus.
    const std::string bytes = encode(work, plain, n++ % 2 == 0 ? "" : "monthly archive");
    container.add(bytes);
    info.add(bytes);
  }
  // The scratch directory sits beside the corpora under the same root and must not stay there as
  // if it were one of them.
  fs::remove_all(work);
}

void rle_seeds(const fs::path& root) {
  // Both targets take a first byte of their own and the data after it.
  for (const char* target : {"rle", "rle_scan"}) {
    Corpus rle(root, target);
    for (const std::string& plain : plain_samples()) {
      // Leaves out the samples of 16384, 32868 and 16385 bytes. The other four give a plain and a
      // coded seed each, which with the handwritten one below makes nine per target.
      if (plain.size() > 4096) continue;
      rle.add(std::string(1, '\x07') + plain);
      RleByteCompressor c;
      std::string coded;
      c.compress_block(plain, coded);
      rle.add(std::string(1, '\x03') + coded);
    }
    // The length of 13 is needed because the text begins with a zero byte; without it the seed
    // would be empty. It also ends on a lone 0xFE.
    rle.add(std::string("\x00\xFE\x04\x61\x62\xFE\x00\xFE\x00\xFE\xFF\x61\xFE", 13));
  }
}

void cfg_seeds(const fs::path& root) {
  Corpus cfg(root, "cfg");
  // This text has CRLF line ends and the next one bare LF. Both hold a bracket left open over
  // several lines, here with a line inside it that looks like a parameter.
  cfg.add(
      "# list\r\n[header\r\nLOGIN=s:nobody\r\nstill header]\r\n\r\n  LOGIN=s:someone\r\n"
      "DESCRIPTION=monthly archive \r\n");
  cfg.add("[section]\nFILE_IN=s:a.txt\n]\n[block\n# comment ]\nstill]\nKEY=d:0000002A\n");
  std::string rec;
  put_parameter(rec, "VLSI", "s", 0, fuzz_vlsi());
  put_parameter(rec, "LOGIN", "s", 0, fuzz_login);
  put_parameter(rec, "PASSWORD", "s", 0, fuzz_password);
  put_parameter(rec, "FILE_ENCODE_SIZE", "d", 1234, "");
  put_parameter(rec, "DATE", "s", 0, "12-31-1999");
  // Built as a record and written by cfg_format, so this seed has the form the project itself
  // produces, unlike the two typed by hand.
  cfg.add(cfg_format(rec, {"12-31-1999", "23:59:58"}));
}

void vlsi_seeds(const fs::path& root) {
  Corpus vlsi(root, "vlsi");
  const std::string code = fuzz_vlsi();
  vlsi.add(code);
  // Besides the exact code, the corpus gets a lower-case form with blanks around it and one cut to
  // at most 31 characters.
  vlsi.add("  " + lcase(code) + " ");
  vlsi.add(code.substr(0, 31));
  ScriptedRandom filler({0.0, 0.99});
  std::string other;
  vlsi_make(9999, 0x0ABC, 7, other, filler);
  vlsi.add(other);
}

void args_seeds(const fs::path& root) {
  Corpus args(root, "args");
  // The tails mix ordinary commands with odd ones: a key ahead of the file names, a word too many,
  // a repeated key, and a path whose slashes split it into several keys.
  for (const char* tail :
       {"e a.txt", "a.txt b.orv", "D B.ORV /Q", "e a.txt /s log.txt /q",
        "e a.txt b.orv /slog.txt/r rep.cfg", "e a.txt /s my log.txt", "/q e a.txt", "e a b c",
        "x a.txt", "a e", "e /s c:/logs/run.log", "e a.txt /s a /s b",
        "t\tin.orv\t/i data.cfg /b /v", "i x.orv /r=odd:value /:= //"}) {
    args.add(tail);
  }
}

void version_seeds(const fs::path& root) {
  Corpus version(root, "version");
  for (const char* text : {"3.00", "3.00.1234 Beta", "12.34.5678 mature", "3,00;7", " 3 . 0 0 ",
                           "99.99.9999", "1.2-rc"}) {
    version.add(text);
    // Each text goes in twice, as typed and as version_convert turns it, so the target starts from
    // both forms.
    version.add(version_convert(text, "ver->bin"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <directory>\n");
    return 2;
  }
  const fs::path root = argv[1];
  container_seeds(root);
  rle_seeds(root);
  cfg_seeds(root);
  vlsi_seeds(root);
  args_seeds(root);
  version_seeds(root);
  return 0;
}
