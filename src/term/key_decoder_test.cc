/*
 * Feeds byte strings, as a terminal sends them, to decode_key and checks the one result each
 * gives: a status, a key and the number of bytes used. A table of cases drives a single
 * parameterised test body, so a new behaviour is covered by adding a row. Together the rows fix
 * what a caller looping over a buffer can rely on: it drops the used bytes and decodes again, or
 * waits when more are needed. Expected extended keys are built with the helper from term/keys.h.
 */
#include "term/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "term/keys.h"
#include "text/param_names_testing.h"

namespace orv {
namespace {

using Status = DecodedKey::Status;

// One row: the input and the whole expected result. Across the table need_more goes with 0 bytes
// used, while key and skip use at least one, so a caller that drops the used bytes moves forward
// on both.
struct DecodeCase {
  // Built from a literal, this ends at the first zero byte, so the NUL row constructs its string
  // by length instead. A hex escape also takes in every hex digit after it: an escape followed by
  // a letter from a to f needs its literal split.
  std::string bytes;
  // True when no further byte will come, which settles an unfinished prefix: Esc alone becomes the
  // Esc key, and "\x1b[1;5" is skipped with all 5 bytes instead of waiting.
  bool no_more;
  Status status;
  // Empty unless the status is key.
  std::string key;
  // Can be less than the input: "\x1b[Dx" uses 3 and leaves the x, and "\x1b[1\x01" uses 3 and
  // leaves the control byte to be decoded next.
  std::size_t used;
};

// Gives two bytes, a zero and the scan code: ext(72) is a zero followed by 'H'. std::string
// equality compares by length, so the leading zero does not hide the second byte.
std::string ext(int scan_code) { return extended_key(scan_code); }

class KeyDecoder : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecoder, Decodes) {
  const DecodeCase& c = GetParam();
  const DecodedKey d = decode_key(c.bytes, c.no_more);
  EXPECT_EQ(d.status, c.status);
  EXPECT_EQ(d.key, c.key);
  EXPECT_EQ(d.used, c.used);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoder,
    ::testing::Values(
        // plain characters, one at a time
        DecodeCase{"ab", false, Status::key, "a", 1}, DecodeCase{"\r", false, Status::key, "\r", 1},
        DecodeCase{"\n", false, Status::key, "\r", 1},
        DecodeCase{"\t", false, Status::key, "\t", 1},
        DecodeCase{"\x7f", false, Status::key, "\b", 1},
        DecodeCase{"\b", false, Status::key, "\b", 1},
        DecodeCase{"\x03", false, Status::key, "\x03", 1},
        DecodeCase{std::string(1, '\0'), false, Status::skip, "", 1},
        // arrows, CSI and SS3, with modifiers ignored
        DecodeCase{"\x1b[A", false, Status::key, ext(72), 3},
        DecodeCase{"\x1b[B", false, Status::key, ext(80), 3},
        DecodeCase{"\x1b[C", false, Status::key, ext(77), 3},
        DecodeCase{"\x1b[Dx", false, Status::key, ext(75), 3},
        DecodeCase{"\x1bOA", false, Status::key, ext(72), 3},
        DecodeCase{"\x1bOD", false, Status::key, ext(75), 3},
        DecodeCase{"\x1b[1;5C", false, Status::key, ext(77), 6},
        // Home and End in their several forms
        DecodeCase{"\x1b[H", false, Status::key, ext(71), 3},
        DecodeCase{"\x1bOH", false, Status::key, ext(71), 3},
        DecodeCase{"\x1b[1~", false, Status::key, ext(71), 4},
        DecodeCase{"\x1b[7~", false, Status::key, ext(71), 4},
        DecodeCase{"\x1b[F", false, Status::key, ext(79), 3},
        DecodeCase{"\x1bOF", false, Status::key, ext(79), 3},
        DecodeCase{"\x1b[4~", false, Status::key, ext(79), 4},
        DecodeCase{"\x1b[8~", false, Status::key, ext(79), 4},
        // editing and paging keys
        DecodeCase{"\x1b[2~", false, Status::key, ext(82), 4},
        DecodeCase{"\x1b[3~", false, Status::key, ext(83), 4},
        DecodeCase{"\x1b[3;2~", false, Status::key, ext(83), 6},
        DecodeCase{"\x1b[5~", false, Status::key, ext(73), 4},
        DecodeCase{"\x1b[6~", false, Status::key, ext(81), 4},
        // function keys
        DecodeCase{"\x1bOP", false, Status::key, ext(59), 3},
        DecodeCase{"\x1bOS", false, Status::key, ext(62), 3},
        DecodeCase{"\x1b[1;2P", false, Status::key, ext(59), 6},
        DecodeCase{"\x1b[11~", false, Status::key, ext(59), 5},
        DecodeCase{"\x1b[15~", false, Status::key, ext(63), 5},
        DecodeCase{"\x1b[17~", false, Status::key, ext(64), 5},
        DecodeCase{"\x1b[21~", false, Status::key, ext(68), 5},
        DecodeCase{"\x1b[23~", false, Status::key, ext(133), 5},
        DecodeCase{"\x1b[24;5~", false, Status::key, ext(134), 7},
        DecodeCase{"\x1b[[A", false, Status::key, ext(59), 4},
        DecodeCase{"\x1b[[E", false, Status::key, ext(63), 4},
        // Esc alone, and sequences still arriving
        DecodeCase{"\x1b", false, Status::need_more, "", 0},
        DecodeCase{"\x1b", true, Status::key, "\x1b", 1},
        DecodeCase{"\x1b[", false, Status::need_more, "", 0},
        DecodeCase{"\x1b[1;5", false, Status::need_more, "", 0},
        DecodeCase{"\x1b[1;5", true, Status::skip, "", 5},
        DecodeCase{"\x1bx", false, Status::key, "\x1b", 1},
        DecodeCase{"\x1b\x1b[A", false, Status::key, "\x1b", 1},
        // sequences that mean nothing here are dropped whole
        DecodeCase{"\x1b[Z", false, Status::skip, "", 3},
        DecodeCase{"\x1b[99~", false, Status::skip, "", 5},
        DecodeCase{"\x1b[~", false, Status::skip, "", 3},
        DecodeCase{"\x1bO~", false, Status::skip, "", 3},
        DecodeCase{"\x1b[1\x01", false, Status::skip, "", 3},
        // UTF-8 characters with a code page 866 form become that byte
        DecodeCase{"\xd0\x90", false, Status::key, "\x80", 2},      // А
        DecodeCase{"\xd1\x8f", false, Status::key, "\xef", 2},      // я
        DecodeCase{"\xd1\x91", false, Status::key, "\xf1", 2},      // ё
        DecodeCase{"\xe2\x96\x88", false, Status::key, "\xdb", 3},  // full block
        DecodeCase{"\xd0", false, Status::need_more, "", 0},
        DecodeCase{"\xd0", true, Status::skip, "", 1},
        // characters without one are the refused key carrying the character, whole
        DecodeCase{"\xc3\xa4", false, Status::key, extended_key(scan::refused) + "\xc3\xa4", 2},
        DecodeCase{"\xe5\xaf\x86", false, Status::key, extended_key(scan::refused) + "\xe5\xaf\x86",
                   3},
        DecodeCase{"\xf0\x9f\x98\x80", false, Status::key,
                   extended_key(scan::refused) + "\xf0\x9f\x98\x80", 4},
        DecodeCase{"\x90z", false, Status::skip, "", 1},  // stray continuation byte
        DecodeCase{"\xd0z", false, Status::skip, "", 1},  // broken sequence
        DecodeCase{"\xe2\x94", false, Status::need_more, "", 0},
        DecodeCase{"\xe2z", false, Status::skip, "", 1},          // broken before its end
        DecodeCase{"\xc0\xaf", false, Status::skip, "", 1},       // overlong "/" is no "/"
        DecodeCase{"\xed\xa0\x80", false, Status::skip, "", 1}),  // a surrogate
    [](const auto& tp) {
      // GoogleTest needs a distinct name for each row. Three inputs, "\x1b", "\x1b[1;5" and
      // "\xd0", appear with both values of no_more, and the suffix tells the two apart.
      return spelled_bytes(tp.param.bytes) + (tp.param.no_more ? "_AtEnd" : "");
    });

}  // namespace
}  // namespace orv
