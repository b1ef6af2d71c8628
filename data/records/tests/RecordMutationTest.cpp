// Seeded mutation loops over every record reader: damaged images give null or stop inside the bytes given,
// never a crash, a hang or an allocation beyond the input (the sanitizers of CI watch the rest).
#include "data/records/AcqSampleTable.h"
#include "data/records/CAcquParameter.h"
#include "data/records/CAcquisitionSetup.h"
#include "data/records/CCalibrationInfo.h"
#include "data/records/CEsiExprParam.h"
#include "data/records/COxelCalibrationError.h"
#include "data/records/COxelExperimentConditions.h"
#include "data/records/CInstrumentConfig.h"
#include "data/records/VXConfigBlocks.h"
#include "data/records/VXControl.h"
#include "data/records/VXLogicAnalog.h"
#include "data/records/VXLogicState.h"
#include "data/records/VXMapIterator.h"
#include "data/records/VXTransaction.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using Reader = std::function<const uint8_t*(const uint8_t*, size_t)>;

// One record kind under test: a valid image and the reader for it, which returns the end of what
// it read or null.
struct Subject {
  const char* name;
  std::vector<uint8_t> image;
  Reader read;
};

// Parameters with names of different lengths and two types, 2 for 5002 and 17 for the others, so
// the record sizes vary within one image.
std::vector<uint8_t> ConfigImage() {
  CInstrumentConfig c;
  for (uint32_t id : {8018u, 8019u, 6001u, 5002u, 1u}) {
    auto p = std::make_unique<CEsiExprParam>(id, id == 5002 ? 2 : 17);
    p->GetName() = "Param " + std::to_string(id);
    p->GetUnits() = "u";
    c.AddParameter(std::move(p));
  }
  std::vector<uint8_t> out(c.getSize());
  c.flatten(out.data(), out.size());
  return out;
}

// Puts a collection inside a collection beside several other object kinds, so damage can reach the
// nested reading as well. Each object is filled in before it is moved, because the local pointer
// is null afterwards.
std::vector<uint8_t> CollectionImage() {
  VXMapIterator m;
  auto inner = std::make_unique<VXMapIterator>();
  inner->QryObjID() = 3;
  inner->Add(std::make_unique<VXTransaction>(6001, 17));
  auto analog = std::make_unique<VXLogicAnalog>(6002);
  analog->QryName() = "Nozzle";
  analog->QryUnit() = "V";
  inner->Add(std::move(analog));
  m.Add(std::move(inner));
  auto state = std::make_unique<VXLogicState>(5002);
  state->QryName() = "Polarity";
  m.Add(std::move(state));
  m.Add(std::make_unique<CInjectorCfgT>());
  m.Add(std::make_unique<CSyrPumpCfgT>());
  m.Add(std::make_unique<CWashCfgT>());
  auto control = std::make_unique<VXControl>(4);
  control->QryName() = "Serial";
  m.Add(std::move(control));
  // The size is taken after the last Add, since it has to cover everything the collection holds.
  std::vector<uint8_t> out(static_cast<size_t>(m.GetObjSize()));
  m.Flatten(out.data(), out.size());
  return out;
}

template <class Record>
std::vector<uint8_t> ImageOf(Record& r) {
  std::vector<uint8_t> out(r.getSize());
  r.flatten(out.data(), out.size());
  return out;
}

// Each call reads into a new record, so nothing from one damaged image carries over to the next.
// The result points into the caller's bytes, not into the record, and so outlives it.
template <class Record>
Reader ReaderOf() {
  return [](const uint8_t* p, size_t n) { return Record().unflatten(p, n); };
}

// Most records get some text or a stream first, so their images hold variable parts for the damage
// to hit.
std::vector<Subject> Subjects() {
  COxelExperimentConditions conditions;
  conditions.qrySerialNumber() = "SN-1";
  CCalibrationInfo calibration;
  calibration.qryCalComment() = "fit";
  CAcquisitionSetup setup;
  setup.qrySetupName() = "AB";
  setup.qrySearchPattern() = "xyz";
  CAcquParameter parameter;
  parameter.qryComment() = "run";
  COxelCalibrationError error;
  AcqSampleInfo sample;
  sample.qrySampID() = "S1";
  const uint8_t stream[5] = {1, 2, 3, 4, 5};
  sample.SetMSMethodStream(stream, 5);
  // Takes only the first 3 of the 5 bytes, so the two streams differ in length.
  sample.SetInstrBICStream(stream, 3);
  sample.qryLcMethod();
  AcqSampleTable table;
  table.Add(sample);
  table.Add(sample);
  std::vector<uint8_t> tableImage(table.getSize());
  table.flatten(tableImage.data(), tableImage.size());
  auto param = std::make_unique<CEsiExprParam>(6001, 17);
  param->GetName() = "Spray Tip";
  param->GetUnits() = "V";
  std::vector<uint8_t> paramImage(param->getSize());
  param->flatten(paramImage.data(), paramImage.size());
  return {
      {"parameter", paramImage, [](const uint8_t* p, size_t n) { return CEsiExprParam().unflatten(p, n); }},
      {"configuration", ConfigImage(), [](const uint8_t* p, size_t n) { return CInstrumentConfig().unflatten(p, n); }},
      {"collection", CollectionImage(), [](const uint8_t* p, size_t n) { return VXMapIterator().UnFlatten(p, n); }},
      {"experiment conditions", ImageOf(conditions), ReaderOf<COxelExperimentConditions>()},
      {"calibration", ImageOf(calibration), ReaderOf<CCalibrationInfo>()},
      {"acquisition setup", ImageOf(setup), ReaderOf<CAcquisitionSetup>()},
      {"acquisition parameter", ImageOf(parameter), ReaderOf<CAcquParameter>()},
      {"calibration error", ImageOf(error), ReaderOf<COxelCalibrationError>()},
      {"sample record", ImageOf(sample), ReaderOf<AcqSampleInfo>()},
      {"sample table", tableImage, [](const uint8_t* p, size_t n) { return AcqSampleTable().unflatten(p, n); }},
  };
}

TEST(RecordMutationTest, DamagedImagesAreReadSafely) {
  // The fixed seed repeats the same damage on each run. All subjects draw from this one generator,
  // so adding or reordering subjects changes the damage that later ones get.
  std::mt19937 rng(16);
  // Small numbers, the edges of the signed range and values close to the unsigned maximum: a
  // reader that adds 16 to 0xFFFFFFF0 in 32 bits gets 0.
  const uint32_t words[] = {0, 1, 3, 4, 15, 16, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF0u};
  for (const Subject& s : Subjects()) {
    SCOPED_TRACE(s.name);
    const uint8_t* end = s.read(s.image.data(), s.image.size());
    EXPECT_EQ(end, s.image.data() + s.image.size());  // the valid image reads whole
    for (int round = 0; round < 3000; ++round) {
      // Damage goes into a copy, so it does not build up over the rounds.
      std::vector<uint8_t> b = s.image;
      switch (rng() % 4) {
        case 0:  // a few random bytes
          // One to four bytes change; a position may be drawn twice or get its old value back, so
          // a damaged image can still be valid.
          for (int e = 0, n = 1 + static_cast<int>(rng() % 4); e < n; ++e)
            b[rng() % b.size()] = static_cast<uint8_t>(rng());
          break;
        case 1: {  // a word set to a telling value
          // Starts at most at size - 4, so all four bytes fit. This needs an image of at least 4
          // bytes, and the word may be unaligned.
          size_t at = rng() % (b.size() - 3);
          uint32_t w = words[rng() % std::size(words)];
          // Lowest byte first: 0x7FFFFFFF is stored as FF FF FF 7F.
          for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(w >> (8 * i));
          break;
        }
        case 2:  // truncation
          // The new length is 0 to size - 1, so at least one byte is lost and the image may be
          // empty.
          b.resize(rng() % b.size());
          break;
        default:  // random bytes of the same length
          // About a third of the bytes are forced to zero, which makes small words likelier than
          // purely random bytes would.
          for (auto& x : b) x = static_cast<uint8_t>(rng() % 3 ? rng() : 0);
          break;
      }
      const uint8_t* got = s.read(b.data(), b.size());
      // Null means the image was refused. Otherwise the reader may stop anywhere from the first
      // byte to one past the last, but not outside.
      if (got) {
        ASSERT_GE(got, b.data());
        ASSERT_LE(got, b.data() + b.size());
      }
    }
  }
}

}  // namespace
