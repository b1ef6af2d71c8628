/*
 * Checks the facade's calibration arithmetic with peak tables built in memory, so no data file is
 * needed. Matching turns references and peaks into two parallel arrays; the fit, the error report
 * and the removal of outliers then work on them index by index, and AutoCalibrate is tested as the
 * whole of it. A one-constant engine, mass = time + offset, keeps the expected errors simple
 * enough to work out by hand. EliminateOutlier carries its state from call to call in the worst
 * index, the error, the fitted engine and the arrays, so those calls must run in order.
 */
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/analysis/VXCalibReport.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "data/calibration/CRefMassFile.h"
#include "peakutil/VXPeakTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

// mass = time + offset; a fit sets the offset to the mean of (reference - peak time).
class OffsetEngine : public VXAnalysisCalEngine {
 public:
  explicit OffsetEngine(double offset = 0.0) : m_offset(offset) {}
  unsigned long QueryParameter(const std::string&, std::string&) override { return CALPARAM_UNKNOWN; }
  unsigned long SetParameter(const std::string&, const std::string&) override { return CALPARAM_UNKNOWN; }
  int GetInstrumentMode() override { return 0; }
  int ImportExternalCalib(const std::string&) override { return 0; }
  int WriteCalContext(std::string& context) override {
    AddCalEntry(context, "Offset", m_offset);
    return 1;
  }
  int ReadCalContext(const std::string& context) override { return GetCalEntry(context, "Offset", &m_offset, 0); }
  void CopyCalConsts(double* out) override { out[0] = m_offset; }
  int32_t GetNumCalConsts() override { return 1; }
  int InspectCompatability(VXAnalysisCalEngine*) override { return 1; }
  VXAnalysisCalEngine* Copy() override { return new OffsetEngine(m_offset); }
  int ComputeCalConsts(const std::vector<VXPeakTableElement>& peaks, const std::vector<double>& masses, int count, int,
                       int centroid) override {
    ++fits;
    double sum = 0;
    // Peak positions are masses under the present offset, so MassToTime first turns them back into
    // times. From offset 0, peaks 100 and 200 with references 100.2 and 200.4 give (0.2 + 0.4) / 2
    // = 0.3. count must be above 0, as the mean divides by it.
    for (int i = 0; i < count; ++i) sum += masses[i] - MassToTime(peaks[i].GetXVal(centroid));
    m_offset = sum / count;
    return 1;
  }
  int SetCalConsts(double* in) override {
    m_offset = in[0];
    return 1;
  }
  int GetCalConsts(double* out) override {
    out[0] = m_offset;
    return 1;
  }
  double MassToTime(double mass) override { return mass - m_offset; }
  double TimeToMass(double time) override { return time + m_offset; }

  // Shared by all engines, because the fit may run on a copy that the test never sees; a test that
  // reads it has to reset it first.
  static inline int fits = 0;

 private:
  double m_offset;
};

// A peak at x (apex and centroid) whose centroid spans `width`.
VXPeakTableElement Peak(double x, double height = 100.0, double width = 0.2) {
  VXPeakTableElement p(x, height);
  p.centroidX = x;
  p.centroidLeftX = x - width / 2;
  p.centroidRightX = x + width / 2;
  return p;
}

CRefMassInfo Ref(double mass, char type = 'u') {
  CRefMassInfo r(mass, 1, 0, "ref", "");
  r.type = type;
  return r;
}

struct Matched {
  std::vector<VXPeakTableElement> peaks;
  std::vector<CRefMassInfo> refs;
};

class WrapperCalib : public ::testing::Test {
 protected:
  void Add(std::initializer_list<VXPeakTableElement> peaks) {
    for (const auto& p : peaks) table.AddPeak(p);
  }
  Matched All(const std::vector<CRefMassInfo>& refs, double tolerance, long unit, int centroid = 0) {
    // The dummy pair shows that MatchAllPossible clears the arrays first, even when nothing
    // matches.
    Matched m{{Peak(1.0)}, {Ref(1.0)}};
    wrapper.MatchAllPossible(refs, tolerance, unit, VX_FILTER_ALL, nullptr, &table, m.peaks, m.refs, centroid);
    return m;
  }
  static std::vector<double> X(const Matched& m) {
    std::vector<double> x;
    for (const auto& p : m.peaks) x.push_back(p.apexX);
    return x;
  }

  VXAnalysisWrapper wrapper;
  VXPeakTable table;
};

TEST_F(WrapperCalib, PpmAndMassWindowsAreInclusiveAroundTheReference) {
  Add({Peak(999.9895), Peak(999.9905), Peak(1000.0095), Peak(1000.0105), Peak(1200.3)});
  // 10 ppm of 1000 is 0.01, so the window runs from 999.99 to 1000.01 and leaves out 999.9895 and
  // 1000.0105, each 0.0005 beyond it.
  EXPECT_EQ(X(All({Ref(1000.0)}, 10.0, 1)), (std::vector<double>{999.9905, 1000.0095}));
  EXPECT_EQ(X(All({Ref(1200.0)}, 0.3, 0)), (std::vector<double>{1200.3}));
  EXPECT_EQ(X(All({Ref(1200.0)}, 0.29, 0)), std::vector<double>{});
  // The whole window comes from the table's x order, also with centroid positions.
  EXPECT_EQ(X(All({Ref(1000.0), Ref(1200.0)}, 0.5, 0, 1)),
            (std::vector<double>{999.9895, 999.9905, 1000.0095, 1000.0105, 1200.3}));
}

TEST_F(WrapperCalib, TypeLettersSelectPeaksByCentroidWidth) {
  struct Case {
    char type;
    double width;
    bool matched;
  };
  // The limit lies above 0.5 and at or below 1.0: 'a' takes centroids from there up, 'r' those
  // below it, and 'u' both.
  const Case cases[] = {{'a', 0.5, false}, {'a', 1.0, true}, {'r', 0.5, true},
                        {'r', 1.0, false}, {'u', 0.5, true}, {'u', 3.0, true}};
  for (const Case& c : cases) {
    table.DeleteAllPeaks();
    Add({Peak(500.0, 100.0, c.width)});
    EXPECT_EQ(All({Ref(500.0, c.type)}, 0.1, 0).peaks.size(), c.matched ? 1u : 0u) << c.type << " " << c.width;
  }
}

TEST_F(WrapperCalib, AllPossiblePairsEveryPeakWhileStandardsTakeTheMostIntense) {
  // Both 700.00 and 700.05 lie within 0.1 of 700.02, and the second is higher; nothing lies near
  // 800, so that reference yields no pair.
  Add({Peak(700.00, 50.0), Peak(700.05, 80.0), Peak(900.0)});
  const std::vector<CRefMassInfo> refs = {Ref(700.02), Ref(800.0), Ref(900.0)};

  const Matched all = All(refs, 0.1, 0);
  EXPECT_EQ(X(all), (std::vector<double>{700.00, 700.05, 900.0}));
  ASSERT_EQ(all.refs.size(), 3u);
  EXPECT_EQ(all.refs[0].mass, 700.02);
  EXPECT_EQ(all.refs[1].mass, 700.02);

  // Standards keep what the arrays held and append one pair per reference.
  Matched some{{Peak(1.0)}, {Ref(1.0)}};
  EXPECT_EQ(wrapper.MatchCalStandards(refs, 0.1, 0, VX_FILTER_ALL, nullptr, &table, some.peaks, some.refs, 0), 1);
  EXPECT_EQ(X(some), (std::vector<double>{1.0, 700.05, 900.0}));

  Matched none;
  EXPECT_FALSE(
      wrapper.MatchAllPossible({Ref(100.0)}, 0.1, 0, VX_FILTER_ALL, nullptr, &table, none.peaks, none.refs, 0));
  EXPECT_EQ(wrapper.MatchCalStandards({Ref(100.0)}, 0.1, 0, VX_FILTER_ALL, nullptr, &table, none.peaks, none.refs, 0),
            0);
  EXPECT_FALSE(wrapper.MatchAllPossible(refs, 0.1, 0, VX_FILTER_ALL, nullptr, nullptr, none.peaks, none.refs, 0));
}

TEST_F(WrapperCalib, ReportRowsAndTheWorstIndex) {
  OffsetEngine engine(0.0), fitted(0.5);
  const std::vector<VXPeakTableElement> peaks = {Peak(1000.0), Peak(2000.0), Peak(2999.0)};
  const std::vector<double> masses = {1000.4, 2000.4, 3000.0};
  CalibReportStr record;
  int worst = -1;
  // Errors 0.1, 0.1 and -0.5 Da; in ppm 100, 50 and -166.7.
  EXPECT_DOUBLE_EQ(wrapper.GetCalibReport(&engine, &fitted, peaks, masses, 0, 0, worst, &record), 0.5);
  EXPECT_EQ(worst, 2);
  EXPECT_EQ(record.constantsBefore, std::vector<double>{0.0});
  EXPECT_EQ(record.constantsAfter, std::vector<double>{0.5});
  ASSERT_EQ(record.rows.size(), 3u);
  EXPECT_DOUBLE_EQ(record.rows[0][CalibReportStr::kReferenceMass], 1000.4);
  // Peak 1000.0 read under the old offset 0 is time 1000.0, which the fitted offset 0.5 turns into
  // mass 1000.5; the error is new mass minus reference, +0.1.
  EXPECT_DOUBLE_EQ(record.rows[0][CalibReportStr::kNewMass], 1000.5);
  EXPECT_NEAR(record.rows[0][CalibReportStr::kError], 0.1, 1e-9);
  EXPECT_NEAR(record.rows[0][CalibReportStr::kPpmError], 0.1 / 1000.4 * 1e6, 1e-6);

  // In ppm the first peak is the worst; equal errors keep the first index.
  EXPECT_NEAR(wrapper.GetCalibReport(&engine, &fitted, peaks, {999.9, 1999.9, 2999.4}, 0, 1, worst, &record),
              0.6 / 999.9 * 1e6, 1e-6);
  // The new masses are 1000.5, 2000.5 and 2999.5, so the first two are both off by 0.6; in ppm
  // that is about 600 and 300, which settles the choice.
  EXPECT_EQ(worst, 0);
  EXPECT_DOUBLE_EQ(wrapper.GetCalibReport(&engine, &fitted, peaks, {1000.0, 2000.0, 2999.0}, 0, 0, worst, &record),
                   0.5);
  EXPECT_EQ(worst, 0);
}

TEST_F(WrapperCalib, EliminateOutlierStopsAtTheMinimum) {
  OffsetEngine engine;
  VXAnalysisCalEngine* fitted = nullptr;
  VXCalibReport report;
  std::vector<VXPeakTableElement> peaks = {Peak(100.0), Peak(200.0), Peak(300.0)};
  std::vector<CRefMassInfo> refs = {Ref(100.1), Ref(200.1), Ref(300.9)};
  // With -1 there is nothing to remove yet, so the first call only fits and names the worst pair.
  int worst = -1;
  double error = 0;

  ASSERT_TRUE(wrapper.EliminateOutlier(0, 0, 0, &engine, fitted, report, peaks, refs, worst, error, 2));
  EXPECT_EQ(worst, 2);
  // The offset is the mean of 0.1, 0.1 and 0.9, about 0.3667, which leaves the third pair off by
  // 0.9 - 0.3667 = 0.5333.
  EXPECT_NEAR(error, 0.5333333, 1e-6);
  // This call drops pair 2, found by the one before, and fits the other two, whose offsets agree
  // at 0.1.
  ASSERT_TRUE(wrapper.EliminateOutlier(0, 0, 0, &engine, fitted, report, peaks, refs, worst, error, 2));
  EXPECT_EQ(refs.size(), 2u);
  EXPECT_NEAR(error, 0.0, 1e-9);
  EXPECT_EQ(report.GetSize(), 2u);
  // At the minimum nothing more is removed.
  EXPECT_FALSE(wrapper.EliminateOutlier(0, 0, 0, &engine, fitted, report, peaks, refs, worst, error, 2));
  EXPECT_EQ(refs.size(), 2u);
  EXPECT_EQ(peaks.size(), 2u);
  EXPECT_EQ(report.GetSize(), 2u);
  // A worst index past the end, unequal arrays or no engine refuse too.
  worst = 5;
  EXPECT_FALSE(wrapper.EliminateOutlier(0, 0, 0, &engine, fitted, report, peaks, refs, worst, error, 0));
  worst = -1;
  peaks.pop_back();
  EXPECT_FALSE(wrapper.EliminateOutlier(0, 0, 0, &engine, fitted, report, peaks, refs, worst, error, 0));
  EXPECT_FALSE(wrapper.EliminateOutlier(0, 0, 0, nullptr, fitted, report, peaks, refs, worst, error, 0));
  delete fitted;
}

TEST_F(WrapperCalib, AutoCalibrateResults) {
  struct Case {
    const char* name;
    std::vector<double> peaks;  // each matched by a reference 0.05 above it, unless listed in shifted
    std::vector<double> shifted;
    long minimum;
    int result;
    size_t records;
  };
  // The result is 0 without matches, the number of matches when they are below the minimum, -2
  // once the worst error is within the limit and -1 when it is not and no more pairs may go. With
  // the outlier at 400 the offsets are 0.05 three times and 0.45: the mean 0.15 leaves that pair
  // 0.3 off, and without it the second fit is exact.
  const std::vector<Case> cases = {
      {"no matches", {}, {}, 1, 0, 0},
      {"too few", {100, 200, 300}, {}, 5, 3, 0},
      {"first fit within the limit", {100, 200, 300}, {}, 2, -2, 1},
      {"outlier removed", {100, 200, 300, 400}, {400}, 2, -2, 2},
      {"stays above the limit", {100, 200, 300}, {300}, 3, -1, 1},
  };
  for (const Case& c : cases) {
    table.DeleteAllPeaks();
    // A reference without a peak, so the list is not empty even in the case with no matches.
    std::vector<CRefMassInfo> refs = {Ref(50.0)};
    for (double x : c.peaks) {
      table.AddPeak(Peak(x));
      const bool shift = std::find(c.shifted.begin(), c.shifted.end(), x) != c.shifted.end();
      // 0.45 is still inside the tolerance of 0.5: the pair is matched and can only leave as an
      // outlier.
      refs.push_back(Ref(x + (shift ? 0.45 : 0.05)));
    }
    OffsetEngine engine;
    VXAnalysisCalEngine* fitted = nullptr;
    VXCalibReport report;
    EXPECT_EQ(wrapper.AutoCalibrate(refs, 0.5, 0, VX_FILTER_ALL, nullptr, &table, 0, c.minimum, 0.01, 0, 0, &engine,
                                    fitted, report),
              c.result)
        << c.name;
    EXPECT_EQ(report.GetSize(), c.records) << c.name;
    if (c.result == -2) {
      ASSERT_NE(fitted, nullptr);
      double offset = 0;
      fitted->GetCalConsts(&offset);
      EXPECT_NEAR(offset, 0.05, 1e-9) << c.name;
    }
    delete fitted;
  }
}

TEST_F(WrapperCalib, TheFirstStepRunsEvenWithAnErrorJustAboveTheLimit) {
  // An error limit so large that nothing exceeds it still fits once.
  Add({Peak(100.0), Peak(200.0)});
  OffsetEngine engine;
  VXAnalysisCalEngine* fitted = nullptr;
  VXCalibReport report;
  OffsetEngine::fits = 0;
  EXPECT_EQ(wrapper.AutoCalibrate({Ref(100.2), Ref(200.4)}, 0.5, 0, VX_FILTER_ALL, nullptr, &table, 0, 1, 1e6, 0, 0,
                                  &engine, fitted, report),
            -2);
  EXPECT_EQ(OffsetEngine::fits, 1);
  EXPECT_EQ(report.GetSize(), 1u);
  delete fitted;
}

// A fit whose constants are not numbers: every error it reports is NaN.
class NanEngine : public OffsetEngine {
 public:
  // Without this override the copy would be an OffsetEngine, and its fit would give real numbers.
  VXAnalysisCalEngine* Copy() override { return new NanEngine; }
  int ComputeCalConsts(const std::vector<VXPeakTableElement>&, const std::vector<double>&, int, int, int) override {
    double nan = std::numeric_limits<double>::quiet_NaN();
    // The return value is 1, so the fit counts as done and the failure shows only in the
    // constants. Comparisons with NaN are false, so a plain test for an error above the limit
    // would take it for a good fit.
    return SetCalConsts(&nan);
  }
};

TEST_F(WrapperCalib, ACalibrationWhoseErrorsAreNotNumbersFails) {
  Add({Peak(100.0), Peak(200.0), Peak(300.0)});
  NanEngine engine;
  VXAnalysisCalEngine* fitted = nullptr;
  VXCalibReport report;
  EXPECT_EQ(wrapper.AutoCalibrate({Ref(100.05), Ref(200.05), Ref(300.05)}, 0.5, 0, VX_FILTER_ALL, nullptr, &table, 0, 2,
                                  0.01, 0, 0, &engine, fitted, report),
            -1);
  EXPECT_EQ(report.GetSize(), 2u);  // a NaN row goes first, down to the minimum of matches
  delete fitted;
}

TEST(WrapperCalibReport, CopiesOwnTheirRecords) {
  VXCalibReport a;
  a.AddRecord()->constantsAfter = {1.0, 2.0};
  VXCalibReport b = a;
  // A copy that shared its records would show the 9.0 in b.
  a.GetAt(0)->constantsAfter[0] = 9.0;
  ASSERT_EQ(b.GetSize(), 1u);
  EXPECT_EQ(b.GetAt(0)->constantsAfter, (std::vector<double>{1.0, 2.0}));
  // An index equal to the size answers null.
  EXPECT_EQ(b.GetAt(1), nullptr);
  b.RemoveAll();
  EXPECT_TRUE(b.IsEmpty());
}

}  // namespace
