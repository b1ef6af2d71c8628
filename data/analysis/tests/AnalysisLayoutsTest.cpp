/*
 * Checks the binary layouts of the analysis records and the copying of the in-memory file
 * description. Records are filled field by field, turned into bytes by one helper and checked at
 * literal offsets by two others. The bytes are then parsed and written again, and must come out
 * unchanged. The offsets and sizes are written out as numbers, so a layout that moves a field
 * fails even if its reader and writer still agree.
 */
#include "data/analysis/AnalysisLayouts.h"
#include "data/analysis/CFileInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The writer fills the vector it is given, so the result's size is the number of bytes the layout
// writes.
template <class T>
std::vector<uint8_t> Bytes(const T& value) {
  std::vector<uint8_t> out;
  serial::ByteWriter w(out);
  WriteLayout(w, value);
  return out;
}

// A value comes back even when the bytes run out; only `ok` tells the caller that the read failed.
template <class T>
T Parse(const std::vector<uint8_t>& bytes, bool* ok = nullptr) {
  T value;
  serial::ByteReader r(bytes.data(), bytes.size());
  ReadLayout(r, value);
  if (ok) *ok = r.ok();
  return value;
}

// Copying avoids an unaligned access. The caller must keep `at` + 4 within the vector, and the
// bytes are taken in the host's order.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
double F64At(const std::vector<uint8_t>& b, size_t at) {
  double v;
  std::memcpy(&v, b.data() + at, 8);
  return v;
}

TEST(AnalysisLayouts, EveryLayoutWritesItsSizeAndFailsWhenShort) {
  const std::vector<std::pair<size_t, size_t>> sizes = {
      {Bytes(tagSPCHDR{}).size(), 512},         {Bytes(_tagSPCHDR{}).size(), 520},
      {Bytes(tagSUBHDR{}).size(), 32},          {Bytes(_tagSUBHDR{}).size(), 36},
      {Bytes(tagLOGSTC{}).size(), 64},          {Bytes(SegmentSectionHeader{}).size(), 132},
      {Bytes(SEGMENTRECORD_V40{}).size(), 416}, {Bytes(OldSegmentRecord{}).size(), 52},
      {Bytes(_MainHeaderStruct{}).size(), 136}, {Bytes(tagCALIBHDR{}).size(), 528},
  };
  for (const auto& [written, expected] : sizes) EXPECT_EQ(written, expected);

  // One byte less than the full 512 and 416 must already fail the read.
  bool ok = true;
  std::vector<uint8_t> shortHeader(511, 0);
  Parse<tagSPCHDR>(shortHeader, &ok);
  EXPECT_FALSE(ok);
  Parse<SEGMENTRECORD_V40>(std::vector<uint8_t>(415, 0), &ok);
  EXPECT_FALSE(ok);
}

TEST(AnalysisLayouts, HeaderFieldsSitAtTheirOffsetsInBothForms) {
  tagSPCHDR h;
  h.ftflgs = 0xD4;
  h.fversn = 'K';
  h.fexp = 0x20;
  h.fnpts = 7;
  h.ffirst = 100.5;
  h.flast = 3999.25;
  h.fnsub = 3;
  h.fdate = PackSpcDate(126, 11, 13, 18, 30);
  h.fspare[1] = 2.0f;
  h.SetComment("Osprey Mass Spectrum");
  h.flogoff = 0x1234;
  h.freserv[SPC_RES_METHOD_FLAGS] = 0x81;

  const auto packed = Bytes(h);
  EXPECT_EQ(packed[0], 0xD4);
  EXPECT_EQ(packed[1], 'K');
  EXPECT_EQ(U32At(packed, 4), 7u);
  EXPECT_EQ(F64At(packed, 8), 100.5);
  EXPECT_EQ(U32At(packed, 24), 3u);
  // Minutes take the low 6 bits, then come 5 for the hour, 5 for the day and 4 for the month, with
  // the year on top: 18:30 on December 13, 2026 has year 126 and month 11.
  EXPECT_EQ(U32At(packed, 32), (126u << 20) | (11u << 16) | (13u << 11) | (18u << 6) | 30u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(packed.data() + 88)), "Osprey Mass Spectrum");
  EXPECT_EQ(U32At(packed, 248), 0x1234u);
  EXPECT_EQ(packed[321], 0x81);

  // This form starts with a 32-bit word, which moves `fnpts` from 4 to 8. Four padding bytes then
  // put the double on 16, so everything from there on sits 8 further: 248 becomes 256, 321 becomes
  // 329.
  _tagSPCHDR record;
  CopyHeader(h, record);
  const auto aligned = Bytes(record);
  EXPECT_EQ(U32At(aligned, 0), 36u);
  EXPECT_EQ(U32At(aligned, 8), 7u);
  EXPECT_EQ(U32At(aligned, 12), 0u);  // padding
  EXPECT_EQ(F64At(aligned, 16), 100.5);
  EXPECT_EQ(U32At(aligned, 256), 0x1234u);
  EXPECT_EQ(aligned[329], 0x81);

  const auto back = Parse<_tagSPCHDR>(aligned);
  EXPECT_EQ(back.flast, 3999.25);
  EXPECT_EQ(back.Comment(), "Osprey Mass Spectrum");
  // Comparing whole images also covers the bytes that have no expectation of their own.
  EXPECT_EQ(Bytes(Parse<tagSPCHDR>(packed)), packed);
}

TEST(AnalysisLayouts, SubHeaderAndSegmentRecordRoundTrip) {
  _tagSUBHDR e;
  e.dataOffset = 544;
  e.sub.subexp = static_cast<int8_t>(0x80);
  e.sub.subnpts = 4000;
  e.sub.subtime = 1.5f;
  e.sub.subflag = SUB_CENTROID | SUB_NO_SATURATION;
  e.sub.subsegment = 2;
  e.sub.subevent = 3;
  const auto b = Bytes(e);
  EXPECT_EQ(b[5], 0x80);
  EXPECT_EQ(U32At(b, 20), 4000u);
  EXPECT_EQ(b[28], 0x90);
  EXPECT_EQ(b[29], 2);
  EXPECT_EQ(b[30], 3);
  EXPECT_EQ(Bytes(Parse<_tagSUBHDR>(b)), b);

  SEGMENTRECORD_V40 s;
  // The cut to 10 characters leaves room for a closing zero before `firstSpectrum` at offset 12.
  SetFieldText(s.name, "Segment-one-too-long", 10);
  s.firstSpectrum = 1;
  s.lastSpectrum = 2;
  s.injectNumber = 5;
  s.istdAmount = 0.25;
  SetFieldText(s.sampleId, "S1");
  s.methodFlags = 0x81;
  s.dataFlags = 0x10;
  s.acquisition[0] = 9;
  const auto sb = Bytes(s);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sb.data())), "Segment-on");
  EXPECT_EQ(U32At(sb, 12), 1u);
  EXPECT_EQ(U32At(sb, 40), 5u);
  EXPECT_EQ(F64At(sb, 64), 0.25);
  EXPECT_EQ(U32At(sb, 212), 0x81u);
  EXPECT_EQ(U32At(sb, 216), 0x10u);
  EXPECT_EQ(sb[220], 9);
  EXPECT_EQ(Bytes(Parse<SEGMENTRECORD_V40>(sb)), sb);

  // The 64-byte header counts towards both sizes: 100 + 64 = 164, rounded up to 4096. A text that
  // fills the block exactly (4032 + 64) still moves on to 8192.
  const tagLOGSTC log = tagLOGSTC::ForText(100);
  EXPECT_EQ(log.logsizd, 164u);
  EXPECT_EQ(log.logsizm, 4096u);
  EXPECT_EQ(tagLOGSTC::ForText(4096 - 64).logsizm, 8192u);
}

TEST(FileInfo, DefaultsAndDeepCopies) {
  CFileInfo a;
  EXPECT_TRUE(a.m_path.empty());
  EXPECT_TRUE(a.m_items.empty());
  EXPECT_EQ(a.m_channels, 0);
  EXPECT_EQ(a.m_open, 1);
  EXPECT_EQ(a.m_treeItem, 0u);
  EXPECT_STREQ(CFileInfo::GetRuntimeClass(), "CFileInfo");
  const CDataInfo d;
  EXPECT_EQ(d.m_kind, 1);
  EXPECT_EQ(d.m_points, 0);
  EXPECT_EQ(d.m_max, 0.0);

  a.m_path = "/data/run.spc";
  a.m_channels = 9;
  // The default is 1, so only a real copy can show 0 in `b`.
  a.m_open = 0;
  a.m_treeItem = 77;
  for (int i = 0; i < 3; ++i) {
    CDataInfo item;
    item.m_name = "item" + std::to_string(i);
    item.m_points = i;
    a.m_items.push_back(item);
  }
  CFileInfo b(a);
  ASSERT_EQ(b.m_items.size(), 3u);
  EXPECT_EQ(b.m_items.back().m_name, "item2");
  EXPECT_EQ(b.m_open, 0);
  EXPECT_EQ(b.m_treeItem, 77u);
  b.m_items.front().m_name = "changed";
  EXPECT_EQ(a.m_items.front().m_name, "item0");

  // Assignment must replace the old items, not keep or append to them.
  CFileInfo five;
  five.m_items.resize(5);
  five = CFileInfo();
  EXPECT_TRUE(five.m_items.empty());
}

}  // namespace
