#include <gtest/gtest.h>

#include "toolkit/spectrum/CMSCompare.h"
#include "toolkit/spectrum/CMSCreateContinuum.h"
#include "toolkit/spectrum/CSpectrumOps.h"
#include "toolkit/spectrum/CSpectrumStatistics.h"
#include "toolkit/spectrum/tests/SpectrumTestUtil.h"

namespace {

const Points kBase{{100, 10}, {101, 5}, {150, 40}, {151, 12}, {220, 7}};

CMSCompare Comparer(bool inDa, double tolerance) {
  CMSCompare c;
  c.toleranceInDa = inDa;
  c.tolerance = tolerance;
  return c;
}

TEST(Compare, SelfComparisonScoresOneEverywhere) {
  for (bool inDa : {true, false}) {
    CMSCompare c = Comparer(inDa, inDa ? 0.01 : 10);
    const CMassSpectrum s = MakeSpectrum(kBase);
    ASSERT_TRUE(c.Compare(0, 1000, s, s));
    EXPECT_FLOAT_EQ(c.PurityScore(), 1);
    EXPECT_FLOAT_EQ(c.MixtureScore(), 1);
    EXPECT_FLOAT_EQ(c.ReverseScore(), 1);
    EXPECT_FLOAT_EQ(c.MatchedIntensity(), static_cast<float>(CSpectrumStatistics(s).TotalIntensity()));
  }
}

TEST(Compare, ExtraPeaksLowerOnlyTheScoresThatCountThem) {
  Points withExtra = kBase;
  withExtra.insert(withExtra.begin() + 2, {120, 20});
  const CMassSpectrum base = MakeSpectrum(kBase), extra = MakeSpectrum(withExtra);
  CMSCompare c = Comparer(true, 0.01);
  ASSERT_TRUE(c.Compare(0, 1000, base, extra));  // the query has a peak the target lacks
  EXPECT_FLOAT_EQ(c.MixtureScore(), 1);
  EXPECT_LT(c.PurityScore(), 0.99f);
  ASSERT_TRUE(c.Compare(0, 1000, extra, base));  // the target has a peak the query lacks
  EXPECT_FLOAT_EQ(c.ReverseScore(), 1);
  EXPECT_LT(c.PurityScore(), 0.99f);
}

TEST(Compare, ScaledCopyStillMatchesAndEmptyRangesFail) {
  Points half;
  for (const auto& p : kBase) half.emplace_back(p.first, p.second / 2);
  CMSCompare c = Comparer(true, 0.01);
  ASSERT_TRUE(c.Compare(0, 1000, MakeSpectrum(kBase), MakeSpectrum(half)));
  EXPECT_NEAR(c.PurityScore(), 1, 1e-6);
  EXPECT_FALSE(c.Compare(500, 600, MakeSpectrum(kBase), MakeSpectrum(half)));
  EXPECT_FALSE(c.Compare(0, 1000, CMassSpectrum(), MakeSpectrum(half)));
  EXPECT_EQ(c.PurityScore(), 0);
}

TEST(Continuum, GaussianOnAGridAroundOnePeak) {
  CMSCreateContinuum cc;
  CMassSpectrum out;
  ASSERT_TRUE(cc.Create(true, 0.125, false, false, MakeSpectrum({{1000, 3}}), out));
  ASSERT_EQ(out.GetCount(), 160);
  EXPECT_FALSE(out.IsCentroid());
  EXPECT_DOUBLE_EQ(out.Masses()[0], 999.5);
  EXPECT_NEAR(out.Masses()[1] - out.Masses()[0], 0.00625, 1e-12);
  EXPECT_NEAR(out.Masses()[80], 1000, 1e-9);
  EXPECT_FLOAT_EQ(out.Intensities()[80], 100);
  EXPECT_EQ(out.Intensities()[0], CSpectrumOps::kFloatMin);
  // The zero baseline shrinks to the ends of each run; the peak stays whole.
  CMassSpectrum trimmed;
  ASSERT_TRUE(cc.Create(true, 0.125, false, true, MakeSpectrum({{1000, 3}}), trimmed));
  EXPECT_LT(trimmed.GetCount(), 160);
  EXPECT_FLOAT_EQ(CSpectrumStatistics(trimmed).MaximumIntensity(), 100);
}

// The Gaussian's width: sigma 0.20397 c by default, 0.39894 c for a full width at half height (which also reaches
// 2c); the apex is 100 after normalising, the flanks 0.025 and 0.05 Da away fall to the values worked out below.
TEST(Continuum, TheTwoWidthFormsShapeTheFlanks) {
  struct Case {
    bool fwhh;
    float at4, at8;  // grid points 84 and 88: 0.025 and 0.05 Da above the peak
  };
  const Case cases[] = {{false, 61.8334f, 14.6182f}, {true, 88.1910f, 60.4919f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fwhh);
    CMSCreateContinuum cc;
    CMassSpectrum out;
    ASSERT_TRUE(cc.Create(true, 0.125, c.fwhh, false, MakeSpectrum({{1000, 3}}), out));
    ASSERT_EQ(out.GetCount(), 160);
    EXPECT_FLOAT_EQ(out.Intensities()[80], 100);
    EXPECT_NEAR(out.Intensities()[84], c.at4, 1e-3);
    EXPECT_NEAR(out.Intensities()[76], c.at4, 1e-3);
    EXPECT_NEAR(out.Intensities()[88], c.at8, 1e-3);
  }
}

TEST(Continuum, RefusesBadRequests) {
  CMSCreateContinuum cc;
  CMassSpectrum out;
  EXPECT_FALSE(cc.Create(true, 0.00005, false, false, MakeSpectrum({{1000, 3}}), out));
  EXPECT_FALSE(cc.Create(true, 0.125, false, false, MakeSpectrum({{1000, 3}}, false), out));
  EXPECT_FALSE(cc.Create(true, 0.125, false, false, CMassSpectrum(), out));
  // A grid of billions of points is refused instead of exhausting memory.
  EXPECT_FALSE(cc.Create(true, 0.0001, false, false, MakeSpectrum({{1, 1}, {1e6, 1}}), out));
}

}  // namespace
