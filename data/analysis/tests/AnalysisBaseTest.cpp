#include "data/analysis/VXAnalysisData.h"
#include "data/analysis/tests/FlatFixture.h"
#include "data/records/VXRDataMessages.h"

#include "platform/core/tests/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace flatfixture;

// Counts the configuration loads; refuses them when told to, as the flat back-ends' callers may see.
class CountingAnalysis : public VXAnalysisData {
 public:
  int LoadConfig(long segment) override {
    ++loads;
    lastSegment = segment;
    return accept;
  }
  using VXAnalysisBase::AddLogEntry;
  int loads = 0;
  long lastSegment = -1;
  int accept = TRUE;
};

class AnalysisBase : public ::testing::Test {
 protected:
  void SetUp() override {
    VXRDataMessages::SetMessageHandler([](int, const std::string&) {});
    WriteBytes(dir / "run.spc", AcquisitionSpc().Str());
    WriteBytes(dir / "run.cgm", AcquisitionCgm().Str());
    WriteBytes(dir / "run.sec", AcquisitionSec().Str());
    ASSERT_EQ(a.OpenAnalysis((dir / "run.spc").c_str(), 0), 1);
  }
  void TearDown() override { VXRDataMessages::SetMessageHandler(nullptr); }

  TempDir dir;
  CountingAnalysis a;
};

TEST_F(AnalysisBase, MovingIntoAnotherSegmentLoadsItsConfigurationOnce) {
  a.SetCurSpectrum(0);
  a.SetCurSpectrum(1);
  EXPECT_EQ(a.loads, 0);
  a.SetCurSpectrum(2);
  a.SetCurSpectrum(2);
  EXPECT_EQ(a.loads, 1);
  EXPECT_EQ(a.lastSegment, 1);
  EXPECT_EQ(a.GetCurrentSpecSegment(), 1u);

  // A refused load gives no text once and still makes the segment current.
  a.accept = FALSE;
  std::string text = "old";
  EXPECT_EQ(a.GetConfigString(0, text), 0u);
  EXPECT_EQ(text, "");
  EXPECT_EQ(a.GetCurrentSpecSegment(), 0u);
  const int loads = a.loads;
  const unsigned long length = a.GetConfigString(0, text);
  EXPECT_EQ(length, text.size());
  EXPECT_EQ(a.loads, loads);
}

TEST_F(AnalysisBase, EventTagsLogEntriesAndDates) {
  const std::vector<std::pair<uint32_t, std::string>> tags = {
      {0, "NONE"}, {1u | (1u << 25), "NEG,T2"}, {2, "CID"}, {0xFF000003u, "NEG,CID,T1,T2,T3,T4,T5,T6,T7,T8"}};
  for (const auto& [word, text] : tags) EXPECT_EQ(VXAnalysisBase::EventTagList(word), text);

  a.AddLogEntry("A", 1.23456789, 3);
  a.AddLogEntry("B", 0.5, -1);
  a.AddLogEntry("C", "text");
  EXPECT_EQ(a.GetNewLogEntries(), (std::list<std::string>{"A=1.23\r\n", "B=0.5\r\n", "C=text\r\n"}));

  // A date word of 0 leaves the text as it was.
  WriteBytes(dir / "r.rs1", ResultSpectrum({1.0f}, {2.0f}, false, false, 0, "r", 1.0, 1.0, "").Str());
  VXAnalysisData r;
  ASSERT_EQ(r.OpenAnalysis((dir / "r.rs1").c_str(), 0), 1);
  std::string date = "unchanged";
  r.GetFileDateTime(date, nullptr);
  EXPECT_EQ(date, "unchanged");
  // A log without calibration keys leaves the analysis without an acquisition calibration.
  EXPECT_FALSE(r.DoesOrigCalExist());
  EXPECT_EQ(r.GetCurrentCalEngine(), nullptr);
}

}  // namespace
