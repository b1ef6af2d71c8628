/*
 * Checks the calls that merge, measure and draw a range of spectra: averaging them into one,
 * sizing that result beforehand, painting them as an intensity bitmap and summing mass windows.
 * Each test builds Spec values, has the fixture's Write store them in a file, reopens it and
 * compares the answers with numbers worked out from the specs. Flat spectra keep many of those
 * numbers simple. Spectrum numbers passed to the calls start at 1.
 */
#include "data/analysis/tests/VantorFixture.h"

#include <cfloat>

using namespace vantortest;

namespace {

Spec Constant(double lowMass, double highMass, size_t points, const std::string& cal, double level) {
  Spec s = SpectrumOver(lowMass, highMass, points, cal);
  s.y.assign(points, level);
  return s;
}

// Frees what CombineSpectra hands back even when a failed ASSERT leaves the test early. The arrays
// need delete[] and the engine delete; a copied instance would free them twice.
struct Owned {
  double* x = nullptr;
  double* y = nullptr;
  VXAnalysisCalEngine* engine = nullptr;
  ~Owned() {
    delete[] x;
    delete[] y;
    delete engine;
  }
};

// The resampled size: the finest grid step over the whole mass range, plus two.
unsigned long ResampledSize(const std::vector<Spec>& specs, double& low, double& high) {
  low = DBL_MAX;
  high = 0;
  double bin = DBL_MAX, d = 0;
  for (const Spec& s : specs) {
    auto e = EngineFor(s.cal, s.type);
    const double m0 = e->TimeToMass(s.startNs), m1 = e->TimeToMass(s.startNs + (s.y.size() - 1) * s.binNs);
    low = std::min(low, m0);
    high = std::max(high, m1);
    if (s.binNs < bin) {
      bin = s.binNs;
      // The span is divided by the point count, not by the gaps between points: 64 points over a
      // span R give a step of R/64, so one such axis alone yields 64 + 2 = 66.
      d = (m1 - m0) / s.y.size();
    }
  }
  return static_cast<unsigned long>(std::floor((high - low) / d + 2.0));
}

}  // namespace

TEST_F(VantorTest, AlikeSpectraAverageOnTheirOwnAxis) {
  const std::string ctx = MaldiContext();
  std::vector<Spec> specs(2, SpectrumOver(1000, 1100, 64, ctx));
  // Intensities v and 3v average to 2v, hence the factor 2 in the expected mean.
  for (double& v : specs[1].y) v *= 3;
  VXVantorAnalysis a;
  ASSERT_EQ(a.OpenAnalysis(Write("Alike", specs), 1), 1);
  Owned out;
  unsigned long n = 0;
  int first = 1, last = 2;
  ASSERT_TRUE(a.CombineSpectra(&out.x, &out.y, &n, out.engine, nullptr, first, last));
  // Spectra with one shared axis keep their 64 points although the size query below reports 66, so
  // the length to use is n.
  ASSERT_EQ(n, 64u);
  ASSERT_NE(out.engine, nullptr);
  auto e = EngineFor(ctx, 0);
  std::vector<double> mean(64), y(out.y, out.y + 64);
  for (size_t k = 0; k < 64; ++k) mean[k] = 2 * specs[0].y[k];
  ExpectClose(y, mean);
  EXPECT_NEAR(out.x[63], e->TimeToMass(specs[0].startNs + 63 * specs[0].binNs), 1e-9);
  EXPECT_EQ(out.x[0], e->TimeToMass(specs[0].startNs));
  // The size query always reports the resampled size.
  double low = 0, high = 0, wantLow = 0, wantHigh = 0;
  EXPECT_EQ(static_cast<unsigned long>(a.GetCombineSpectraSize(&low, &high)), ResampledSize(specs, wantLow, wantHigh));
  EXPECT_EQ(low, wantLow);
  EXPECT_EQ(high, wantHigh);
}

TEST_F(VantorTest, OtherCalibrationsResampleOntoOneGrid) {
  std::vector<Spec> specs{Constant(1000, 1100, 200, MaldiContext(), 100),
                          Constant(1000, 1100, 100, MaldiContext(), 300)};
  // Start and step were computed with the unshifted context, so the same times now map to slightly
  // different masses.
  specs[1].cal = MaldiContext(5.0);  // differs in its calibration text only
  VXVantorAnalysis a;
  ASSERT_EQ(a.OpenAnalysis(Write("Resample", specs), 1), 1);
  double low = 0, high = 0;
  const unsigned long want = ResampledSize(specs, low, high);
  Owned out;
  unsigned long n = 0;
  int first = 1, last = 2;
  ASSERT_TRUE(a.CombineSpectra(&out.x, &out.y, &n, out.engine, nullptr, first, last));
  EXPECT_EQ(out.engine, nullptr);
  ASSERT_EQ(n, want);
  EXPECT_EQ(out.x[0], low);
  // Inside the overlap both spectra count: (100 + 300) / 2.
  for (unsigned long k = n / 4; k < 3 * n / 4; ++k) ASSERT_NEAR(out.y[k], 200, 0.2) << k;
  EXPECT_EQ(a.GetCombineSpectraSize(nullptr, nullptr), static_cast<int>(want));
}

TEST_F(VantorTest, CombiningClampsTheRange) {
  const std::string ctx = MaldiContext();
  VXVantorAnalysis a;
  ASSERT_EQ(a.OpenAnalysis(Write("Ten", std::vector<Spec>(10, Constant(1000, 1100, 16, ctx, 7))), 1), 1);
  Owned out;
  unsigned long n = 0;
  // The bounds are in-out arguments: 0 to 1000 over ten spectra comes back as 1 to 10.
  int first = 0, last = 1000;
  ASSERT_TRUE(a.CombineSpectra(&out.x, &out.y, &n, out.engine, nullptr, first, last));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 10);
  EXPECT_EQ(n, 16u);
  EXPECT_NEAR(out.y[3], 7, 0.01);
  Owned none;
  // A range wholly past the last spectrum is refused, not clamped, and n falls from the earlier 16
  // to 0.
  first = 11;
  last = 20;
  EXPECT_FALSE(a.CombineSpectra(&none.x, &none.y, &n, none.engine, nullptr, first, last));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(none.x, nullptr);
}

TEST_F(VantorTest, TheImageScalesAgainstTheFileOrTheRange) {
  const std::string ctx = MaldiContext();
  std::vector<Spec> specs{Constant(1000, 1100, 64, ctx, 100), Constant(1000, 1100, 32, ctx, 200),
                          Constant(3000, 3100, 16, ctx, 50), Constant(1000, 1100, 16, ctx, 400)};
  VXVantorAnalysis a;
  ASSERT_EQ(a.OpenAnalysis(Write("Image", specs), 1), 1);
  EXPECT_NEAR(a.GetMaxY(1, 4), 400, 0.1);  // spectra of different sizes are read whole
  EXPECT_NEAR(a.GetMaxY(1, 2), 200, 0.1);
  // A start of 0 is not moved up to 1 as CombineSpectra does; the answer is 0.
  EXPECT_EQ(a.GetMaxY(0, 2), 0.0);
  struct Case {
    double maxY;
    double scaledTo;
    int level;
  };
  // A negative maxY scales to the file's largest value, 400; zero scales to the largest in spectra
  // 1 to 3, 200. Spectrum 1 at 100 then gives 100 / 400 * 255 = 63.75, cut to 63, or 100 / 200 *
  // 255 = 127.5, cut to 127.
  for (const Case& c : {Case{-1, 400, 63}, Case{0, 200, 127}}) {
    double maxY = c.maxY;
    // The caller owns the image. It holds one row of 8 bytes per spectrum, so row 2 is the third
    // spectrum, whose masses start at 3000.
    std::unique_ptr<unsigned char[]> image(a.GetCombineSpectraBitmap(1, 3, 1010, 1090, 8, 255, 0, 1000, maxY));
    ASSERT_NE(image, nullptr);
    EXPECT_NEAR(maxY, c.scaledTo, 0.1);
    for (int col = 0; col < 8; ++col) EXPECT_EQ(image[col], c.level) << col;
    for (int col = 0; col < 8; ++col) EXPECT_EQ(image[2 * 8 + col], 0) << col;  // outside the window
  }
  double maxY = 1;
  EXPECT_EQ(a.GetCombineSpectraBitmap(1, 4, 1010, 1090, 0, 255, 0, 1000, maxY), nullptr);
  EXPECT_EQ(a.GetCombineSpectraBitmap(1, 4, 1090, 1010, 8, 255, 0, 1000, maxY), nullptr);
  EXPECT_EQ(a.GetCombineSpectraBitmap(5, 4, 1010, 1090, 8, 255, 0, 1000, maxY), nullptr);
  // Sized in 64 bits: 2^20 rows of 4096 levels is refused, not wrapped.
  EXPECT_EQ(a.GetCombineSpectraBitmap(1, 1 << 20, 1010, 1090, 4096, 255, 0, 1000, maxY), nullptr);
}

TEST_F(VantorTest, ExtractedIonChromatograms) {
  const std::string ctx = MaldiContext();
  std::vector<Spec> specs{Constant(1000, 1100, 101, ctx, 1), Constant(1000, 1100, 101, ctx, 2)};
  VXVantorAnalysis a;
  ASSERT_EQ(a.OpenAnalysis(Write("Xic", specs), 1), 1);
  auto e = EngineFor(ctx, 0);
  auto index = [&](double mass) { return std::floor((e->MassToTime(mass) - specs[0].startNs) / specs[0].binNs + 0.5); };
  const double low[2] = {0, 1050}, high[2] = {1020, 1060};
  // At intensity 1 a window's sum equals its number of points. The point at the upper end is not
  // counted.
  const double first = index(1020), second = index(1060) - index(1050);
  ASSERT_GT(first, 10);
  std::vector<double> o0(2, -1), o1(2, -1);
  double* out[2] = {o0.data(), o1.data()};
  double top = 0;
  // Results are indexed by window, then by spectrum. The final 1 keeps windows apart; 0 adds them
  // all into the first array and leaves the second untouched.
  ASSERT_EQ(a.GetXIC(low, high, 2, out, &top, 1), 2);
  EXPECT_NEAR(o0[0], first, 0.01);  // a window from mass 0 starts at the first point
  EXPECT_NEAR(o1[1], 2 * second, 0.01);
  EXPECT_NEAR(top, 2 * first, 0.02);
  o1.assign(2, -1);
  ASSERT_EQ(a.GetXIC(low, high, 2, out, &top, 0), 2);
  EXPECT_NEAR(o0[0], first + second, 0.01);  // every window summed
  EXPECT_NEAR(o0[1], 2 * (first + second), 0.02);
  EXPECT_EQ(o1[0], -1);
  EXPECT_EQ(a.GetXIC(low, high, 0, out, &top, 1), 0);
}

TEST_F(VantorTest, ARejectedCalibrationFailsEachCallWithOneMessage) {
  std::vector<Spec> specs(5, Constant(1000, 1100, 16, MaldiContext(), 3));
  for (Spec& s : specs) s.cal = "no calibration";
  VXVantorAnalysis a;
  ASSERT_EQ(a.OpenAnalysis(Write("Bad", specs), 1), 1);
  const double low[1] = {1000}, high[1] = {1050};
  std::vector<double> o(5);
  double* out[1] = {o.data()};
  EXPECT_EQ(a.GetXIC(low, high, 1, out, nullptr, 1), 0);
  Owned c;
  unsigned long n = 0;
  int first = 1, last = 5;
  specs[0].cal = MaldiContext();
  EXPECT_FALSE(a.CombineSpectra(&c.x, &c.y, &n, c.engine, nullptr, first, last));
  EXPECT_EQ(c.x, nullptr);
  EXPECT_EQ(a.GetCombineSpectraSize(nullptr, nullptr), 0);
  // One message each from GetXIC, CombineSpectra and GetCombineSpectraSize, not one for each of
  // the five spectra.
  EXPECT_EQ(messages.size(), 3u);
}
