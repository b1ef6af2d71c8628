/*
 * Writes fields through ByteWriter into growing vectors and fixed areas, then compares the raw
 * bytes and, for the texts, reads them back with ByteReader. Both kinds of target must produce
 * identical bytes. A step that lacks room returns false, writes nothing and leaves the writer
 * failed for the steps after it. Patching rewrites bytes already written, at offsets counted from
 * where the writer began.
 */
#include "platform/serial/ByteReader.h"
#include "platform/serial/ByteWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using serial::ByteReader;
using serial::ByteWriter;

TEST(ByteWriterTest, FieldsAreLittleEndianAndReadBack) {
  std::vector<uint8_t> out;
  ByteWriter w(out);
  w.u8(0x01);
  w.u16(0x1234);
  w.u32(0x12345678u);
  w.i32(-2);
  w.u64(0x0102030405060708ull);
  w.f32(1.5f);
  w.f64(-2.5);
  w.i16(-1);
  EXPECT_TRUE(w.ok());
  const std::vector<uint8_t> expected = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF,
                                         0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xC0,
                                         0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0, 0xFF, 0xFF};
  EXPECT_EQ(out, expected);
  EXPECT_EQ(w.position(), expected.size());
}

// Each step into an area one byte short and exactly large enough: the short one writes nothing, and each
// step's answer says which happened.
TEST(ByteWriterTest, EveryStepChecksTheRoomLeft) {
  struct Case {
    const char* name;
    // Bytes the step writes in total, including count words, the NUL and padding: fixedText("abc",
    // 6) needs 6 although the text has 3.
    size_t need;
    std::function<bool(ByteWriter&)> step;
  };
  // One lambda below captures this array by reference, so it has to outlive the cases.
  const uint8_t five[5] = {1, 2, 3, 4, 5};
  std::vector<Case> cases = {
      {"u8", 1, [](ByteWriter& w) { return w.u8(7); }},
      {"u16", 2, [](ByteWriter& w) { return w.u16(7); }},
      {"i16", 2, [](ByteWriter& w) { return w.i16(7); }},
      {"u32", 4, [](ByteWriter& w) { return w.u32(7); }},
      {"i32", 4, [](ByteWriter& w) { return w.i32(7); }},
      {"f32", 4, [](ByteWriter& w) { return w.f32(7); }},
      {"u64", 8, [](ByteWriter& w) { return w.u64(7); }},
      {"i64", 8, [](ByteWriter& w) { return w.i64(7); }},
      {"f64", 8, [](ByteWriter& w) { return w.f64(7); }},
      {"bytes", 5, [&](ByteWriter& w) { return w.bytes(five, 5); }},
      {"zeros", 5, [](ByteWriter& w) { return w.zeros(5); }},
      {"text", 3, [](ByteWriter& w) { return w.text("abc"); }},
      {"fixedText", 6, [](ByteWriter& w) { return w.fixedText("abc", 6); }},
      {"text32", 7, [](ByteWriter& w) { return w.text32("abc"); }},
      {"text32Inclusive", 7, [](ByteWriter& w) { return w.text32Inclusive("abc"); }},
      {"textZ", 4, [](ByteWriter& w) { return w.textZ("abc"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The steps write no 0xEE themselves, so this filler shows which bytes of an area were left
    // untouched.
    std::vector<uint8_t> area(c.need, 0xEE);
    ByteWriter fits(area.data(), area.size());
    EXPECT_TRUE(c.step(fits));
    EXPECT_TRUE(fits.ok());
    EXPECT_EQ(fits.position(), c.need);
    EXPECT_EQ(fits.remaining(), 0u);

    // For the counted texts the count word alone would fit here. Unchanged filler shows that the
    // room for count and characters is checked before either is written.
    std::vector<uint8_t> shortArea(c.need - 1, 0xEE);
    ByteWriter w(shortArea.data(), shortArea.size());
    EXPECT_FALSE(c.step(w));
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(w.position(), 0u);
    EXPECT_EQ(shortArea, std::vector<uint8_t>(c.need - 1, 0xEE));

    // The growing form gives the same bytes as the fixed one.
    std::vector<uint8_t> grown;
    ByteWriter g(grown);
    EXPECT_TRUE(c.step(g));
    EXPECT_EQ(grown, area);
  }
}

TEST(ByteWriterTest, AFailedStepStaysFailed) {
  uint8_t area[6] = {};
  ByteWriter w(area, sizeof area);
  EXPECT_TRUE(w.u32(1));
  EXPECT_FALSE(w.u32(2));
  EXPECT_FALSE(w.u16(3));  // would fit, but the writer has failed
  EXPECT_FALSE(w.zeros(0));
  EXPECT_EQ(w.position(), 4u);
  // Two bytes are physically free, yet a failed writer reports no room.
  EXPECT_EQ(w.remaining(), 0u);
  // A partly written second u32 would have left its low byte, 2, here.
  EXPECT_EQ(area[4], 0);
  ByteWriter none(nullptr, 10);
  EXPECT_FALSE(none.u8(1));
}

TEST(ByteWriterTest, TextForms) {
  std::vector<uint8_t> out;
  ByteWriter w(out);
  w.text32("Vx");
  // The inclusive count covers its own 4 bytes: 4 + 2 = 6 for "Vx" and 4 for an empty text.
  w.text32Inclusive("Vx");
  w.text32Inclusive("");
  // A text longer than its field is cut to 4 characters with no NUL, while the shorter one below
  // is padded with zeros to 3.
  w.fixedText("abcdef", 4);
  w.fixedText("a", 3);
  w.textZ("hi");
  const std::vector<uint8_t> expected = {2, 0, 0, 0,   'V', 'x', 6,   0,   0, 0, 'V', 'x', 4,
                                         0, 0, 0, 'a', 'b', 'c', 'd', 'a', 0, 0, 'h', 'i', 0};
  EXPECT_EQ(out, expected);
  ByteReader r(out.data(), out.size());
  EXPECT_EQ(r.text32(), "Vx");
  EXPECT_EQ(r.text32Inclusive(), "Vx");
  EXPECT_EQ(r.text32Inclusive(), "");
  EXPECT_EQ(r.fixedText(4), "abcd");
  EXPECT_EQ(r.fixedText(3), "a");
  EXPECT_EQ(r.textZ(2), "hi");
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteWriterTest, PatchesOnlyWhatWasWritten) {
  std::vector<uint8_t> out = {0xAA};  // bytes before the writer's start are not its own
  ByteWriter w(out);
  w.u32(0);
  w.u16(0);
  // Offset 0 is out[1], since the writer started after the 0xAA byte. The second patch covers
  // offsets 4 and 5, ending exactly at the 6 bytes written.
  EXPECT_TRUE(w.patch32(0, 0x11223344u));
  EXPECT_TRUE(w.patch16(4, 0x5566));
  EXPECT_EQ(out, (std::vector<uint8_t>{0xAA, 0x44, 0x33, 0x22, 0x11, 0x66, 0x55}));
  // 3 + 4 = 7 exceeds the 6 written bytes, and the refused patch also fails the writer.
  EXPECT_FALSE(w.patch32(3, 0));  // would run past the written bytes
  EXPECT_FALSE(w.ok());

  uint8_t area[8] = {};
  ByteWriter f(area, sizeof area);
  f.u32(0);
  // SIZE_MAX + 4 would wrap to 3 and seem to lie within the 4 bytes written, so the bounds check
  // must not add that way.
  EXPECT_FALSE(f.patch32(SIZE_MAX, 1));
}

}  // namespace
