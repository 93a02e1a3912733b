/*
 * Checks the text form of a parameter and the named store built on it, mostly through tables of
 * input and literal expected text. A put joins name, type letter and value into one datagram and
 * keeps it as an element of the record, and the tests read it back either as raw element texts or
 * by name. Two rules recur: a put replaces the last element of an equal name, while a lookup
 * answers with the first. Refused puts must leave the record byte for byte as it was.
 */
#include "params/named_parameters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "params/ssi_testing.h"

namespace orv {
namespace {

TEST(DatagramJoin, WritesNamesTypeLettersAndHexValues) {
  struct Case {
    std::string nam, typ;
    double vale;
    std::string vals, datagram;
  };
  const Case cases[] = {
      {"FILE_ENCODE_SIZE", "d", 1234, "", "FILE_ENCODE_SIZE=d:000004D2"},
      {"N", "byte", 300, "", "N=b:2C"},
      {"N", "W", 70000, "", "N=w:1170"},
      {"N", "dword", 70000, "", "N=d:00011170"},
      {"N", "DWord", 2147483647, "", "N=d:7FFFFFFF"},
      {"N", "d", 0, "", "N=d:00000000"},
      {"N", "b", 2.5, "", "N=b:02"},
      {"N", "b", 3.5, "", "N=b:04"},
      {"N", "w", 65535.4, "", "N=w:FFFF"},
      {"N", "qword", 1099511627776.0, "", "N=q:0000010000000000"},
      {"N", "text", 5, "t", "N=s:t"},
      {"N", "s", 5, "a:b=c", "N=s:a:b=c"},
      {"N", "String", 0, "", "N=s:"},
      {" spaced name ", "s", 0, "v", " spaced name =s:v"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(datagram_join(c.nam, c.typ, c.vale, c.vals), c.datagram) << c.datagram;
  }
}

// Whatever stands between '=' and the next ':' becomes the type, even when it is no type word:
// "PATH=c:\dir\f" loses its drive letter to the type "c". Writing "s:" first keeps the whole path
// as the value.
TEST(DatagramSplit, CutsNameTypeAndValue) {
  struct Case {
    std::string datagram, name, type, value;
  };
  const Case cases[] = {
      {"NAME=value", "NAME", "s", "value"},
      {"NAME:value", "NAME", "s", "value"},
      {"PATH=c:\\dir\\f", "PATH", "c", "\\dir\\f"},
      {"PATH=s:c:\\dir\\f", "PATH", "s", "c:\\dir\\f"},
      {"A=b=c:d", "A", "bc", "d"},
      {"N A M E=s: x ", "NAME", "s", "x"},
      {"LOGIN = s:x", "LOGIN", "s", "x"},
      {"X=DWORD:0000001F", "X", "DWORD", "0000001F"},
      {"X=d:", "X", "d", ""},
      {"plain", "plain", "s", ""},
      {"", "", "s", ""},
  };
  for (const Case& c : cases) {
    // The outputs start filled so that a field the split leaves untouched shows up as "stale".
    std::string name = "stale", type = "stale", value = "stale";
    datagram_split(c.datagram, name, type, value);
    EXPECT_EQ(name, c.name) << c.datagram;
    EXPECT_EQ(type, c.type) << c.datagram;
    EXPECT_EQ(value, c.value) << c.datagram;
  }
}

TEST(PutParameter, StoresByteExactAndReplacesInPlace) {
  std::string rec;
  ASSERT_TRUE(put_parameter(rec, "FILE_ENCODE_SIZE", "d", 1234, ""));
  // Length 0x23 is 35: 4 header bytes, 4 bytes of flag, type and value length, and the 27 (0x1B)
  // characters of the datagram.
  const std::string header = {0x23, 0x00, 0x01, 0x00, 'D', 'S', 0x1B, 0x00};
  EXPECT_EQ(rec, header + "FILE_ENCODE_SIZE=d:000004D2");
  EXPECT_EQ(parameter_value(rec, "file_encode_size"), "000004D2");

  // The whole datagram is replaced, so the stored name takes the letter case of the latest put.
  ASSERT_TRUE(put_parameter(rec, "file_encode_size", "d", 99, ""));
  EXPECT_EQ(ssigetsize(rec), 1);
  EXPECT_EQ(ssi_texts(rec), std::vector<std::string>{"file_encode_size=d:00000063"});

  // The blanks are stored with the name but play no part in matching, so the next put replaces
  // this element instead of adding a third.
  ASSERT_TRUE(put_parameter(rec, "  VLSI ", "s", 0, "ABC"));
  ASSERT_TRUE(put_parameter(rec, "vlsi", "s", 0, "XYZ"));
  EXPECT_EQ(ssi_texts(rec),
            (std::vector<std::string>{"file_encode_size=d:00000063", "vlsi=s:XYZ"}));
}

TEST(PutParameter, ReplacesTheLastOfTwoEqualNames) {
  std::string rec = ssi_record_of({"LOGIN=s:a", "DATE=s:1", "login=s:b"});
  ASSERT_TRUE(put_parameter(rec, "Login", "s", 0, "c"));
  EXPECT_EQ(ssi_texts(rec), (std::vector<std::string>{"LOGIN=s:a", "DATE=s:1", "Login=s:c"}));
  // The put changed the third element, and the lookup still stops at the first LOGIN.
  EXPECT_EQ(parameter_value(rec, "LOGIN"), "a");
}

TEST(ParameterValue, FindsEachParameterByItsSplitName) {
  const std::string rec =
      ssi_record_of({"XDATE=s:1", "DATE=s:2", "LOGIN = s:x", "PATH=c:\\d", "SIZE=d:000004D2"});
  struct Case {
    std::string request, value;
  };
  // Whole names are compared: DATE must not stop at the earlier XDATE, and ATE matches neither of
  // them.
  const Case cases[] = {
      {"DATE", "2"},        {"date", "2"}, {"XDATE", "1"},  {"LOGIN", "x"}, {"PATH", "\\d"},
      {"size", "000004D2"}, {"ATE", ""},   {"MISSING", ""}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(parameter_value(rec, c.request), c.value) << c.request;

  std::string replaced = rec;
  ASSERT_TRUE(put_parameter(replaced, "DATE", "s", 0, "3"));
  EXPECT_EQ(ssi_texts(replaced)[1], "DATE=s:3");
  EXPECT_EQ(parameter_value(replaced, "DATE"), "3");
}

TEST(ParameterValue, FindsNothingInShortOrEmptyRecords) {
  // The first two strings are shorter than the 4-byte header; the third is a full header with a
  // count of zero.
  for (const std::string& rec : {std::string(), std::string("DA"), std::string(4, '\0')}) {
    EXPECT_EQ(parameter_value(rec, "DATE"), "") << rec.size();
  }
}

TEST(PutParameter, SizesRoundTripExactlyAsDwords) {
  // 16777217 is 2^24 + 1, which a 32-bit float cannot hold, so a detour through float on the way
  // to the digits would fail here.
  const std::int64_t sizes[] = {0, 1, 65535, 65536, 16777217, 2147483647};
  for (const std::int64_t size : sizes) {
    std::string rec;
    ASSERT_TRUE(put_parameter(rec, "FILE_ENCODE_SIZE", "d", static_cast<double>(size), ""));
    EXPECT_EQ(std::stoll(parameter_value(rec, "FILE_ENCODE_SIZE"), nullptr, 16), size);
  }
}

TEST(PutParameter, RefusesWhatTheRecordCannotHoldAndKeepsTheRest) {
  std::string rec;
  ASSERT_TRUE(put_parameter(rec, "LOGIN", "s", 0, "someone"));
  const std::string before = rec;
  // The limit applies to the whole datagram: "DESCRIPTION=s:" adds 14 bytes to a value that fills
  // the element by itself.
  EXPECT_EQ(put_parameter_status(rec, "DESCRIPTION", "s", 0, std::string(ssi_max_value, 'x')),
            SsiStatus::value_too_long);
  EXPECT_EQ(rec, before);

  const std::string large(15000, 'y');
  ASSERT_TRUE(put_parameter(rec, "A", "s", 0, large));
  ASSERT_TRUE(put_parameter(rec, "B", "s", 0, large));
  const std::string full = rec;
  // The record holds 30039 bytes by now, and another 15008 would pass 32767. The longer A below
  // fails earlier, because 17004 bytes are too many for one element.
  EXPECT_EQ(put_parameter_status(rec, "C", "s", 0, large), SsiStatus::record_too_long);
  EXPECT_FALSE(put_parameter(rec, "A", "s", 0, large + large.substr(0, 2000)));
  EXPECT_EQ(rec, full);
  EXPECT_EQ(parameter_value(rec, "LOGIN"), "someone");
  EXPECT_EQ(parameter_value(rec, "B"), large);
}

TEST(PutParameter, OverflowWarningReachesTheCallersSink) {
  std::vector<std::string> seen;
  std::string rec;
  ASSERT_TRUE(put_parameter(rec, "A", "s", 0, std::string(16000, 'a'),
                            [&seen](std::string_view m) { seen.emplace_back(m); }));
  EXPECT_TRUE(seen.empty());
  // The first put measured 4 + 16004 = 16008, below the warning mark of 16383. This one measures
  // 16012 + 504 = 16516, so it warns once and is stored all the same.
  ASSERT_TRUE(put_parameter(rec, "B", "s", 0, std::string(500, 'b'),
                            [&seen](std::string_view m) { seen.emplace_back(m); }));
  EXPECT_EQ(seen, std::vector<std::string>{"Overflow. SSIPut (SSI 2.00)"});
  EXPECT_EQ(parameter_value(rec, "B"), std::string(500, 'b'));
}

}  // namespace
}  // namespace orv
