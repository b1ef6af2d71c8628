/*
 * Pins the byte layout of the acquisition records by comparing flattened objects with hand-built
 * images, then feeds good and damaged images back through unflatten. Head, Zeros and the shared
 * word and text builders make the expected side, while Flat makes the object's side. A successful
 * read returns the address just past the bytes it took and a refused one returns nullptr, so the
 * pointer checks also cover how much was consumed. The records differ in what a foreign type code
 * does: some take the header and keep their fields, others clear themselves and fail.
 */
#include "data/records/AcqSampleInfo.h"
#include "data/records/AcqSampleTable.h"
#include "data/records/CAcquParameter.h"
#include "data/records/CAcquisitionSetup.h"
#include "data/records/CCalibrationInfo.h"
#include "data/records/CLaserConfig.h"
#include "data/records/COxelCalibrationError.h"
#include "data/records/COxelExperimentConditions.h"
#include "data/records/RAWSPEC.h"
#include "data/records/tests/RecordTestSupport.h"

#include <gtest/gtest.h>

namespace {

using recordtest::Ascii;
using recordtest::Cat;
using recordtest::Hex;
using recordtest::W32;

std::vector<uint8_t> Zeros(size_t n) { return std::vector<uint8_t>(n, 0); }
// Builds the 16-byte object header: size, type and version 0x0100 sharing the second word, a zero
// word and a zero link ID. Type 5 gives 05 00 00 01 for the second word. The size is the caller's
// figure, so it must equal the length of this header plus the pieces joined after it.
std::vector<uint8_t> Head(uint32_t size, uint16_t type) {
  return Cat({W32(size), {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8), 0x00, 0x01}, W32(0), W32(0)});
}

// Flattens into exactly getSize() bytes. The 0xEE fill makes a byte that flatten skips show up in
// the comparison, and a buffer one byte short must be refused. Both calls use the same buffer, so
// the bytes returned are those left after the refused call.
std::vector<uint8_t> Flat(COxelFileBaseObj& o) {
  std::vector<uint8_t> out(o.getSize(), 0xEE);
  EXPECT_EQ(o.flatten(out.data(), out.size()), out.data() + out.size());
  EXPECT_EQ(o.flatten(out.data(), out.size() - 1), nullptr);
  return out;
}

TEST(AcquisitionRecordsTest, ObjectHeaderAndCountedText) {
  COxelFileBaseObj base(9);
  base.qryLinkID() = 0x01020304;
  EXPECT_EQ(Flat(base), Hex("10 00 00 00 09 00 00 01 00 00 00 00 04 03 02 01"));
  COxelFileBaseObj back;
  const auto image = Flat(base);
  EXPECT_EQ(back.unflatten(image.data(), image.size()), image.data() + 16);
  EXPECT_EQ(back.getType(), 9);
  EXPECT_EQ(back.qryLinkID(), 0x01020304u);
  auto old = image;
  old[7] = 0;  // version 0x0000
  EXPECT_EQ(back.unflatten(old.data(), old.size()), nullptr);

  // The count in front of a text includes its own four bytes, so "Vx" is stored with 4 + 2 = 6.
  std::vector<uint8_t> text(6);
  serial::ByteWriter w(text.data(), text.size());
  EXPECT_TRUE(COxelFileBaseObj::VX_CStringFlatten(w, "Vx"));
  EXPECT_EQ(text, Hex("06 00 00 00 56 78"));
  EXPECT_EQ(COxelFileBaseObj::VX_CStringSize("Vx"), 6u);
  serial::ByteReader r(text.data(), text.size());
  std::string s;
  EXPECT_TRUE(COxelFileBaseObj::VX_CStringUnflatten(r, s));
  EXPECT_EQ(s, "Vx");
}

TEST(AcquisitionRecordsTest, ExperimentConditions) {
  COxelExperimentConditions c;
  c.qryInstrumentType() = 3;
  c.qryExtractCorrection() = 1.0;
  // The fixed part is 16 + 4 + 204 + 8 + 4 + 4 = 240 bytes. Its last two words are the offset and
  // length of the serial number, and both are 0 while there is none.
  const auto plain = Cat({Head(240, 5), W32(3), Zeros(204), Hex("00 00 00 00 00 00 F0 3F"), W32(0), W32(0)});
  EXPECT_EQ(Flat(c), plain);
  c.qrySerialNumber() = "S123";
  // The text goes right behind the fixed part: offset 240, length 4, and the record size grows to
  // 244.
  const auto serial =
      Cat({Head(244, 5), W32(3), Zeros(204), Hex("00 00 00 00 00 00 F0 3F"), W32(240), W32(4), Ascii("S123")});
  EXPECT_EQ(Flat(c), serial);

  COxelExperimentConditions back;
  EXPECT_EQ(back.unflatten(serial.data(), serial.size()), serial.data() + 244);
  EXPECT_EQ(back.qrySerialNumber(), "S123");
  EXPECT_EQ(back.qryExtractCorrection(), 1.0);
  EXPECT_EQ(back.unflatten(plain.data(), plain.size()), plain.data() + 240);
  EXPECT_EQ(back.qrySerialNumber(), "S123");  // no serial number in the image: kept

  // Another record type: only the header is taken.
  auto other = plain;
  other[4] = 3;
  COxelExperimentConditions untouched;
  untouched.qryInstrumentType() = 7;
  EXPECT_EQ(untouched.unflatten(other.data(), other.size()), other.data() + 16);
  EXPECT_EQ(untouched.qryInstrumentType(), 7);

  // The offset word lies at 16 + 4 + 204 + 8 = 232. An offset of 100 points into the fixed part,
  // 241 + 4 = 245 ends one byte past the 244-byte image, and 0xFFFFFFF0 is far outside it.
  for (uint32_t offset : {100u, 241u, 0xFFFFFFF0u}) {
    auto lying = serial;
    for (int i = 0; i < 4; ++i) lying[232 + i] = static_cast<uint8_t>(offset >> (8 * i));
    EXPECT_EQ(COxelExperimentConditions().unflatten(lying.data(), lying.size()), nullptr) << offset;
  }
  EXPECT_EQ(COxelExperimentConditions().unflatten(serial.data(), 200), nullptr);
}

TEST(AcquisitionRecordsTest, RawSpectrumBuffer) {
  RAWSPEC a(1000);
  EXPECT_EQ(a.getMaxSize(), 1000u);
  // Two halves of 1000 four-byte words make 8000 bytes, so the second half starts 4000 bytes in
  // and index 1999 is the last word.
  EXPECT_EQ(a.getTdcBuffSize(), 8000u);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(a.halves[1]) - reinterpret_cast<uint8_t*>(a.halves[0]), 4000);
  a.getTdcBuffer()[1999] = 42;
  a.header[0] = 7;
  // The target starts with room for 10 so that the assignment has to change its size too. Its
  // halves must then point into its own buffer; pointers copied from the source would still lead
  // into the source's memory.
  RAWSPEC b(10);
  b = a;
  EXPECT_EQ(b.getMaxSize(), 1000u);
  EXPECT_EQ(b.getTdcBuffer()[1999], 42u);
  EXPECT_EQ(b.header[0], 7);
  EXPECT_NE(b.getTdcBuffer(), a.getTdcBuffer());
  EXPECT_EQ(b.halves[1], b.getTdcBuffer() + 1000);
  EXPECT_EQ(RAWSPEC().getTdcBuffSize(), 2u << 20);
}

TEST(AcquisitionRecordsTest, LaserAndStepperHoldersStartCleared) {
  auto created = CLaserConfig::CreateObject();
  auto* laser = dynamic_cast<CLaserConfig*>(created.get());
  ASSERT_NE(laser, nullptr);
  EXPECT_EQ(laser->m_values, (std::array<uint32_t, 5>{}));
  EXPECT_EQ(laser->m_text, "");
  EXPECT_EQ(laser->m_stepper.m_values, (std::array<uint32_t, 5>{}));
  EXPECT_EQ(laser->m_stepper.m_text, "");
  auto stepper = CGenericStepperComponents::CreateObject();
  EXPECT_NE(dynamic_cast<CGenericStepperComponents*>(stepper.get()), nullptr);
  EXPECT_STREQ(CLaserConfig::GetRuntimeClass(), "CLaserConfig");
  EXPECT_STREQ(CGenericStepperComponents::GetRuntimeClass(), "CGenericStepperComponents");
}

TEST(AcquisitionRecordsTest, CalibrationRecords) {
  CCalibrationInfo info;
  info.qryCalEqType() = 2;
  info.calParm(9) = 1.0;
  // The sum is 16 + 4 + 4 + 80 + 8 + 4 + 4 = 120, with parameter 9 in the eight bytes at offset
  // 104. An empty comment still gets the offset where its text would start, unlike the serial
  // number of the experiment conditions, which gets 0.
  const auto plain =
      Cat({Head(120, 16), W32(2), W32(0), Zeros(8 + 72), Hex("00 00 00 00 00 00 F0 3F"), W32(120), W32(0)});
  EXPECT_EQ(Flat(info), plain);
  info.qryCalComment() = "ok";
  const auto commented = Cat(
      {Head(122, 16), W32(2), W32(0), Zeros(8 + 72), Hex("00 00 00 00 00 00 F0 3F"), W32(120), W32(2), Ascii("ok")});
  EXPECT_EQ(Flat(info), commented);
  CCalibrationInfo back;
  EXPECT_EQ(back.unflatten(commented.data(), commented.size()), commented.data() + 122);
  EXPECT_EQ(back.qryCalComment(), "ok");
  double x = -1;
  EXPECT_TRUE(back.qryCalParm(x, 9));
  EXPECT_EQ(x, 1.0);
  // The sentinel shows that index 10, one past the last parameter, fails without writing to the
  // caller's variable.
  x = -1;
  EXPECT_FALSE(back.qryCalParm(x, 10));
  EXPECT_EQ(x, -1);
  // A wrong type fails this record only after it has been cleared, so the comment read before does
  // not survive.
  auto wrongType = commented;
  wrongType[4] = 8;
  EXPECT_EQ(back.unflatten(wrongType.data(), wrongType.size()), nullptr);
  EXPECT_EQ(back.qryCalComment(), "");  // left cleared
  EXPECT_EQ(back.qryCalEqType(), 0u);

  COxelCalibrationError error;
  // Six doubles follow the header, 16 + 48 = 64 bytes, with A1Default first and A2Change last.
  const auto zero = Cat({Head(64, 8), Zeros(48)});
  EXPECT_EQ(Flat(error), zero);  // starts at 0
  error.qryA1Default() = 1.0;
  error.qryA2Change() = -2.0;
  const auto golden = Cat({Head(64, 8), Hex("00 00 00 00 00 00 F0 3F"), Zeros(32), Hex("00 00 00 00 00 00 00 C0")});
  EXPECT_EQ(Flat(error), golden);
  COxelCalibrationError readBack;
  EXPECT_EQ(readBack.unflatten(golden.data(), golden.size()), golden.data() + 64);
  EXPECT_EQ(readBack.qryA2Change(), -2.0);
  // Here a foreign type is not a failure: the pointer moves past the 16-byte header and the fields
  // stay as they were. A result other than nullptr therefore doesn't prove that the values were
  // read.
  auto setupType = golden;
  setupType[4] = 14;
  COxelCalibrationError kept;
  EXPECT_EQ(kept.unflatten(setupType.data(), setupType.size()), setupType.data() + 16);
  EXPECT_EQ(kept.qryA1Default(), 0.0);
  EXPECT_EQ(kept.unflatten(golden.data(), 63), nullptr);
}

// A cleared calibration record as it is embedded in the acquisition setup. Its comment offset of
// 120 counts from the start of this inner record, not from the start of the setup.
std::vector<uint8_t> CalImage() { return Cat({Head(120, 16), Zeros(96), W32(120), W32(0)}); }

TEST(AcquisitionRecordsTest, AcquisitionSetup) {
  CAcquisitionSetup setup;
  std::vector<uint8_t> directory;
  // The directory holds six offset and length pairs. With empty texts they all point to the end of
  // the fixed part: 16 + 243 + 120 + 48 = 427.
  for (int i = 0; i < 6; ++i) directory = Cat({directory, W32(427), W32(0)});
  const auto cleared = Cat({Head(427, 14), Zeros(243), CalImage(), directory});
  EXPECT_EQ(Flat(setup), cleared);

  setup.qrySetupName() = "AB";
  setup.qrySearchPattern() = "xyz";
  setup.qrySetupVersion() = 0x0102;
  setup.qryNegativeIons() = 1;
  setup.qryMatrixVelocity() = 1.0;
  // Texts are packed in directory order and offsets run on even over empty ones. "AB" starts at
  // 427, the four empty entries sit at 427 + 2 = 429, and "xyz" starts there too, which ends the
  // record at 432.
  const auto named = Cat({Head(432, 14),
                          Hex("02 01"),
                          Zeros(6),
                          Hex("01"),
                          Zeros(4),
                          Zeros(6 + 32 + 32 + 152),
                          Hex("00 00 00 00 00 00 F0 3F"),
                          CalImage(),
                          W32(427),
                          W32(2),
                          W32(429),
                          W32(0),
                          W32(429),
                          W32(0),
                          W32(429),
                          W32(0),
                          W32(429),
                          W32(0),
                          W32(429),
                          W32(3),
                          Ascii("ABxyz")});
  EXPECT_EQ(Flat(setup), named);
  CAcquisitionSetup back;
  EXPECT_EQ(back.unflatten(named.data(), named.size()), named.data() + 432);
  EXPECT_EQ(back.qrySetupName(), "AB");
  EXPECT_EQ(back.qrySearchPattern(), "xyz");
  EXPECT_EQ(back.qryNegativeIons(), 1);
  EXPECT_EQ(back.qryMatrixVelocity(), 1.0);

  auto wrongType = named;
  wrongType[4] = 8;
  EXPECT_EQ(back.unflatten(wrongType.data(), wrongType.size()), nullptr);
  EXPECT_EQ(back.qrySetupName(), "");  // cleared
  // The first text's offset is at 16 + 243 + 120 = 379. Offsets 0 and 426 fall inside the fixed
  // part and 431 + 2 = 433 passes the end. For 0xFFFFFFFF, adding the length 2 in 32 bits would
  // wrap to 1 and look valid.
  for (uint32_t offset : {0u, 426u, 431u, 0xFFFFFFFFu}) {
    auto lying = named;
    for (int i = 0; i < 4; ++i) lying[379 + i] = static_cast<uint8_t>(offset >> (8 * i));
    EXPECT_EQ(CAcquisitionSetup().unflatten(lying.data(), lying.size()), nullptr) << offset;
  }
  EXPECT_EQ(CAcquisitionSetup().unflatten(named.data(), 431), nullptr);
}

TEST(AcquisitionRecordsTest, AcquisitionParameter) {
  CAcquParameter p;
  EXPECT_EQ(p.getSize(), 264u);
  p.qryAcquisitionPerFile() = 2;
  p.qryAcquisitionType() = 5;
  p.qryMsMethodRunForever() = 1;
  p.getClientTime()[0] = 0xD0;
  p.getClientTimezoneInfo()[171] = 0x7A;
  // The tail is 16 bytes of client time followed by 172 bytes of time zone data, so time zone byte
  // 171 lands at 16 + 171 = 187.
  std::vector<uint8_t> tail(188, 0);
  tail[0] = 0xD0;
  tail[187] = 0x7A;
  // The five words of 4 are the counts of empty texts. The two words of 69 come from a new record,
  // since nothing here sets them.
  const auto golden = Cat({Head(264, 0), W32(0), W32(0), W32(0), W32(2), W32(5), W32(1), W32(69), W32(69), W32(0),
                           W32(0), W32(4), W32(4), W32(4), W32(4), W32(4), tail});
  EXPECT_EQ(Flat(p), golden);
  CAcquParameter back;
  back.qryComment() = "a longer comment than the image has";  // the image decides, not the current size
  EXPECT_EQ(back.unflatten(golden.data(), golden.size()), golden.data() + 264);
  EXPECT_EQ(back.qryAcquisitionType(), 5u);
  EXPECT_EQ(back.qryAcquisitionPerFile(), 2u);
  EXPECT_EQ(back.qryComment(), "");
  EXPECT_EQ(back.getClientTimezoneInfo()[171], 0x7A);
  EXPECT_EQ(back.unflatten(golden.data(), 263), nullptr);
}

TEST(AcquisitionRecordsTest, SampleRecordsAndTables) {
  AcqSampleInfo info;
  // The three zero words at the end are lengths of parts that follow the fixed 88 bytes.
  const auto empty =
      Cat({W32(88), Head(88, 0), Zeros(32), W32(4), W32(4), W32(4), W32(4), W32(4), W32(4), W32(0), W32(0), W32(0)});
  EXPECT_EQ(Flat(info), empty);

  AcqSampleTable table;
  std::vector<uint8_t> tableImage(8);
  EXPECT_EQ(table.flatten(tableImage.data(), tableImage.size()), tableImage.data() + 8);
  EXPECT_EQ(tableImage, Hex("08 00 00 00 00 00 00 00"));
  EXPECT_EQ(table.Get(1), nullptr);

  // An LC method created on request is written though the flag says none came with the record.
  info.qrySampID() = "S1";
  info.qryLcMethod();
  EXPECT_EQ(info.HasLcMethod(), 0);
  const uint8_t ms[3] = {1, 2, 3};
  info.SetMSMethodStream(ms, 3);
  EXPECT_EQ(info.HasMsMethod(), 0);
  // The 88 fixed bytes are followed by 2 for the sample ID, 3 for the MS method and 12 for the LC
  // method.
  const auto image = Flat(info);
  EXPECT_EQ(image.size(), 88u + 2 + 3 + 12);
  // The last 16 bytes start with the LC length, the final word of the fixed part, because the text
  // and the method stream are stored between the LC length and the LC bytes only when the layout
  // changes.
  EXPECT_EQ(std::vector<uint8_t>(image.end() - 16, image.end()), Cat({W32(12), Ascii("ENDOFOBJECT"), Zeros(1)}));
  AcqSampleInfo back;
  EXPECT_EQ(back.unflatten(image.data(), image.size()), image.data() + image.size());
  EXPECT_EQ(back.HasLcMethod(), 1);
  EXPECT_EQ(back.HasMsMethod(), 1);
  EXPECT_EQ(back.qrySampID(), "S1");
  BYTE* data;
  DWORD length;
  back.GetMSMethodStream(data, length);
  ASSERT_EQ(length, 3u);
  EXPECT_EQ(data[2], 3);
  back.GetInstrBICStream(data, length);
  EXPECT_EQ(data, nullptr);

  // An LC image of any other form fails the record.
  auto badLc = image;
  // Twelve bytes from the end is the first letter of the LC marker.
  badLc[badLc.size() - 12] = 'X';
  EXPECT_EQ(AcqSampleInfo().unflatten(badLc.data(), badLc.size()), nullptr);

  table.Add(info);
  table.Add(back);
  EXPECT_EQ(table.GetCount(), 2u);
  // Positions count from 1, so with two records both 0 and 3 are outside.
  EXPECT_EQ(table.Get(0), nullptr);
  EXPECT_EQ(table.Get(3), nullptr);
  std::vector<uint8_t> two(table.getSize());
  ASSERT_NE(table.flatten(two.data(), two.size()), nullptr);
  AcqSampleTable appended(table);
  EXPECT_EQ(appended.unflatten(two.data(), two.size()), two.data() + two.size());
  EXPECT_EQ(appended.GetCount(), 4u);  // reading appends

  // A record that fails fails the table and takes back what this read appended.
  auto broken = two;
  // The offset skips the table's size and count (8), the record's own size word (4) and seven
  // header bytes, which reaches the version's high byte.
  broken[8 + 4 + 7] = 0;  // the first record's version
  EXPECT_EQ(appended.unflatten(broken.data(), broken.size()), nullptr);
  EXPECT_EQ(appended.GetCount(), 4u);
  // Byte 4 starts the count word. Two good records are read before the data runs out, and they
  // must be removed again.
  auto lyingCount = two;
  lyingCount[4] = 200;
  EXPECT_EQ(appended.unflatten(lyingCount.data(), lyingCount.size()), nullptr);
  EXPECT_EQ(appended.GetCount(), 4u);
}

}  // namespace
