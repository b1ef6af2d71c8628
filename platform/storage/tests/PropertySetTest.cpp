#include <gtest/gtest.h>

#include <random>

#include "platform/storage/PropertySet.h"

namespace {
const GUID kSummary{0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};
}

TEST(PropertySet, WritesThePublishedLayoutAndReadsItBack) {
  PropertySet set;
  set.systemVersion = 0x00020105;
  set.clsid = kSummary;
  PropertySet::Section sec;
  sec.fmtid = kSummary;
  sec.set(1, PropertySet::integer(PropertySet::VT_I2, 1252));
  sec.set(2, PropertySet::text("Title"));
  sec.set(12, PropertySet::filetime(0x01D0000012345678ull));
  sec.set(14, PropertySet::integer(PropertySet::VT_I4, -5));
  set.sections.push_back(sec);
  auto bytes = set.serialize();
  // Header: byte order, version, system version, class id, one section at offset 48.
  ASSERT_GE(bytes.size(), 48u);
  EXPECT_EQ(bytes[0], 0xFE);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (bytes[7] << 24), 0x00020105);
  EXPECT_EQ(bytes[24], 1);
  EXPECT_EQ(bytes[44], 48);
  EXPECT_EQ(bytes.size() % 4, 0u);
  // The title: type 30, padding, length 6 with the terminator, the text, padded to four bytes.
  const uint8_t title[] = {30, 0, 0, 0, 6, 0, 0, 0, 'T', 'i', 't', 'l', 'e', 0, 0, 0};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(title), std::end(title)), bytes.end());

  PropertySet back;
  ASSERT_TRUE(back.parse(bytes.data(), bytes.size()));
  ASSERT_NE(back.section(kSummary), nullptr);
  EXPECT_EQ(back.section(kSummary)->find(1)->integer, 1252);
  EXPECT_EQ(back.section(kSummary)->find(2)->text, "Title");
  EXPECT_EQ(back.section(kSummary)->find(12)->filetime, 0x01D0000012345678ull);
  EXPECT_EQ(back.section(kSummary)->find(14)->integer, -5);
  EXPECT_EQ(back.serialize(), bytes);
}

TEST(PropertySet, UnknownTypesAreKeptAndMalformedSetsRefused) {
  PropertySet set;
  PropertySet::Section sec;
  sec.fmtid = kSummary;
  PropertySet::Value blob;
  blob.type = 65;  // VT_BLOB
  blob.raw = {3, 0, 0, 0, 'a', 'b', 'c', 0};
  sec.set(7, blob);
  set.sections.push_back(sec);
  auto bytes = set.serialize();
  PropertySet back;
  ASSERT_TRUE(back.parse(bytes.data(), bytes.size()));
  EXPECT_EQ(back.serialize(), bytes);

  std::mt19937 rng(5);
  for (size_t len = 0; len < bytes.size(); ++len) EXPECT_FALSE(back.parse(bytes.data(), len)) << len;
  for (int i = 0; i < 3000; ++i) {
    auto bad = bytes;
    bad[rng() % bad.size()] = static_cast<uint8_t>(rng());
    PropertySet p;
    p.parse(bad.data(), bad.size());  // must not crash
  }
}

TEST(PropertySet, ValuesTooShortForTheirTypeWordAreRefused) {
  // Two values whose offsets lie one byte apart: the first has no room for its type word.
  PropertySet set;
  PropertySet::Section sec;
  sec.fmtid = kSummary;
  PropertySet::Value blob;
  blob.type = 65;
  blob.raw = {1, 2, 3, 4};
  sec.set(7, blob);
  sec.set(8, blob);
  set.sections.push_back(sec);
  auto bytes = set.serialize();
  const size_t base = 48, table = base + 8;
  bytes[table + 12] = bytes[table + 4] + 1;  // the second value's offset: one byte after the first's
  PropertySet back;
  EXPECT_FALSE(back.parse(bytes.data(), bytes.size()));
  EXPECT_TRUE(back.sections.empty());
}

// A value's span ends at the next offset of the table; an offset past the section (refused when its own value is
// read) must not stretch the span of the value before it beyond the bytes given.
TEST(PropertySet, AnOffsetPastTheSectionDoesNotStretchTheValueBeforeIt) {
  std::vector<uint8_t> b;
  auto u16 = [&](uint16_t v) { b.push_back(v & 0xFF); b.push_back(v >> 8); };
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  u16(0xFFFE);
  u16(0);
  u32(0);
  b.resize(b.size() + 16);  // class id
  u32(1);                   // one section
  b.resize(b.size() + 16);  // its format id
  u32(48);                  // at byte 48
  u32(40);                  // section size
  u32(2);                   // two values
  u32(2);
  u32(24);  // the first inside the section
  u32(3);
  u32(0xFFFFFF00u);  // the second far past it
  u16(0x41);         // a type kept raw: the rest of its span
  u16(0);
  u32(0x11223344);
  u32(0x55667788);
  u32(0x99AABBCC);
  ASSERT_EQ(b.size(), 48u + 40u);
  PropertySet set;
  EXPECT_FALSE(set.parse(b.data(), b.size()));
}
