/*
 * Runs VXAnalysisData with an MS method attached, from writing an acquisition to reading it back.
 * The first test feeds the three fixture spectra to a writer, compares the resulting files byte
 * for byte with those of the flat fixture, then reopens them and asks for configuration and
 * calibration constants by spectrum index. The second puts an unreadable method file beside a good
 * data file and expects the analysis to open without a method. Both rely on the test class, which
 * fixes the clock before anything is written and collects messages.
 */
#include "data/analysis/VXAnalysisData.h"
#include "data/analysis/tests/FlatFixture.h"
#include "data/records/CAcquParameter.h"
#include "data/records/CEsiExprParam.h"
#include "data/records/OspreyDefs.h"
#include "data/records/VXMsMethod.h"
#include "data/records/VXRDataMessages.h"

#include "platform/core/tests/TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

namespace {

using namespace flatfixture;

// Gives the same local time as kAcqDate, which the byte comparison needs. tm_isdst = -1 lets
// mktime work out daylight saving, so the local fields hold in any time zone.
int64_t FixedClock() {
  struct tm local {};
  local.tm_year = 126;
  local.tm_mon = 11;
  local.tm_mday = 13;
  local.tm_hour = 18;
  local.tm_min = 30;
  local.tm_isdst = -1;
  return mktime(&local);
}

void AddValue(CInstrumentConfig& config, uint32_t id, double value) {
  auto p = std::make_unique<CEsiExprParam>(id, 17u);
  p->SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet | CEsiExprParam::kGetValid);
  // Stores the bit pattern of the double; a plain conversion to an integer would turn 2.5e-4 into
  // 0.
  p->SetRawValue(OSPREY_PARAM_CLASS_GET, std::bit_cast<uint64_t>(value));
  config.AddParameter(std::move(p));
}

// Segment 1 with events 1 (negative ions, tag T2, calibration constants) and 2, each with a configuration;
// segment 2 with event 1 whose instrument settings are off.
std::unique_ptr<VXMsMethod> BuildMethod() {
  auto m = std::make_unique<VXMsMethod>("GenericMsMethod", 0);
  auto s1 = std::make_unique<VXMsSegment>(0.0f, 5.0f, 1);
  auto e1 = std::make_unique<VXMsEvent>(1);
  e1->SetEventType(0x02000001);
  e1->EnableInstrSettings(TRUE);
  e1->SetConfigFile("e1.bic");
  AddValue(*e1, 8018, 2.5e-4);
  AddValue(*e1, 8019, 1.25);
  s1->AddEvent(std::move(e1));
  auto e2 = std::make_unique<VXMsEvent>(2);
  e2->EnableInstrSettings(TRUE);
  e2->SetConfigFile("e2.bic");
  AddValue(*e2, 8019, 3.0);
  s1->AddEvent(std::move(e2));
  m->AddSegment(std::move(s1));
  auto s2 = std::make_unique<VXMsSegment>(5.0f, 5.0f, 2);
  s2->AddEvent(std::make_unique<VXMsEvent>(1));
  m->AddSegment(std::move(s2));
  return m;
}

class MsMethodAnalysis : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSpcClock(&FixedClock);
    VXRDataMessages::SetMessageHandler([this](int id, const std::string& text) { messages.push_back(text); });
  }
  // The handler captures this, so it has to be cleared before the fixture object is destroyed.
  void TearDown() override {
    SetSpcClock(nullptr);
    VXRDataMessages::SetMessageHandler(nullptr);
  }
  TempDir dir;
  std::vector<std::string> messages;
};

TEST_F(MsMethodAnalysis, AcquisitionWithAMethodWritesItAndReadsItBack) {
  // Declared before the writer, which gets only a raw pointer, so the method outlives it.
  auto method = BuildMethod();
  CAcquParameter acq;
  std::string version = "4.1", folder = dir.Path(), name = "ms", fileName;
  VXAnalysisData w;
  ASSERT_TRUE(w.CreateAnalysis(version, folder, name, &acq, fileName, method.get()));
  for (const AcqSpectrum& s : kAcquisition) {
    SPECHEADER h;
    h.numPoints = 4;
    h.totalIonCount = s.tic;
    h.basePeakIntensity = s.bpi;
    h.basePeakMass = s.bpm;
    h.flags = s.centroid ? SPECHEADER_CENTROID : 0;
    h.firstX = s.x[0];
    h.lastX = s.x[3];
    h.acqTimeMs = s.timeMs;
    for (int r = 0; r < 5; ++r) h.readings[r] = s.readings[r];
    h.calConsts = {1e-4, 0.0};
    h.eventWord = s.event;
    h.subBytes = {s.seg, s.evt};
    DATAPOINT p{s.x, s.y};
    ASSERT_TRUE(w.WriteSpec(&h, &p));
  }
  ASSERT_TRUE(w.TerminateAnalysis(0));
  Bytes expected = AcquisitionSpc();
  // Byte 321 is reserved[5], which AcquisitionSpc leaves at 0; it is the only expected difference
  // in the ".spc" when a method is attached.
  expected.data[321] = 0x81;
  EXPECT_EQ(ReadBytes(dir / "ms001.spc"), expected.Str());
  EXPECT_EQ(ReadBytes(dir / "ms001.cgm"), AcquisitionCgm().Str());
  EXPECT_FALSE(std::filesystem::exists(dir / "ms001.sec"));

  VXAnalysisData a;
  ASSERT_EQ(a.OpenAnalysis((dir / "ms001.spc").c_str(), 0), 1);
  ASSERT_NE(a.GetMsMethodConfig(0), nullptr);
  std::string text;
  ASSERT_GT(a.GetConfigString(0, text), 0u);
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // text is left open.
  EXPECT_EQ(
      text.rfind("--> MS Method <--\nSegment Number\t\t\t 1\nEvent Number\t\t\t 1\nEvent Tags\t\t\t\tNEG,T2\n", 0), 0u)
      << text;

  // Spectrum 0 belongs to segment 1, event 1, so the event's values are expected here, not the
  // 1e-4 and 0 passed in calConsts. The caller owns the array, hence the unique_ptr.
  std::unique_ptr<double[]> constants(a.GetCalConsts(0));
  ASSERT_NE(constants, nullptr);
  EXPECT_EQ(constants[0], 2.5e-4);
  EXPECT_EQ(constants[1], 1.25);
  std::unique_ptr<double[]> withoutA(a.GetCalConsts(1));  // 8018 absent: element 0 stays 0
  ASSERT_NE(withoutA, nullptr);
  EXPECT_EQ(withoutA[0], 0.0);
  EXPECT_EQ(withoutA[1], 3.0);
  EXPECT_EQ(a.GetCalConsts(2), nullptr);  // instrument settings off
  double value = 0;
  EXPECT_TRUE(a.GetParamValueFromInstConfig(8019, 0, value));
  EXPECT_EQ(value, 1.25);
  EXPECT_FALSE(a.GetParamValueFromInstConfig(8019, 2, value));
}

TEST_F(MsMethodAnalysis, AMethodFileThatDoesNotReadLeavesNoMethod) {
  Bytes spc = AcquisitionSpc();
  // Set by hand, since the fixture writes 0 here and no writer runs in this test.
  spc.data[321] = 0x01;
  WriteBytes(dir / "bad.spc", spc.Str());
  WriteBytes(dir / "bad.cgm", AcquisitionCgm().Str());
  WriteBytes(dir / "bad.msm", "not a method");
  VXAnalysisData a;
  ASSERT_EQ(a.OpenAnalysis((dir / "bad.spc").c_str(), 0), 1);
  EXPECT_EQ(a.GetMsMethodConfig(0), nullptr);
  EXPECT_EQ(a.GetInstrConfigType(), 0u);
  // Without a method the analysis's own configuration answers.
  EXPECT_NE(a.GetInstrumentConfig(0, 0), nullptr);
}

}  // namespace
