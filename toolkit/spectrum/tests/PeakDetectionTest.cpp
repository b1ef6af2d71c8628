/*
 * Runs the peak detector on a synthetic Gaussian profile and on small hand-made spectra whose
 * right answers can be worked out beforehand. A width mode and width are set first, Detect then
 * analyses a profile, and the peak records, the centroid spectrum and the per-point baseline
 * spectrum are read back from the same detector. A refused width leaves the detector unable to
 * detect, and reading centroids before a detection fails. Detection that succeeds without finding
 * a peak is kept apart from detection that is refused.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "toolkit/spectrum/CPeakDetection.h"
#include "toolkit/spectrum/tests/SpectrumTestUtil.h"

namespace {

constexpr double kStep = 0.01;
constexpr double kCentre = 510.0;
constexpr double kSigma = 0.05;
// Full width at half height of a Gaussian is 2 * sqrt(2 ln 2) * sigma, here about 0.1177 Da, so
// the width of 0.12 Da given to the detector nearly matches the peak.
const double kFwhm = 2 * std::sqrt(2 * std::log(2.0)) * kSigma;

// A Gaussian of height 1000 on a flat baseline of 10, centred on a sample, sampled every 0.01 Da.
CMassSpectrum GaussianOnBaseline() {
  Points p;
  // The 2001 samples run from 500 to 520, which puts the peak top exactly on index 1000.
  for (int i = 0; i <= 2000; ++i) {
    const double m = 500 + kStep * i;
    const double z = (m - kCentre) / kSigma;
    p.emplace_back(m, static_cast<float>(10 + 1000 * std::exp(-0.5 * z * z)));
  }
  return MakeSpectrum(p, false);
}

TEST(PeakDetection, GaussianOnABaselineInDaAndPpm) {
  for (int mode : {CPeakDetection::WidthDa, CPeakDetection::WidthPpm}) {
    CPeakDetection d;
    // The ppm width is the same 0.12 Da expressed at the peak centre, about 235.3 ppm, so both
    // modes must find the same peak.
    ASSERT_TRUE(d.SetPeakWidth(mode, mode == CPeakDetection::WidthDa ? 0.12 : 0.12 / kCentre * 1e6, 0));
    ASSERT_TRUE(d.Detect(GaussianOnBaseline())) << mode;
    ASSERT_EQ(d.Records().size(), 1u) << mode;
    const PeakRecord& r = d.Records()[0];
    EXPECT_NEAR(r.centroid, kCentre, 1e-3 * kStep) << mode;
    // The top sample is 1010, so a height of 1000 shows that the baseline of 10 has been
    // subtracted.
    EXPECT_NEAR(r.height, 1000, 1) << mode;
    EXPECT_LT(r.startMass, kCentre - 3 * kSigma);
    EXPECT_GT(r.endMass, kCentre + 3 * kSigma);
    // The width is reported in the unit of the mode: about 0.118 Da, or about 231 ppm of the
    // centroid.
    if (mode == CPeakDetection::WidthDa)
      EXPECT_NEAR(r.width, kFwhm, kStep);
    else
      EXPECT_NEAR(r.width, kFwhm / r.centroid * 1e6, kStep / r.centroid * 1e6);
    CMassSpectrum centroids;
    ASSERT_TRUE(d.GetCentroidSpectrum(centroids));
    ASSERT_EQ(centroids.GetCount(), 1);
    EXPECT_TRUE(centroids.IsCentroid());
    EXPECT_FLOAT_EQ(centroids.Intensities()[0], r.height);
    CMassSpectrum corrected;
    ASSERT_TRUE(d.GetBaselineSpectrum(corrected));
    EXPECT_EQ(corrected.GetCount(), 2001);
    EXPECT_FALSE(corrected.IsCentroid());
  }
}

// Time-of-flight widths grow with the square root of the mass: 0.06 Da at m/z 127.5 is 0.12 Da at 510 (12 points
// of 0.01 Da), and the reported width is scaled back to the reference, half the full width at half height.
TEST(PeakDetection, TimeOfFlightWidthScalesWithTheRootOfTheMass) {
  CPeakDetection d;
  ASSERT_TRUE(d.SetPeakWidth(CPeakDetection::WidthTof, 0.06, kCentre / 4));
  ASSERT_TRUE(d.Detect(GaussianOnBaseline()));
  ASSERT_EQ(d.Records().size(), 1u);
  EXPECT_NEAR(d.Records()[0].centroid, kCentre, 1e-3 * kStep);
  EXPECT_NEAR(d.Records()[0].width, kFwhm / 2, kStep / 2);
  // The option only selects what GetBaselineSpectrum returns, here the peak width in points at
  // each sample, so it may change after Detect without another detection.
  d.SetBaselineOption(46);
  CMassSpectrum widths;
  ASSERT_TRUE(d.GetBaselineSpectrum(widths));
  ASSERT_EQ(widths.GetCount(), 2001);
  EXPECT_EQ(widths.Intensities()[1000], 12);
}

TEST(PeakDetection, BadInputIsRefused) {
  CPeakDetection d;
  // The output starts with one point so that the count of 0 proves a failed call empties it.
  CMassSpectrum out = MakeSpectrum({{1, 1}});
  EXPECT_FALSE(d.GetCentroidSpectrum(out));  // nothing detected yet
  EXPECT_EQ(out.GetCount(), 0);
  struct Case {
    const char* what;
    CMassSpectrum s;
  } cases[] = {
      {"three points", MakeSpectrum({{1, 1}, {2, 5}, {3, 1}}, false)},
      {"a descending step", MakeSpectrum({{1, 1}, {2, 5}, {1.5, 1}, {3, 1}, {4, 1}}, false)},
      {"a negative mass", MakeSpectrum({{-1, 1}, {2, 5}, {3, 1}, {4, 1}}, false)},
      {"a NaN intensity", MakeSpectrum({{1, 1}, {2, std::numeric_limits<float>::quiet_NaN()}, {3, 1}, {4, 1}}, false)},
      {"a centroid spectrum", MakeSpectrum({{1, 1}, {2, 5}, {3, 1}, {4, 1}})},
  };
  // Each case breaks one precondition: at least four points, ascending masses, no negative mass,
  // no NaN intensity, profile data.
  for (const Case& c : cases) EXPECT_FALSE(d.Detect(c.s)) << c.what;
  EXPECT_FALSE(d.SetPeakWidth(CPeakDetection::WidthTof, 0.1, 0));
  EXPECT_FALSE(d.Detect(GaussianOnBaseline())) << "TOF mode without its reference m/z keeps no width";
}

TEST(PeakDetection, NarrowestProfileAndTheCallersHandles) {
  // Four points is the least detection takes; every width mode must size its windows within them. The
  // input's attached data is the caller's: detection makes no copies of it.
  int copies = 0;
  for (int mode : {CPeakDetection::WidthDa, CPeakDetection::WidthPpm, CPeakDetection::WidthTof}) {
    CMassSpectrum s = MakeSpectrum({{100, 1}, {100.1, 50}, {100.2, 2}, {100.3, 1}}, false);
    ASSERT_TRUE(s.Resize(4, false, true, false));
    for (int32_t i = 0; i < 4; ++i) s.AttachedData()[i] = 100 + i;
    s.SetDataCopyCallback(
        [](CMassSpectrum::DataHandle h, void* user) {
          ++*static_cast<int*>(user);
          return h;
        },
        &copies);
    CPeakDetection d;
    // 1000 ppm of 100 is 0.1 Da, and the TOF reference is m/z 100, so each mode asks for one
    // sampling step at the first point.
    ASSERT_TRUE(d.SetPeakWidth(mode, mode == CPeakDetection::WidthPpm ? 1000 : 0.1, 100));
    // The result is ignored on purpose: finding no peak here is acceptable, but a record reaching
    // outside the four points is not.
    d.Detect(s);
    for (const PeakRecord& r : d.Records()) EXPECT_TRUE(r.startMass >= 100 && r.endMass <= 100.3) << mode;
  }
  EXPECT_EQ(copies, 0);
}

TEST(PeakDetection, FlatZeroSpectrumAndSignalToNoiseFloor) {
  CPeakDetection d;
  Points zeros;
  for (int i = 0; i < 500; ++i) zeros.emplace_back(100 + 0.01 * i, 0.0f);
  ASSERT_TRUE(d.Detect(MakeSpectrum(zeros, false)));
  EXPECT_TRUE(d.Records().empty());
  CMassSpectrum base;
  d.SetBaselineOption(44);
  ASSERT_TRUE(d.GetBaselineSpectrum(base));
  EXPECT_EQ(base.Intensities()[0], 1);  // prepared with an offset of 1

  d.SetPeakWidth(CPeakDetection::WidthDa, 0.12, 0);
  // The floor lies far above the ratio of this peak, so detection succeeds while its only
  // candidate is rejected.
  d.SetMinimumSignalToNoise(1e9);
  ASSERT_TRUE(d.Detect(GaussianOnBaseline()));
  EXPECT_TRUE(d.Records().empty());
  CMassSpectrum centroids;
  // An empty peak list after a successful detection is a valid result, unlike the call made before
  // any detection.
  EXPECT_TRUE(d.GetCentroidSpectrum(centroids));
  EXPECT_EQ(centroids.GetCount(), 0);
}

TEST(PeakDetection, ConfidenceFollowsTheSignalToNoiseTable) {
  const std::pair<float, float> cases[] = {{0, 0}, {1.523f, 0.33f}, {2.247f, 0.79f}, {4.357f, 1}, {10, 1}};
  for (const auto& [sn, want] : cases) EXPECT_NEAR(CPeakDetection::Confidence(sn), want, 1e-5) << sn;
}

}  // namespace
