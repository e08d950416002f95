/*
 * Checks that RecordReader reads little-endian fixed-width fields, bool and option tags,
 * length-prefixed bytes and text, and variant indices in stream order. It also checks that a
 * malformed field sets a sticky error naming that field, and that reserve_for caps a preallocation
 * at one mebibyte of items.
 */
#include "wordloom/src/record_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/langdata.h"

namespace wordloom {
namespace {

using testsupport::Bytes;
using testsupport::ByteWriter;

TEST(RecordReader, ReadsLittleEndianFieldsAndStopsAtTheirEnd) {
  // The writes are in the same order as the reads below. Each read moves the cursor on, so
  // reordering either side shifts every later field.
  const Bytes b = ByteWriter()
                      .u8(0x12)
                      .u16(0x3456)
                      .u32(0x789ABCDE)
                      .u64(0x0102030405060708ULL)
                      .u8(1)
                      .u8(0)
                      .bytes("\xFF\xFE")
                      .bytes("h\xC3\xA9")
                      .u32(3)
                      .u8(0xEE)  // trailing byte, never read
                      .take();
  RecordReader in(b);
  EXPECT_EQ(in.u8("a"), 0x12);
  EXPECT_EQ(in.u16("b"), 0x3456);
  EXPECT_EQ(in.u32("c"), 0x789ABCDEu);
  EXPECT_EQ(in.u64("d"), 0x0102030405060708ULL);
  EXPECT_TRUE(in.boolean("e"));
  EXPECT_FALSE(in.option("f"));
  EXPECT_EQ(in.bytes("g"), "\xFF\xFE");
  EXPECT_EQ(in.text("h"), "h\xC3\xA9");
  // Index 3 passes because it is below the bound 4. The bad case with index 6 and bound 6 fails.
  EXPECT_EQ(in.variant("i", 4), 3u);
  EXPECT_TRUE(in.ok()) << in.error();
  // Only the trailing 0xEE is left. Reading stops after the last requested field and does not
  // require the stream to be used up.
  EXPECT_EQ(in.remaining(), 1u);
}

TEST(RecordReader, EachBadFieldFailsWithItsName) {
  struct Case {
    const char* name;
    Bytes bytes;
    int field;  // 0 u32, 1 bool, 2 option, 3 text, 4 variant below 6, 5 count of 1-byte items
    const char* message_part;
  };
  const Case cases[] = {
      {"truncated u32", {1, 2, 3}, 0, "ends inside"},
      {"bool 2", {2}, 1, "bool"},
      {"option tag 2", {2}, 2, "option tag"},
      {"text not UTF-8", ByteWriter().bytes("\xC3").take(), 3, "UTF-8"},
      {"text overlong form", ByteWriter().bytes("\xC0\xAF").take(), 3, "UTF-8"},
      {"text length past end", ByteWriter().u64(5).raw("abcd").take(), 3, "exceeds"},
      {"variant 6", ByteWriter().u32(6).take(), 4, "variant index 6"},
      {"count past end", ByteWriter().u64(1ULL << 62).u8(0).take(), 5, "exceeds"},
  };
  for (const Case& c : cases) {
    RecordReader in(c.bytes);
    switch (c.field) {
      case 0: (void)in.u32("field"); break;
      case 1: (void)in.boolean("field"); break;
      case 2: (void)in.option("field"); break;
      case 3: (void)in.text("field"); break;
      case 4: (void)in.variant("field", 6); break;
      case 5: (void)in.count("field", 1); break;
    }
    EXPECT_FALSE(in.ok()) << c.name;
    EXPECT_NE(in.error().find(c.message_part), std::string::npos) << c.name << ": " << in.error();
    EXPECT_NE(in.error().find("field"), std::string::npos) << c.name;
    // Sticky: later reads give zero values and keep the first error.
    const std::string first = in.error();
    EXPECT_EQ(in.u8("later"), 0);
    EXPECT_EQ(in.error(), first);
  }
}

TEST(RecordReader, ReserveNeverExceedsOneMebibyte) {
  // A count under the cap comes back unchanged.
  EXPECT_EQ(RecordReader::reserve_for(10, 24), 10u);
  // An unbounded count gives the items that fit in 2^20 bytes: 1048576 / 24 = 43690.
  EXPECT_EQ(RecordReader::reserve_for(UINT64_MAX, 24), (1u << 20) / 24);
  EXPECT_EQ(RecordReader::reserve_for(UINT64_MAX, 1), 1u << 20);
}

}  // namespace
}  // namespace wordloom
