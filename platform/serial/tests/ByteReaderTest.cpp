/*
 * Feeds hand-built byte arrays to ByteReader and compares the values, the position and the ok
 * state after each step. The expectations describe one contract: a step either has its bytes and
 * moves past them, or it leaves the position alone, yields zero or empty results and marks the
 * reader as failed. That mark is sticky, so a caller may run a series of reads and test ok() once
 * at the end. Further cases cover null areas, counts close to SIZE_MAX, the text layouts, and
 * sub-readers whose failures stay their own.
 */
#include "platform/serial/ByteReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using serial::ByteReader;

TEST(ByteReaderTest, FieldsAreLittleEndian) {
  const std::vector<uint8_t> b = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF,
                                  0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xC0,
                                  0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0, 0xFF, 0xFF};
  // The fields take 1 + 2 + 4 + 4 + 8 + 4 + 8 + 2 = 33 bytes with no padding, so reads must follow
  // the array's order and end exactly at its size.
  ByteReader r(b.data(), b.size());
  EXPECT_EQ(r.u8(), 0x01);
  EXPECT_EQ(r.u16(), 0x1234);
  EXPECT_EQ(r.u32(), 0x12345678u);
  EXPECT_EQ(r.i32(), -2);
  EXPECT_EQ(r.u64(), 0x0102030405060708ull);
  EXPECT_EQ(r.f32(), 1.5f);
  EXPECT_EQ(r.f64(), -2.5);
  EXPECT_EQ(r.i16(), -1);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.position(), b.size());
  EXPECT_EQ(r.remaining(), 0u);
}

// Each step against buffers one byte short and exactly long enough: the short one fails without moving.
TEST(ByteReaderTest, EveryStepChecksTheBytesLeft) {
  struct Case {
    const char* name;
    // Bytes the step consumes when it succeeds, including any count word or NUL: text32 needs 4 +
    // 3 = 7, textZ needs 3 + 1 = 4.
    size_t need;
    std::function<void(ByteReader&)> step;
  };
  std::vector<Case> cases = {
      {"u8", 1, [](ByteReader& r) { r.u8(); }},
      {"u16", 2, [](ByteReader& r) { r.u16(); }},
      {"i16", 2, [](ByteReader& r) { r.i16(); }},
      {"u32", 4, [](ByteReader& r) { r.u32(); }},
      {"i32", 4, [](ByteReader& r) { r.i32(); }},
      {"f32", 4, [](ByteReader& r) { r.f32(); }},
      {"u64", 8, [](ByteReader& r) { r.u64(); }},
      {"i64", 8, [](ByteReader& r) { r.i64(); }},
      {"f64", 8, [](ByteReader& r) { r.f64(); }},
      {"bytes", 5,
       [](ByteReader& r) {
         uint8_t out[5];
         r.bytes(out, 5);
       }},
      {"take", 5, [](ByteReader& r) { r.take(5); }},
      {"skip", 5, [](ByteReader& r) { r.skip(5); }},
      {"sub", 5,
       [](ByteReader& r) {
         ByteReader s = r.sub(5);
         // On the short buffer a failed sub must mark both the parent and the reader it returns;
         // checking one alone would let the other look usable.
         EXPECT_EQ(s.ok(), r.ok());
       }},
      {"text", 5, [](ByteReader& r) { r.text(5); }},
      {"fixedText", 5, [](ByteReader& r) { r.fixedText(5); }},
      {"text32", 7, [](ByteReader& r) { r.text32(); }},
      {"text32Inclusive", 7, [](ByteReader& r) { r.text32Inclusive(); }},
      {"textZ", 4, [](ByteReader& r) { r.textZ(10); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Count words say 3 (text32) or 7 (text32Inclusive); textZ finds its NUL at index 3.
    std::vector<uint8_t> b(c.need, 'a');
    // Left as filler, the count word would read 0x61616161 and fail even in the full buffer.
    if (std::string(c.name) == "text32") b[0] = 3, b[1] = b[2] = b[3] = 0;
    if (std::string(c.name) == "text32Inclusive") b[0] = 7, b[1] = b[2] = b[3] = 0;
    if (std::string(c.name) == "textZ") b[3] = 0;
    for (size_t offset : {size_t{0}, size_t{3}}) {  // aligned and unaligned
      std::vector<uint8_t> placed(offset, 'x');
      placed.insert(placed.end(), b.begin(), b.end());
      ByteReader fits(placed.data() + offset, c.need);
      c.step(fits);
      EXPECT_TRUE(fits.ok());
      EXPECT_EQ(fits.position(), c.need);
    }
    // For the counted texts the count word survives this cut and just the last character is
    // missing. Position 0 afterwards therefore shows that the count already read is given back.
    std::vector<uint8_t> shortOne(b.begin(), b.begin() + c.need - 1);
    ByteReader r(shortOne.data(), shortOne.size());
    c.step(r);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.position(), 0u);
    EXPECT_EQ(r.remaining(), 0u);
  }
}

TEST(ByteReaderTest, AFailedStepStaysFailed) {
  const uint8_t b[6] = {1, 0, 0, 0, 2, 0};
  ByteReader r(b, sizeof b);
  EXPECT_EQ(r.u32(), 1u);
  EXPECT_EQ(r.u32(), 0u);  // two bytes left
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.u16(), 0u);  // would fit, but the reader has failed
  EXPECT_EQ(r.u8(), 0u);
  // After a failure even a request for zero bytes is refused, and seeking back does not revive the
  // reader.
  EXPECT_FALSE(r.has(0));
  EXPECT_FALSE(r.seek(0));
  EXPECT_FALSE(r.sub(0).ok());
  EXPECT_EQ(r.position(), 4u);
  // Nonzero filler makes it visible that a failed bytes() clears the caller's buffer.
  uint8_t out[2] = {9, 9};
  EXPECT_FALSE(r.bytes(out, 2));
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
}

TEST(ByteReaderTest, NullAndEmptyAreasHoldNothing) {
  // A null pointer overrides the stated length of 100. Steps of zero length still succeed on such
  // a reader; the first real read fails.
  ByteReader none(nullptr, 100);
  EXPECT_EQ(none.size(), 0u);
  EXPECT_TRUE(none.skip(0));
  EXPECT_EQ(none.u8(), 0);
  EXPECT_FALSE(none.ok());
  ByteReader empty;
  EXPECT_TRUE(empty.ok());
  EXPECT_EQ(empty.text(0), "");
  EXPECT_FALSE(empty.has(1));
}

TEST(ByteReaderTest, HugeCountsFailWithoutWrapping) {
  // Counts near the top of size_t must not wrap the position or allocate.
  const uint8_t b[8] = {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd'};
  // After skip(4), adding SIZE_MAX to the position would wrap to 3 and adding SIZE_MAX - 3 would
  // wrap to 0, both of which look in range. The value 9 is plainly more than the 4 bytes left.
  for (size_t n : {SIZE_MAX, SIZE_MAX - 3, size_t{9}}) {
    ByteReader r(b, sizeof b);
    r.skip(4);
    EXPECT_FALSE(r.skip(n));
    EXPECT_FALSE(r.ok());
  }
  ByteReader r(b, sizeof b);
  EXPECT_EQ(r.text32(), "");
  EXPECT_FALSE(r.ok());
  // The same count word less its own 4 bytes is still 0xFFFFFFFB, far beyond the four characters
  // present.
  ByteReader inclusive(b, sizeof b);
  EXPECT_EQ(inclusive.text32Inclusive(), "");
  EXPECT_FALSE(inclusive.ok());
  ByteReader z(b + 4, 4);
  EXPECT_EQ(z.textZ(SIZE_MAX), "");  // no NUL before the end
  EXPECT_FALSE(z.ok());
}

TEST(ByteReaderTest, CountedTexts) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool inclusive;
    bool ok;
    std::string text;
    // Expected position afterwards: count word plus text on success, 0 on failure because the
    // count is not consumed either.
    size_t end;
  };
  const std::vector<Case> cases = {
      {{2, 0, 0, 0, 'V', 'x'}, false, true, "Vx", 6},
      {{0, 0, 0, 0}, false, true, "", 4},
      {{6, 0, 0, 0, 'V', 'x'}, true, true, "Vx", 6},
      {{4, 0, 0, 0}, true, true, "", 4},
      {{3, 0, 0, 0, 'V', 'x'}, true, false, "", 0},  // counts below 4 cannot include themselves
      {{0, 0, 0, 0}, true, false, "", 0},
      {{7, 0, 0, 0, 'V', 'x'}, true, false, "", 0},
      {{3, 0, 0, 0, 'V', 'x'}, false, false, "", 0},
      {{1, 0, 0, 0, 0, 'x'}, false, true, std::string(1, '\0'), 5},  // kept whole
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& c = cases[i];
    ByteReader r(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(c.inclusive ? r.text32Inclusive() : r.text32(), c.text);
    EXPECT_EQ(r.ok(), c.ok);
    EXPECT_EQ(r.position(), c.end);
  }
}

TEST(ByteReaderTest, FixedAndTerminatedTexts) {
  const uint8_t b[] = {'a', 'b', 0, 'z', 'c', 'd', 'e', 'f', 0, 'g'};
  ByteReader r(b, sizeof b);
  // The text stops at the NUL but the whole field is consumed, so 'z' is dropped and the next read
  // starts at 'c'.
  EXPECT_EQ(r.fixedText(4), "ab");
  EXPECT_EQ(r.fixedText(2), "cd");  // fills its field
  EXPECT_EQ(r.position(), 6u);
  ByteReader z(b + 4, 6);
  EXPECT_EQ(z.textZ(3), "");  // "cdef" is longer than 3
  EXPECT_FALSE(z.ok());
  ByteReader z2(b + 4, 6);
  // The limit counts characters without the NUL, so 4 admits "cdef"; the position then moves by 5
  // to pass the terminator.
  EXPECT_EQ(z2.textZ(4), "cdef");
  EXPECT_EQ(z2.position(), 5u);
  EXPECT_EQ(z2.u8(), 'g');
}

TEST(ByteReaderTest, SeekAndSubReaders) {
  const uint8_t b[] = {1, 2, 3, 4, 5, 6};
  ByteReader r(b, sizeof b);
  // Taking a sub-reader moves the parent past those bytes at once, whatever the sub-reader later
  // does with them.
  ByteReader s = r.sub(4);
  EXPECT_EQ(r.position(), 4u);
  EXPECT_EQ(s.size(), 4u);
  EXPECT_EQ(s.u32(), 0x04030201u);
  EXPECT_EQ(s.u8(), 0);  // the sub-reader ends at its own end
  EXPECT_FALSE(s.ok());
  EXPECT_TRUE(r.ok());
  // Seeking to the size itself is valid and leaves nothing to read; 7 is one past that and fails
  // the reader.
  EXPECT_TRUE(r.seek(6));
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_TRUE(r.seek(1));
  EXPECT_EQ(r.u8(), 2);
  EXPECT_FALSE(r.seek(7));
  EXPECT_FALSE(r.ok());
}

TEST(ByteReaderTest, CheckFailsOnAFalseCondition) {
  const uint8_t b[] = {200};
  ByteReader r(b, sizeof b);
  // The argument is evaluated before check runs, so the byte is read first. After a false
  // condition, check(true) also returns false.
  EXPECT_TRUE(r.check(r.u8() == 200));
  EXPECT_FALSE(r.check(false));
  EXPECT_FALSE(r.check(true));
}

TEST(ByteReaderTest, FloatsKeepTheirBits) {
  const uint8_t nan[8] = {1, 0, 0, 0, 0, 0, 0xF8, 0x7F};
  ByteReader r(nan, 8);
  double d = r.f64();
  EXPECT_TRUE(std::isnan(d));
  // A NaN never compares equal to itself, so the bits are compared; the low bit set in the first
  // byte must survive.
  EXPECT_EQ(std::bit_cast<uint64_t>(d), 0x7FF8000000000001ull);
}

}  // namespace
