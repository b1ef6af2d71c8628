/*
 * Checks the statistics of small hand-built spectra: whole-spectrum values come from a
 * CSpectrumStatistics object, range values from static functions that take the spectrum itself.
 */
#include <gtest/gtest.h>

#include "toolkit/spectrum/CSpectrumStatistics.h"
#include "toolkit/spectrum/tests/SpectrumTestUtil.h"

namespace {

constexpr float kNone = CSpectrumStatistics::kNoIntensity;

// A range query on no points answers with kNone, while the whole-spectrum values fall back to 0.
TEST(SpectrumStatistics, EmptySpectrumReportsZerosAndNoRangeValue) {
  CMassSpectrum s;
  CSpectrumStatistics st(s);
  EXPECT_EQ(st.TotalIntensity(), 0);
  EXPECT_EQ(st.MaximumIntensity(), 0);
  EXPECT_EQ(st.MinimumIntensity(), 0);
  EXPECT_EQ(st.BasePeakMass(), 0);
  EXPECT_EQ(CSpectrumStatistics::MaxIntensityInPointRange(s, 0, 3), kNone);
  EXPECT_EQ(CSpectrumStatistics::MinIntensityInMassRange(s, 0, 3), kNone);
}

TEST(SpectrumStatistics, FirstOfEqualMaximaIsTheBasePeak) {
  CSpectrumStatistics st(MakeSpectrum({{100, 2}, {200, 9}, {300, 9}, {400, 1}}));
  EXPECT_EQ(st.BasePeakMass(), 200);
  EXPECT_EQ(st.BasePeakIndex(), 1);
  EXPECT_EQ(st.TotalIntensity(), 21);
  EXPECT_EQ(st.MinimumIntensity(), 1);
}

// Point limits may come in either order and are cut at the last point: 5 to 99 covers intensities
// 2 and 3. Mass limits outside the data still give a value: 10 to 20 yields 7, from the second
// point, and 500 to 600 yields 3, the last.
TEST(SpectrumStatistics, RangeQueries) {
  const CMassSpectrum s = MakeSpectrum({{100, 5}, {110, 7}, {120, 1}, {130, 4}, {140, 8}, {150, 2}, {160, 3}});
  struct Case {
    const char* what;
    float got, want;
  } cases[] = {
      {"points in reverse order", CSpectrumStatistics::MaxIntensityInPointRange(s, 5, 2), 8},
      {"points in order", CSpectrumStatistics::MaxIntensityInPointRange(s, 2, 5), 8},
      {"beyond the last point", CSpectrumStatistics::MinIntensityInPointRange(s, 5, 99), 2},
      {"both limits below the first mass", CSpectrumStatistics::MaxIntensityInMassRange(s, 10, 20), 7},
      {"both limits above the last mass", CSpectrumStatistics::MaxIntensityInMassRange(s, 500, 600), 3},
      {"inside", CSpectrumStatistics::MinIntensityInMassRange(s, 115, 140), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

}  // namespace
