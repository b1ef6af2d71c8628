// The ".dral" back-end against a fake component set registered in-process: the run layout it builds (samples on
// one time axis, interleaved experiments, segments), centroid spectra of mass ranges, failing or lying
// components, and an installation without components.
#include "data/analysis/VXAnalysisDral.h"
#include "data/analysis/tests/DralFixture.h"
#include "data/records/VXRDataMessages.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComObject.h"

#include "platform/core/tests/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace dralfixture;

// Vtable position of a virtual method under the Itanium C++ ABI (its pointer holds 1 + the byte offset).
template <class M>
long Slot(M method) {
  // Such a member pointer has two words, the function part and an adjustment of this; only the
  // first is needed.
  ptrdiff_t raw[2];
  static_assert(sizeof(M) == sizeof raw);
  std::memcpy(raw, &method, sizeof raw);
  // With 8-byte pointers, a method at byte offset 80 is stored as 81, and (81 - 1) / 8 gives
  // position 10.
  return static_cast<long>((raw[0] - 1) / static_cast<ptrdiff_t>(sizeof(void*)));
}

class Dral : public ::testing::Test {
 protected:
  void SetUp() override {
    model = TwoSamples();
    // The fakes see the fixture's own model, so a test that edits the member changes their answers
    // at once.
    g_model = &model;
    // The handler captures this fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    VXRDataMessages::SetMessageHandler([this](int, const std::string& text) { messages.push_back(text); });
    path = dir / "run.dral";
    WriteBytes(path, "");
  }
  // The components go first, because their methods dereference g_model, which is cleared last.
  void TearDown() override {
    Unregister();
    VXRDataMessages::SetMessageHandler(nullptr);
    g_model = nullptr;
  }
  // Left to each test instead of SetUp, so that one test can run with no components registered.
  void Register() { components.Register(); }
  void Unregister() { components.Unregister(); }

  Model model;
  TempDir dir;
  std::string path;
  std::vector<std::string> messages;
  // Declared last and so destroyed first, while the model still exists.
  DralComponents components;
};

// Callers reach these methods by table position, not by name, so adding, removing or reordering a
// virtual method in an interface shifts the ones after it and shows up here. Positions count from
// zero.
TEST_F(Dral, MethodsStandAtTheirTablePositions) {
  EXPECT_EQ(Slot(&IDralData::GetPointCount), 10);
  EXPECT_EQ(Slot(&IDralData::GetPoint), 26);
  EXPECT_EQ(Slot(&IDralData::GetXRange), 27);
  EXPECT_EQ(Slot(&IDralData::GetMinMaxPoints), 29);
  EXPECT_EQ(Slot(&IDralSpectrumReader::SelectSpectrum), 72);
  EXPECT_EQ(Slot(&IDralSpectrumReader::OpenFile), 78);
  EXPECT_EQ(Slot(&IDralSpectrumReader::GetRun), 90);
  EXPECT_EQ(Slot(&IDralChroReader::SelectExperiment), 75);
  EXPECT_EQ(Slot(&IDralChroReader::OpenFile), 82);
  EXPECT_EQ(Slot(&IDralRun::GetPeriodCount), 11);
  EXPECT_EQ(Slot(&IDralRun::GetPeriodValue), 12);
  EXPECT_EQ(Slot(&IDralRun::GetSampleCount), 14);
  EXPECT_EQ(Slot(&IDralRun::GetExperiment), 16);
  EXPECT_EQ(Slot(&IDralRun::GetExperimentCount), 19);
  EXPECT_EQ(Slot(&IDralRun::GetCycleTime), 32);
  EXPECT_EQ(Slot(&IDralRun::GetSampleObject), 34);
  EXPECT_EQ(Slot(&IDralRun::GetSampleDescription), 35);
  EXPECT_EQ(Slot(&IDralRun::GetSampleValue), 38);
  EXPECT_EQ(Slot(&IDralExperiment::GetScanType), 7);
  EXPECT_EQ(Slot(&IDralExperiment::GetMassRange), 13);
  EXPECT_EQ(Slot(&IDralExperiment::GetMassRangeCount), 17);
  EXPECT_EQ(Slot(&IDralMassRange::GetMasses), 20);
}

TEST_F(Dral, WithoutComponentsNothingOpens) {
  VXAnalysisDral a;
  EXPECT_EQ(a.OpenAnalysis(path.c_str(), 0), 0);
  // An empty call list shows that the open failed before it reached any fake.
  EXPECT_TRUE(model.calls.empty());
}

TEST_F(Dral, SamplesFollowOnOneTimeAxisWithInterleavedExperiments) {
  Register();
  VXAnalysisDral a;
  ASSERT_EQ(a.OpenAnalysis(path.c_str(), 0), 1);
  EXPECT_EQ(a.GetStorageVersion(), 1u);
  // Two experiments of two cycles make four scans, and the second sample adds one.
  ASSERT_EQ(a.GetNumSpectra(), 5u);
  ASSERT_EQ(a.GetNumSegments(), 2u);
  EXPECT_EQ(a.GetStartTime(), 0.0f);
  EXPECT_EQ(a.GetPercentCentroid(), 0.0f);

  // Scan order: cycle 1 of experiments 0 and 1, cycle 2 of both, then the second sample after the first's end.
  struct Scan {
    double minutes;
    double tic;
    // Counts from 1, while the experiment field below counts from 0: experiment 1 is event 2.
    unsigned long event;
    unsigned points;
    bool centroid;
    unsigned period, experiment, cycle, sample;
  };
  // The last row's time is the first sample's end, 2.0, plus the cycle's own 0.25. A centroid row
  // has 2 points, one for each mass range.
  const Scan expected[] = {
      {0.5, 10, 1, 3, false, 0, 0, 1, 0}, {1.0, 30, 2, 2, true, 0, 1, 1, 0},   {1.5, 20, 1, 3, false, 0, 0, 2, 0},
      {2.0, 40, 2, 2, true, 0, 1, 2, 0},  {2.25, 50, 1, 2, false, 0, 0, 1, 1},
  };
  std::vector<double> times(5), scans(5), tic(5);
  std::vector<unsigned long> events(5);
  // The arrays hold five entries; the assertion on the number of spectra has already ended the
  // test if there were more to write.
  ASSERT_EQ(a.GetChroChData(0, times.data(), scans.data(), tic.data(), events.data()), 5u);
  std::string name;
  a.GetChroChName(0, name);
  EXPECT_EQ(name, "TIC");
  a.GetChroChName(4, name);
  EXPECT_EQ(name, "Analog 2");
  EXPECT_EQ(a.GetChroChSize(1), 0u);
  for (int i = 0; i < 5; ++i) {
    const Scan& s = expected[i];
    EXPECT_DOUBLE_EQ(times[i], s.minutes) << i;
    EXPECT_EQ(tic[i], s.tic) << i;
    EXPECT_EQ(events[i], s.event) << i;
    EXPECT_EQ(scans[i], i + 1.0);
    // Selecting comes first, because the queries below take no index and answer for the current
    // spectrum.
    ASSERT_EQ(a.SetCurSpectrum(i), i);
    EXPECT_EQ(a.GetSpectrumSize(), s.points) << i;
    EXPECT_EQ(a.IsSpectrumCentroid(), s.centroid) << i;
    EXPECT_EQ(a.GetNoTDCSaturation(), 1) << i;
    EXPECT_EQ(a.GetMsMethodSegmentNo(), s.period) << i;
    EXPECT_EQ(a.GetMsMethodEventNo(), s.experiment) << i;
  }

  const auto& segments = a.Segments();
  // Segment limits are inclusive and count spectra from 1, unlike SetCurSpectrum, which counts
  // from 0.
  EXPECT_EQ(segments[0].firstSpectrum, 1u);
  EXPECT_EQ(segments[0].lastSpectrum, 4u);
  EXPECT_EQ(segments[1].firstSpectrum, 5u);
  EXPECT_EQ(segments[1].lastSpectrum, 5u);
  EXPECT_EQ(FieldText(segments[1].sampleId), "S-2");
  EXPECT_EQ(FieldText(segments[1].vialPos), "V2");
  EXPECT_EQ(FieldText(segments[1].rackPos), "R2");
  EXPECT_EQ(FieldText(segments[1].name), "");
  EXPECT_EQ(FieldText(segments[1].expMethod), "");

  // The mass span: the centroid experiment's range starts widened by 10 on each side.
  EXPECT_EQ(a.GetSpecHeader().ffirst, 40.0);
  // This is the last range's start, 1200, plus 10. Its stop of 1300 plays no part, and the profile
  // range of 100 to 1000 lies inside the span.
  EXPECT_EQ(a.GetSpecHeader().flast, 1210.0);
}

TEST_F(Dral, SpectraReadThroughTheReaders) {
  Register();
  VXAnalysisDral a;
  ASSERT_EQ(a.OpenAnalysis(path.c_str(), 0), 1);
  // Eight entries leave room for the 3 real points plus the 5 extra ones reported later in this
  // test.
  std::vector<double> x(8), y(8);
  unsigned long n = 0;
  VXAnalysisCalEngine* engine = nullptr;

  // A centroid scan: one point per mass range, at its start mass.
  ASSERT_EQ(a.SetCurSpectrum(3), 3);
  // Index 3 is the centroid experiment's second cycle at 2.0 minutes, with intensities 6 and 5.
  // The model's own x values there are 0, so 50 and 1200 can only come from the mass ranges.
  ASSERT_TRUE(a.ReadSpectrum(x.data(), y.data(), &n, engine));
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(x[0], 50.0);
  EXPECT_EQ(x[1], 1200.0);
  EXPECT_EQ(y[0], 6.0);
  EXPECT_EQ(y[1], 5.0);
  EXPECT_EQ(engine, nullptr);

  // A profile scan: the reader's points, base peak and minimum from the extreme points.
  ASSERT_EQ(a.SetCurSpectrum(2), 2);
  // Index 2 is the profile experiment's second cycle, with intensities 3, 9 and 4.
  ASSERT_TRUE(a.ReadSpectrum(x.data(), y.data(), &n, engine));
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(x[2], 300.0);
  EXPECT_EQ(y[1], 9.0);
  double bx = 0, by = 0;
  a.GetSpectrumBasePeak(&bx, &by);
  EXPECT_EQ(by, 9.0);

  // A reader that reports more points now than at open delivers no more than the index holds.
  model.extraPoints = 5;
  // The reader now reports 3 + 5 = 8 points, and its GetPoint would serve zeros for the surplus,
  // so only the size stored at open keeps n at 3.
  ASSERT_TRUE(a.ReadSpectrum(x.data(), y.data(), &n, engine));
  EXPECT_EQ(n, 3u);
  EXPECT_FALSE(a.ReadTimeSpectrum(x.data(), y.data(), &n));
  EXPECT_EQ(n, 0u);

  // A failing call ends the read with FALSE and keeps the error.
  model.extraPoints = 0;
  model.failing = "GetPoint";
  EXPECT_FALSE(a.ReadSpectrum(x.data(), y.data(), &n, engine));
  // The count is zero after a failure, so a caller does not take a partly filled buffer for data.
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(a.GetComponentError().empty());
}

TEST_F(Dral, FailingOrLyingComponentsFailTheOpen) {
  Register();
  for (const char* method :
       {"OpenSpectrumFile", "OpenChroFile", "GetRun", "GetSampleCount", "GetSampleDescription", "GetPeriodCount",
        "GetExperimentCount", "GetExperiment", "GetMassRangeCount", "GetMasses", "SelectExperiment", "GetPoint",
        "GetCycleTime", "SelectSpectrum", "GetPointCount", "GetSampleObject"}) {
    model.failing = method;
    // A new object for each method, so an error text left by an earlier round cannot satisfy the
    // check below.
    VXAnalysisDral a;
    EXPECT_EQ(a.OpenAnalysis(path.c_str(), 0), 0) << method;
    EXPECT_FALSE(a.GetComponentError().empty()) << method;
  }
  // The tolerated call.
  model.failing = "GetSampleValue";
  {
    VXAnalysisDral a;
    // An open survives a failure of this one method, unlike those in the list above.
    EXPECT_EQ(a.OpenAnalysis(path.c_str(), 0), 1);
  }
  model.failing.clear();

  struct Case {
    const char* count;
    LONG value;
  };
  // Zero, negative and largest possible counts. 0x7FFFFFFF is 2147483647, the top of a LONG, where
  // adding one or multiplying by an element size in 32 bits would overflow.
  const Case cases[] = {{"samples", 0},          {"samples", -1},        {"periods", -3},
                        {"experiments", -1},     {"ranges", -2},         {"points", -1},
                        {"points", 0x7FFFFFFF},  {"ranges", 0x7FFFFFFF}, {"experiments", 0x7FFFFFFF},
                        {"periods", 0x7FFFFFFF}, {"samples", 0x7FFFFFFF}};
  for (const Case& c : cases) {
    // Assigning replaces the whole map, so one count is wrong at a time.
    model.counts = {{c.count, c.value}};
    model.calls.clear();
    VXAnalysisDral a;
    EXPECT_EQ(a.OpenAnalysis(path.c_str(), 0), 0) << c.count << " " << c.value;
    // The result alone would not reveal a loop that runs on for a huge count before failing. The
    // limit matters most for points, since GetPoint never refuses an index that is too high.
    EXPECT_LT(model.calls.size(), 200u) << c.count;
  }
  // A run of more scans than the index takes: two experiments of 60,000 cycles.
  model.counts.clear();
  Experiment many;
  many.ranges = {{100.0, 200.0}};
  // Whole numbers this small are exact in a float, so the times stay distinct and rising. Both
  // experiments together give 120,000 scans.
  for (int i = 0; i < 60000; ++i) many.cycles.push_back({static_cast<float>(i), 1.0, {}});
  model.samples = {{"S", "", "", "", {{many, many}}}};
  VXAnalysisDral a;
  EXPECT_EQ(a.OpenAnalysis(path.c_str(), 0), 0);
}

TEST_F(Dral, SideFilesLieBesideTheDataFile) {
  Register();
  VXAnalysisDral a;
  ASSERT_EQ(a.OpenAnalysis(path.c_str(), 0), 1);
  ASSERT_TRUE(a.SaveChroPeakLabel("a;b"));
  // The side file takes the data file's name with the extension replaced, and holds the text
  // exactly as passed.
  EXPECT_EQ(ReadBytes(dir / "run.lbc"), "a;b");
  std::string text;
  ASSERT_TRUE(a.GetChroPeakLabel(text));
  // Reading adds a line end that the stored bytes do not have.
  EXPECT_EQ(text, "a;b\r\n");
  ASSERT_TRUE(a.SaveSettingsData("[SpecView]"));
  text.clear();
  ASSERT_TRUE(a.GetSettingsData(text));
  EXPECT_EQ(text, "[SpecView]\r\n");
  text.clear();
  // No spectrum labels were saved, so there is nothing to read.
  EXPECT_FALSE(a.GetSpecPeakLabel(text));
  // Preset to values the file does not contain, so the check below proves that the read replaced
  // them.
  double constants[2] = {-1, -1};
  WriteBytes(dir / "run.cal", "0.5 2\n");
  EXPECT_TRUE(a.ReadNewCalibConst((dir / "run.cal").c_str(), constants, 0, 0));
  EXPECT_EQ(constants[1], 2.0);

  // A result spectrum file carries the storage version 1 of this back-end.
  const double x[2] = {1.0, 2.0}, y[2] = {3.0, 4.0}, c[2] = {1e-4, 0.0};
  ASSERT_TRUE(a.SaveSpecDataFile((dir / "r.rs1").c_str(), x, y, 2, "t", 1.0, 2.0, c, 0, 1));
  const std::string file = ReadBytes(dir / "r.rs1");
  // Stops the test before the fixed offsets below could reach past the end of a short file.
  ASSERT_GT(file.size(), 320u);
  EXPECT_EQ(file[317], 1);
  EXPECT_EQ(file[318], 2);
  EXPECT_EQ(file[319], 1);
  EXPECT_NE(file.find("CalAcqConstA=0.0001"), std::string::npos);
  // A result chromatogram file: header, times in seconds, one sub-file of values.
  ASSERT_TRUE(a.SaveChroDataFile((dir / "r.rc1").c_str(), x, y, 2, "chro"));
  const std::string chro = ReadBytes(dir / "r.rc1");
  // 512 bytes of header, two 4-byte times, 32 bytes of sub-file header and two 4-byte values: 560
  // in all.
  ASSERT_EQ(chro.size(), 512u + 8 + 32 + 8);
  float seconds = 0;
  // Offset 516 skips the header and the first time. The second x value, 2.0 minutes, is stored as
  // 120 seconds.
  std::memcpy(&seconds, chro.data() + 516, 4);
  EXPECT_EQ(seconds, 120.0f);
  // This back-end refuses to create a data file or store spectra in one; only side files and
  // result files can be written.
  EXPECT_FALSE(a.OpenSpecFile("x", 0, "", 0));
  EXPECT_FALSE(a.SaveSpecData(x, y, 2, 0, 0, 0, 0, nullptr, 0));
}

}  // namespace
