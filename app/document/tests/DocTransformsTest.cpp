// Charge deconvolution and the charge series of selected peaks (no toolkit calls).
#include "app/document/tests/DocFixture.h"
#include "peakutil/VXPeakTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using doctesting::DocTest;
using korvane::ui::testing::ScriptedBoxes;

constexpr double kProton = 1.007276;
// Used by the refusal rows of the range test: each ordering comparison with NaN is false, so a
// check written as "low >= high" alone would let it through.
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// Each test starts from an opened record whose trace 0 is then overwritten with synthetic data.
// PutProfile supplies the curve that DeconvoluteSpectrum reads, PutPeaks the peak table that
// DeconvoluteSelectedPeaks matches against, so a test can give the two different contents.
class DocTransforms : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    ASSERT_TRUE(Open(Record("esi")));
  }
  // Trace 0 takes a profile of Gaussians (m/z, height) of width sigma on a 0.01 grid over [low, high].
  void PutProfile(double low, double high, const std::vector<std::pair<double, double>>& peaks, double sigma = 0.05) {
    std::vector<double> x, y;
    // The step is added up, so rounding decides whether a point at high itself is made. Tests
    // should not depend on the exact number of input points.
    for (double m = low; m <= high; m += 0.01) {
      double v = 0.0;
      for (const auto& [centre, height] : peaks) v += height * std::exp(-0.5 * std::pow((m - centre) / sigma, 2));
      x.push_back(m);
      y.push_back(v);
    }
    ASSERT_TRUE(doc->SetSpecTraceData(x.data(), y.data(), static_cast<long>(x.size())));
    // The result's title is built from this one: "Spec 1" stays in front, and the bracket with the
    // base peak is replaced by one for the new trace.
    doc->SpecTrace(0).SetTraceTitle("Spec 1 [BP = 1.0, 1]");
  }
  // Trace 0's last table holds exactly these peaks (apex = centroid, height, area, bounds +- 0.2).
  void PutPeaks(const std::vector<std::pair<double, double>>& peaks) {
    VXPeakTable* table = doc->SpecTrace(0).GetPeakTable(-1);
    ASSERT_NE(table, nullptr);
    // Peaks left from the opened record would otherwise join the series or be the nearest match.
    table->DeleteAllPeaks();
    for (const auto& [m, h] : peaks) table->AddPeak(m, h, 0, m - 0.2, 0, 0, m + 0.2, 0, 0, m, h, 0, 0, 0, 0, 0);
  }
};

TEST_F(DocTransforms, AProteinAtThreeChargesDeconvolutesToItsMass) {
  std::vector<std::pair<double, double>> series;
  // A mass M with z adducts of mass a appears at (M + z * a) / z. For 15000 that gives about
  // 1501.007 (z = 10), 1364.644 (z = 11) and 1251.007 (z = 12), all inside the profile.
  for (int z : {10, 11, 12}) series.push_back({(15000.0 + z * kProton) / z, 1000.0});
  PutProfile(1000.0, 1600.0, series);
  ASSERT_TRUE(doc->DeconvoluteSpectrum(0, 1, 1000.0f, 1600.0f, 14000.0f, 16000.0f, 0.1f, static_cast<float>(kProton)));
  EXPECT_NEAR(doc->GetSpecBaseX(1), 15000.0, 0.1);
  EXPECT_EQ(doc->GetSpecTraceTitle(1).rfind("Spec 1 =>DECONV [BP = 15000.", 0), 0u) << doc->GetSpecTraceTitle(1);
  // (16000 - 14000) / 0.1 = 20000 points; a point at the upper limit itself is not counted.
  EXPECT_EQ(doc->GetSpecTraceSize(1), 20000);
  const std::vector<std::string>* history = doc->GetSpecHistoryTitles();
  EXPECT_NE(std::find(history->begin(), history->end(), doc->GetSpecTraceTitle(1)), history->end());
  EXPECT_EQ(host.CallsStartingWith("ProgressStart"), std::vector<std::string>{"ProgressStart Deconvoluting ..."});
  EXPECT_EQ(host.progressSteps, 10);
  EXPECT_FALSE(doc->IsSpecCentroid(1));
  EXPECT_TRUE(specView.hints.empty() || specView.hints.back() != HINT_SPECTRUM + 1u) << "its callers update views";
}

TEST_F(DocTransforms, AStoppedDeconvolutionLeavesTheDestinationAsItWas) {
  std::vector<std::pair<double, double>> series;
  for (int z : {10, 11, 12}) series.push_back({(15000.0 + z * kProton) / z, 1000.0});
  PutProfile(1000.0, 1600.0, series);
  // A first, complete run fills trace 1 with (15000 - 14000) / 1 = 1000 points. The stopped run
  // asks for 20000, so a partial overwrite would show in the size.
  ASSERT_TRUE(doc->DeconvoluteSpectrum(0, 1, 1000.0f, 1600.0f, 14000.0f, 15000.0f, 1.0f, static_cast<float>(kProton)));
  const std::string title = doc->GetSpecTraceTitle(1);
  const long size = doc->GetSpecTraceSize(1);
  // Drops the calls of the first run, so that the single ProgressEnd below belongs to the stopped
  // one. A stopped run must still close its progress display.
  host.calls.clear();
  host.stopAfter = 500;
  EXPECT_FALSE(doc->DeconvoluteSpectrum(0, 1, 1000.0f, 1600.0f, 14000.0f, 16000.0f, 0.1f, static_cast<float>(kProton)));
  EXPECT_EQ(host.progressQuestions, 501);
  EXPECT_EQ(doc->GetSpecTraceTitle(1), title);
  EXPECT_EQ(doc->GetSpecTraceSize(1), size);
  EXPECT_EQ(host.CallsStartingWith("ProgressEnd").size(), 1u);
}

TEST_F(DocTransforms, DeconvolutionRangesAndRefusals) {
  PutProfile(1000.0, 1100.0, {{1050.0, 100.0}});
  // Each row is one call from trace 0 to trace 1, with the box it must raise, its return value and
  // the size of the destination afterwards.
  struct Case {
    float inLow, inHigh, outLow, outHigh, step, adduct;
    const char* message;  // nullptr: refused without a box
    bool done;
    int points;
  };
  // The point count is the output range divided by the step. In the first row the low end 500 is
  // raised to 1000, giving (3000 - 1000) / 1 = 2000; in the second, 0.5 / 1 leaves no whole step.
  // The last row asks for 2998000 points and gets the limit of 262144.
  const Case cases[] = {
      {1000, 1100, 500, 3000, 1, 1, nullptr, true, 2000},    // output starts at the input's low end
      {1000, 1100, 2000, 2000.5f, 1, 1, nullptr, false, 0},  // under one step: nothing
      {1100, 1000, 2000, 3000, 1, 1, "Invalid input mass range", false, 0},
      {kNaNf, 1100, 2000, 3000, 1, 1, "Invalid input mass range", false, 0},
      {1000, 1100, 2000, 3000, 1, 1000, "Invalid input mass range", false, 0},  // low end at the adduct
      {1000, 1100, 2000, 3000, 0, 1, "Invalid output mass range", false, 0},
      {1000, 1100, 2000, 3000, -1, 1, "Invalid output mass range", false, 0},
      {1000, 1100, 2000, 3000, kNaNf, 1, "Invalid output mass range", false, 0},
      {1000, 1100, 3000, 2000, 1, 1, "Invalid output mass range", false, 0},
      {1000, 1100, 2000, 3000000, 1, 1, nullptr, true, 262144},  // limited
  };
  for (const Case& c : cases) {
    // Without this, points written by an earlier row would remain and a refused row could not show
    // its expected 0.
    doc->SpecTrace(1).ClearTraceData();
    ScriptedBoxes boxes;
    if (c.message) boxes.expect(c.message);
    EXPECT_EQ(doc->DeconvoluteSpectrum(0, 1, c.inLow, c.inHigh, c.outLow, c.outHigh, c.step, c.adduct), c.done)
        << c.inLow << " " << c.outLow << " " << c.step;
    EXPECT_EQ(doc->GetSpecTraceSize(1), c.points);
  }
  {
    ScriptedBoxes boxes;
    boxes.expect("No data in spectrum trace to deconvolute");
    EXPECT_FALSE(doc->DeconvoluteSpectrum(5, 1, 1000, 1100, 2000, 3000, 1, 1));
  }
  // Unlike the empty trace above, a source or destination index out of range is refused with no
  // box scripted.
  EXPECT_FALSE(doc->DeconvoluteSpectrum(8, 1, 1000, 1100, 2000, 3000, 1, 1));
  EXPECT_FALSE(doc->DeconvoluteSpectrum(0, -1, 1000, 1100, 2000, 3000, 1, 1));
  // The first output point is the input's low end.
  ASSERT_TRUE(doc->DeconvoluteSpectrum(0, 0, 1000, 1100, 500, 3000, 1, 1));
  // Source and destination are the same trace here, so the input must be used before it is
  // replaced. The requested start of 500 is again raised to 1000.
  EXPECT_EQ(doc->SpecTrace(0).GetXVal(0), 1000.0);
}

TEST_F(DocTransforms, TwoSelectedPeaksFindTheSeriesAndItsMass) {
  PutProfile(900.0, 1700.0, {{1000.0, 10.0}});
  // M = 4996 with a = 1: charges 4 (1250), 5 (1000.2), 6 (833.67), 3 (1666.33).
  PutPeaks({{5001.0 / 5.0, 50.0}, {5000.0 / 4.0, 80.0}, {4999.0 / 3.0, 20.0}});
  // The selected 1000.0 is deliberately off the table's peak at 1000.2. With a = 1 the rough
  // charge of the upper peak is (1000 - 1) / (1250 - 1000) = 3.996, rounded to 4. The exact mass
  // then comes from the table: 4 * 1249 = 5 * 999.2 = 4996.
  const double masses[] = {1000.0, 1250.0}, intensities[] = {1.0, 1.0};
  ASSERT_TRUE(doc->DeconvoluteSelectedPeaks(0, 1, masses, intensities, 2, 900.0, 1700.0, 0, TRUE, 1.0, FALSE));
  ASSERT_EQ(bar.resultPane.size(), 1u);
  const std::string& line = bar.resultPane[0];
  EXPECT_EQ(line.rfind("Mean Mass = 4996.00000 +/- 0.00000; Weighted Mass = 4996.00000", 0), 0u) << line;
  // Charges 3, 4 and 5 are found. Charge 6 would lie at 833.67, below the search range's start of
  // 900, and is not in the table.
  EXPECT_NE(line.find("# Peak Used = 3 <<"), std::string::npos) << line;
  // The charges are written into the source's peaks.
  VXPeakTable* table = doc->SpecTrace(0).GetPeakTable(-1);
  EXPECT_EQ(table->GetPeak(table->GetPeakNearest(1250.0, 1))->charge, 4);
  EXPECT_EQ(table->GetPeak(table->GetPeakNearest(1000.2, 1))->charge, 5);
  EXPECT_EQ(table->GetPeak(table->GetPeakNearest(1666.33, 1))->charge, 3);
  EXPECT_EQ(doc->GetSpecTraceSize(1), 0) << "nothing generated";

  ScriptedBoxes boxes;
  boxes.expect("Two selected peaks are same mass. Cannot continue");
  boxes.expect("Must have at least two selected peaks. Cannot continue!");
  boxes.expect("Must have at least two selected peaks. Cannot continue!");
  // The charge is derived from the distance between two peaks, so equal masses give nothing to
  // divide by.
  const double same[] = {1000.0, 1000.0};
  EXPECT_FALSE(doc->DeconvoluteSelectedPeaks(0, 1, same, intensities, 2, 900.0, 1700.0, 0, TRUE, 1.0, FALSE));
  EXPECT_FALSE(doc->DeconvoluteSelectedPeaks(0, 1, masses, intensities, 1, 900.0, 1700.0, 0, TRUE, 1.0, FALSE));
  EXPECT_FALSE(doc->DeconvoluteSelectedPeaks(0, 1, masses, intensities, 0, 900.0, 1700.0, 0, TRUE, 1.0, FALSE));
  EXPECT_FALSE(doc->DeconvoluteSelectedPeaks(0, 9, masses, intensities, 2, 900.0, 1700.0, 0, TRUE, 1.0, FALSE));
}

TEST_F(DocTransforms, AllSelectedPeaksAndGeneration) {
  std::vector<std::pair<double, double>> series;
  for (int z : {10, 11, 12}) series.push_back({(15000.0 + z * kProton) / z, 1000.0});
  PutProfile(1000.0, 1600.0, series);
  PutPeaks(series);
  // The most intense at the highest m/z: the charge comes from the last two records.
  const double masses[] = {series[2].first, series[0].first, series[1].first};
  const double intensities[] = {1.0, 9.0, 2.0};
  ASSERT_TRUE(doc->DeconvoluteSelectedPeaks(0, 2, masses, intensities, 3, 1000.0, 1600.0, 1, TRUE, kProton, TRUE));
  ASSERT_EQ(bar.resultPane.size(), 1u);
  EXPECT_EQ(bar.resultPane[0].rfind("Mean Mass = 15000.00000 +/- 0.00000; Weighted Mass = 15000.00000", 0), 0u)
      << bar.resultPane[0];
  EXPECT_NEAR(doc->GetSpecBaseX(2), 15000.0, 0.1) << "generated around the mean";

  // 1,000 selections: the first 100 are used; equal masses and zero intensities fail to calculate.
  std::vector<double> many(1000), weights(1000, 0.0);
  for (int i = 0; i < 1000; ++i) many[i] = 1000.0 + (i % 3);
  // Leaves only the line of the next call in the pane, so the size check of 1 holds.
  bar.resultPane.clear();
  EXPECT_FALSE(
      doc->DeconvoluteSelectedPeaks(0, 2, many.data(), weights.data(), 1000, 1000.0, 1600.0, 1, TRUE, kProton, FALSE));
  ASSERT_EQ(bar.resultPane.size(), 1u);
  EXPECT_EQ(bar.resultPane[0].rfind("Failed to calculate <<", 0), 0u);
  // These intensities are not zero, so the equal masses alone must cause the failure.
  const double equal[] = {1200.0, 1200.0}, unequal[] = {1.0, 3.0};
  EXPECT_FALSE(doc->DeconvoluteSelectedPeaks(0, 2, equal, unequal, 2, 1000.0, 1600.0, 1, TRUE, kProton, FALSE));
  EXPECT_FALSE(doc->DeconvoluteSelectedPeaks(0, 2, masses, intensities, 3, 1000.0, 1600.0, 7, TRUE, kProton, FALSE))
      << "an unknown mode has no records";
}

}  // namespace
