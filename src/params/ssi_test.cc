/*
 * Checks the record layer byte by byte: what a put writes, what reads give back, and what happens
 * at the limits and with damaged input. Records are made either by real puts or from literal
 * bytes, so that layouts a put would not produce can be tried too. Sequential reads go through a
 * cursor shared by the whole program, which is why the fixture resets it before each test.
 */
#include "params/ssi.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "params/ssi_testing.h"

namespace orv {
namespace {

// Takes numbers because records contain zero bytes, at which a string made from a plain literal
// would end.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out += static_cast<char>(v);
  return out;
}

struct Put {
  std::string value, ts;
  std::int32_t number;
};

// The status of each put is ignored on purpose of the tables: a case may include a refused put and
// then compare the record it leaves.
std::string build(const std::vector<Put>& puts) {
  std::string rec;
  for (const Put& p : puts) ssiput(rec, p.value, p.ts, p.number);
  return rec;
}

class SsiTest : public ::testing::Test {
 protected:
  void SetUp() override { ssi_cursor() = SsiCursor{}; }

  // 13 bytes: the header, "abc" as 7 bytes at offset 4, and the empty text as 2 bytes at offset
  // 11. The cursor tests depend on these offsets.
  std::string two_elements = build({{"abc", "S", 0}, {"", "S", 0}});

  // Number 0 reads the element at the shared cursor and moves it on; 1 and above read by position.
  std::pair<std::string, std::string> read(std::string_view rec, std::int32_t number) {
    std::string value, ts;
    ssiget(rec, value, ts, number);
    return {value, ts};
  }
};

TEST_F(SsiTest, StoresByteExactRecords) {
  struct Case {
    const char* what;
    std::vector<Put> puts;
    std::string record;
  };
  // The first two header bytes are the total length: 4 + 4 + 3 = 0x0B for "abc" alone, and 0x0D
  // once the 2-byte "U" element follows.
  const Case cases[] = {
      {"text appended to an empty record",
       {{"abc", "S", 0}},
       bytes({0x0B, 0, 1, 0, 'D', 'S', 3, 0, 'a', 'b', 'c'})},
      {"empty text is a U element",
       {{"abc", "S", 0}, {"", "S", 0}},
       bytes({0x0D, 0, 2, 0, 'D', 'S', 3, 0, 'a', 'b', 'c', 'U', 'S'})},
      {"\"0\" under another type is its empty value",
       {{"0", "N", 0}},
       bytes({6, 0, 1, 0, 'U', 'N'})},
      {"empty text under another type is data",
       {{"", "N", 0}},
       bytes({8, 0, 1, 0, 'D', 'N', 0, 0})},
      {"type text upper-cased, trailing blanks dropped",
       {{"x", "s ", 0}},
       bytes({9, 0, 1, 0, 'D', 'S', 1, 0, 'x'})},
      {"a leading blank is the type code",
       {{"x", " s", 0}},
       bytes({9, 0, 1, 0, 'D', ' ', 1, 0, 'x'})},
      {"\"0\" as text is data", {{"0", "s", 0}}, bytes({9, 0, 1, 0, 'D', 'S', 1, 0, '0'})},
      {"replacing keeps number and count",
       {{"abc", "S", 0}, {"", "S", 0}, {"zz", "n", 1}},
       bytes({0x0C, 0, 2, 0, 'D', 'N', 2, 0, 'z', 'z', 'U', 'S'})},
      {"replacing the last element",
       {{"abc", "S", 0}, {"", "S", 0}, {"q", "S", 2}},
       bytes({0x10, 0, 2, 0, 'D', 'S', 3, 0, 'a', 'b', 'c', 'D', 'S', 1, 0, 'q'})},
      {"a number above the count changes nothing",
       {{"abc", "S", 0}, {"", "S", 0}, {"q", "S", 3}},
       bytes({0x0D, 0, 2, 0, 'D', 'S', 3, 0, 'a', 'b', 'c', 'U', 'S'})},
      {"a replace on an empty record only gives the header", {{"q", "S", 1}}, bytes({0, 0, 0, 0})},
  };
  for (const Case& c : cases) EXPECT_EQ(build(c.puts), c.record) << c.what;
}

TEST_F(SsiTest, ReadsElementsBackWithTheirTypeCode) {
  struct Case {
    std::string record;
    std::int32_t number;
    std::string value, ts;
  };
  // A missing element reads as "" of type "S", just like a stored empty text, so the third row
  // gives the same answer as the second. The "0" under N is kept without data and must still come
  // back as "0".
  const Case cases[] = {
      {two_elements, 1, "abc", "S"},
      {two_elements, 2, "", "S"},
      {two_elements, 3, "", "S"},
      {build({{"0", "N", 0}}), 1, "0", "N"},
      {build({{"", "N", 0}}), 1, "", "N"},
      {build({{"1", "s", 0}, {"0", "w", 0}, {"7", "w", 0}}), 3, "7", "W"},
      {"", 1, "", "S"},
      {bytes({0, 0, 0, 0}), 1, "", "S"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.record, c.number), std::make_pair(c.value, c.ts)) << "element " << c.number;
  }
}

TEST_F(SsiTest, HeaderFieldsFollowEveryStore) {
  std::string rec;
  EXPECT_EQ(ssigetlength(rec), 0);
  EXPECT_EQ(ssigetsize(rec), 0);
  ssiput(rec, "abc", "S", 0);
  ssiput(rec, "de", "S", 0);
  // Replacing "abc" with a longer value moves the second element, so the length field must grow to
  // 4 + 10 + 6 = 20 while the count stays 2.
  ssiput(rec, "longer", "S", 1);
  EXPECT_EQ(ssigetlength(rec), static_cast<std::int32_t>(rec.size()));
  EXPECT_EQ(ssigetsize(rec), 2);
}

TEST_F(SsiTest, SequentialReadsWrapAndIndexedReadsRestart) {
  struct Step {
    std::int32_t number;
    std::string expect;
  };
  // Zeros walk through the record and wrap after the second element. Reading number 2 or the
  // missing number 3 sends the cursor back, so the zero after either gives "abc" again.
  const std::vector<Step> steps = {
      {0, "abc"}, {0, ""}, {0, "abc"}, {2, ""}, {0, "abc"}, {0, ""}, {3, ""}, {0, "abc"},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(read(two_elements, steps[i].number).first, steps[i].expect) << "step " << i;
  }
}

// Two reads take the cursor from 4 to 11 and then to the end at 13, where it returns to 4. Without
// that return, the first read of the other record would start at an offset left over from this
// one.
TEST_F(SsiTest, CompletePassLeavesTheCursorForTheNextRecord) {
  const std::string other = build({{"x", "S", 0}, {"yy", "S", 0}, {"zzz", "S", 0}});
  read(two_elements, 0);
  read(two_elements, 0);
  EXPECT_EQ(ssi_cursor().nextseek, ssi_header_size);
  EXPECT_EQ(read(other, 0).first, "x");
  EXPECT_EQ(read(other, 0).first, "yy");
  EXPECT_EQ(read(other, 0).first, "zzz");
  EXPECT_EQ(read("", 0), std::make_pair(std::string(), std::string("S")));
  EXPECT_EQ(ssi_cursor().nextseek, ssi_header_size);
}

TEST_F(SsiTest, BadTypeTextIsRefusedAndLeavesTheRecord) {
  // Both the append and the replace path must refuse, and neither may touch the bytes.
  for (const char* ts : {"", "   "}) {
    std::string rec = two_elements;
    EXPECT_EQ(ssiput(rec, "v", ts, 0), SsiStatus::no_type_code) << "[" << ts << "]";
    EXPECT_EQ(ssiput(rec, "v", ts, 1), SsiStatus::no_type_code) << "[" << ts << "]";
    EXPECT_EQ(rec, two_elements);
  }
}

TEST_F(SsiTest, OversizeValueIsRefusedAndLaterElementsStayReadable) {
  std::string rec = two_elements;
  EXPECT_EQ(ssiput(rec, std::string(ssi_max_value + 1, 'v'), "S", 0), SsiStatus::value_too_long);
  EXPECT_EQ(ssiput(rec, std::string(ssi_max_value + 1, 'v'), "S", 1), SsiStatus::value_too_long);
  EXPECT_EQ(rec, two_elements);

  // The largest value allowed goes in front of the others, so reading elements 2 and 3 proves that
  // its length was stored as a positive number and can be stepped over.
  const std::string largest(ssi_max_value, 'v');
  ASSERT_EQ(ssiput(rec, largest, "S", 1), SsiStatus::stored);
  ASSERT_EQ(ssiput(rec, "after", "S", 0), SsiStatus::stored);
  EXPECT_EQ(read(rec, 1).first, largest);
  EXPECT_EQ(read(rec, 2).first, "");
  EXPECT_EQ(read(rec, 3).first, "after");
}

TEST_F(SsiTest, RecordBeyondItsLengthFieldIsRefused) {
  const std::string chunk(10000, 'c');
  std::string rec;
  std::int32_t stored = 0;
  while (ssiput(rec, chunk, "S", 0) == SsiStatus::stored) ++stored;
  EXPECT_EQ(stored, 3);  // 4 + 3 * 10004 bytes; a fourth would pass 32767
  const std::string full = rec;
  EXPECT_EQ(ssiput(rec, chunk, "S", 0), SsiStatus::record_too_long);
  // 12800 bytes are fine for one element, so it is the record limit that refuses: 30016 - 10004 +
  // 12804 = 32816, which is above 32767.
  EXPECT_EQ(ssiput(rec, chunk + chunk.substr(0, 2800), "S", 2), SsiStatus::record_too_long);
  EXPECT_EQ(rec, full);
  EXPECT_EQ(ssigetlength(rec), static_cast<std::int32_t>(rec.size()));
  ASSERT_EQ(ssi_elements(rec).size(), 3u);
  for (const SsiElement& e : ssi_elements(rec)) EXPECT_EQ(e.value, chunk);
}

TEST_F(SsiTest, OverflowWarningGoesThroughTheSink) {
  struct Case {
    const char* what;
    std::size_t first, second;
    std::int32_t number;
    int warnings;
  };
  // An empty record is 4 bytes: appending measures 4 + the value's length.
  const Case cases[] = {
      {"append just below", 16378, 0, 0, 0},
      {"append reaching it", 16379, 0, 0, 1},
      {"replace growing past it", 100, 16376, 1, 1},
      {"replace staying below", 100, 16000, 1, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    const MessageSink sink = [&seen](std::string_view m) { seen.emplace_back(m); };
    std::string rec;
    ASSERT_EQ(ssiput(rec, std::string(c.first, 'a'), "S", 0, sink), SsiStatus::stored);
    if (c.second != 0) {
      ASSERT_EQ(ssiput(rec, std::string(c.second, 'b'), "S", c.number, sink), SsiStatus::stored);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.warnings)) << c.what;
    for (const std::string& m : seen) EXPECT_EQ(m, "Overflow. SSIPut (SSI 2.00)") << c.what;
  }
  std::string rec;
  EXPECT_EQ(ssiput(rec, std::string(16379, 'a'), "S", 0), SsiStatus::stored);  // no sink given
}

TEST_F(SsiTest, DamagedRecordsReadAsMissingWithoutOverrun) {
  struct Case {
    const char* what;
    std::string record;
    std::size_t complete;
  };
  // `complete` counts the elements that can be read before the damage. In the first row "a" ends
  // at offset 9, and the 3 bytes left cannot hold the next element's 4-byte start.
  const Case cases[] = {
      {"value length past the end", bytes({12, 0, 2, 0, 'D', 'S', 1, 0, 'a', 'D', 'S', 100}), 1},
      {"negative value length", bytes({8, 0, 1, 0, 'D', 'S', 0xFF, 0xFF}), 0},
      {"count above the elements", bytes({6, 0, 9, 0, 'U', 'S'}), 1},
      {"length field beyond the string", bytes({0x7F, 0x7F, 2, 0, 'U', 'S'}), 1},
      {"header only, with a count", bytes({4, 0, 3, 0}), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ssi_elements(c.record).size(), c.complete) << c.what;
    EXPECT_EQ(read(c.record, 5), std::make_pair(std::string(), std::string("S"))) << c.what;
    // More sequential reads than there are elements, so the cursor also has to wrap or reset on
    // damaged data.
    for (int i = 0; i < 4; ++i) read(c.record, 0);
    std::string rec = c.record;
    // Refused in two ways: where the count is below 3 the number is too high, and where the count
    // claims 3 or more the walk runs out of elements.
    EXPECT_EQ(ssiput(rec, "x", "S", 3), SsiStatus::no_such_element) << c.what;
    EXPECT_EQ(rec, c.record) << c.what;
    ASSERT_EQ(ssiput(rec, "x", "S", 0), SsiStatus::stored) << c.what;
    // An append sets the length from the real string size, which also replaces a wrong length
    // field such as 0x7F7F.
    EXPECT_EQ(ssigetlength(rec), static_cast<std::int32_t>(rec.size())) << c.what;
  }
}

}  // namespace
}  // namespace orv
