#include "data/analysis/VXAnalysisData.h"
#include "data/analysis/tests/FlatFixture.h"
#include "data/records/VXRDataMessages.h"

#include "platform/core/tests/TempDir.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using namespace flatfixture;

class TestAnalysis : public VXAnalysisData {
 public:
  using VXAnalysisBase::MakeFileName;
};

// The golden acquisition opened with the saturation correction off, so intensities read as stored.
class AnalysisServices : public ::testing::Test {
 protected:
  void SetUp() override {
    VXRDataMessages::SetMessageHandler([](int, const std::string&) {});
    WriteBytes(dir / "run.spc", AcquisitionSpc().Str());
    WriteBytes(dir / "run.cgm", AcquisitionCgm().Str());
    WriteBytes(dir / "run.sec", AcquisitionSec().Str());
    a.SetTDCSaturationCorrectionOn(FALSE);
    ASSERT_EQ(a.OpenAnalysis((dir / "run.spc").c_str(), 0), 1);
  }
  void TearDown() override { VXRDataMessages::SetMessageHandler(nullptr); }

  TempDir dir;
  TestAnalysis a;
};

TEST_F(AnalysisServices, ExtractedIonChromatogramBothWays) {
  // Flight times: 100 * sqrt(mass); the range starts at the point nearest to its low bound.
  std::vector<double> total(3), second(3);
  double* outs[] = {total.data(), second.data()};
  const double low[] = {150.0, 150.0}, high[] = {250.0, 350.0};
  double max[2] = {0, 0};
  a.SetCurSpectrum(1);
  ASSERT_EQ(a.GetXIC(low, high, 1, outs, max, FALSE), 3);
  EXPECT_EQ(total, (std::vector<double>{10, 12, 21}));
  EXPECT_EQ(max[0], 21.0);
  EXPECT_EQ(a.GetSpectrumIndex(), 1);  // restored

  std::vector<double> r0(3), r1(3);
  double* separate[] = {r0.data(), r1.data()};
  ASSERT_EQ(a.GetXIC(low, high, 2, separate, max, TRUE), 3);
  EXPECT_EQ(r0, (std::vector<double>{10, 12, 21}));
  EXPECT_EQ(r1, (std::vector<double>{30, 36, 49}));
  EXPECT_EQ(max[1], 49.0);

  // Overlapping ranges count shared points twice in one chromatogram.
  ASSERT_EQ(a.GetXIC(low, high, 2, outs, max, FALSE), 3);
  EXPECT_EQ(total, (std::vector<double>{40, 48, 70}));
}

TEST_F(AnalysisServices, CombiningOnTheFlightTimeAxis) {
  a.SetCurSpectrum(0);
  VXAnalysisCalEngine* engine = nullptr;
  double low = 0, high = 0;
  EXPECT_EQ(a.GetCombineSpectraSize(&low, &high), 2123);  // nothing read yet: the stored range starts at 0
  std::vector<double> rx(4), ry(4);
  unsigned long rn = 0;
  ASSERT_TRUE(a.GetSpectrumData(rx.data(), ry.data(), &rn, engine));
  delete engine;
  engine = nullptr;
  double *x1 = nullptr, *y1 = nullptr, *x2 = nullptr, *y2 = nullptr, *x3 = nullptr, *y3 = nullptr;
  unsigned long n1 = 0, n2 = 0, n3 = 0;
  const RangeInt once[] = {{0, 0}};
  const RangeInt twice[] = {{0, 0}, {0, 0}};
  ASSERT_TRUE(a.CombineSpectra(&x1, &y1, &n1, engine, once, 1, nullptr, 0, FALSE, 0, 0.05));
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(a.CombineSpectra(&x2, &y2, &n2, engine, twice, 2, nullptr, 0, FALSE, 0, 0.05));
  ASSERT_TRUE(a.CombineSpectra(&x3, &y3, &n3, engine, twice, 2, nullptr, 0, TRUE, 0, 0.05));
  std::unique_ptr<double[]> own[] = {std::unique_ptr<double[]>(x1), std::unique_ptr<double[]>(y1),
                                     std::unique_ptr<double[]>(x2), std::unique_ptr<double[]>(y2),
                                     std::unique_ptr<double[]>(x3), std::unique_ptr<double[]>(y3)};
  ASSERT_EQ(n1, 1123u);  // bins from t(100) = 1000 to ceil(t(450)) = 2122
  ASSERT_EQ(n2, n1);
  double sum = 0.0;
  for (unsigned long b = 0; b < n1; ++b) {
    EXPECT_EQ(y2[b], y1[b]);
    EXPECT_EQ(y3[b], 2 * y1[b]);
    sum += y1[b];
  }
  EXPECT_EQ(sum, 35.0);                // 0 + 10 + 20 + 5
  EXPECT_EQ(y1[414], 10.0);            // mass 200 at 1414.2 ns
  EXPECT_NEAR(x1[1000], 400.0, 1e-9);  // bin b holds the mass of flight time 1000 + b

  // A larger background gives 0 in its bins.
  double *xs = nullptr, *ys = nullptr;
  unsigned long ns = 0;
  const RangeInt bg[] = {{1, 1}};
  ASSERT_TRUE(a.CombineSpectra(&xs, &ys, &ns, engine, once, 1, bg, 1, FALSE, 0, 0.05));
  std::unique_ptr<double[]> ownX(xs), ownY(ys);
  EXPECT_EQ(ys[414], 0.0);
  EXPECT_EQ(ys[732], 0.0);  // mass 300: 20 - 24

  // Spectrum 1 (12 at mass 200, 24 at 300) over a background of spectrum 0 (10, 20) taken twice: averaged, the
  // background is 10 and 20 and leaves 2 and 4; summed, both sides double and leave 4 and 8.
  const RangeInt signal[] = {{1, 1}, {1, 1}};
  const RangeInt background[] = {{0, 0}, {0, 0}};
  for (const auto& [sumOnly, at200, at300] : {std::tuple{FALSE, 2.0, 4.0}, std::tuple{TRUE, 4.0, 8.0}}) {
    double *bx = nullptr, *by = nullptr;
    unsigned long bn = 0;
    ASSERT_TRUE(a.CombineSpectra(&bx, &by, &bn, engine, signal, 2, background, 2, sumOnly, 0, 0.05));
    std::unique_ptr<double[]> ownBx(bx), ownBy(by);
    EXPECT_EQ(by[414], at200) << "sumOnly " << sumOnly;
    EXPECT_EQ(by[732], at300) << "sumOnly " << sumOnly;
  }
  delete engine;
}

TEST_F(AnalysisServices, CombiningOnTheMassAxisWithAnEventFilter) {
  VXAnalysisCalEngine* engine = nullptr;
  double *x = nullptr, *y = nullptr;
  unsigned long n = 0;
  const RangeInt all[] = {{0, 2}};
  // The filter differs from scan 2's event word only in bits 16-23; scan 1 is rejected.
  ASSERT_TRUE(a.CombineMassSpectra(&x, &y, &n, engine, all, 1, nullptr, 0, TRUE, 0x01000001, 0.05));
  std::unique_ptr<double[]> ownX(x), ownY(y);
  EXPECT_EQ(engine, nullptr);
  const std::vector<double> xs(x, x + n), ys(y, y + n);
  EXPECT_EQ(xs, (std::vector<double>{100, 150, 200, 250, 300, 350, 400, 450}));
  EXPECT_EQ(ys, (std::vector<double>{0, 7, 10, 14, 20, 28, 5, 7}));
  EXPECT_TRUE(VXAnalysisBase::EventPasses(0x01FF0001, 0x01000001));
  EXPECT_FALSE(VXAnalysisBase::EventPasses(0x01000003, 0x01000001));
}

// A spectrum without points passes the filter like any other: it counts in the average and in the background's
// average, though nothing of it is read.
TEST(AnalysisServicesEmptySpectrum, CountsInTheMassAxisAverages) {
  VXRDataMessages::SetMessageHandler([](int, const std::string&) {});
  struct Quiet {
    ~Quiet() { VXRDataMessages::SetMessageHandler(nullptr); }
  } quiet;
  TempDir dir;
  WriteBytes(dir / "run.spc", AcquisitionSpc(1).Str());
  WriteBytes(dir / "run.cgm", AcquisitionCgm().Str());
  WriteBytes(dir / "run.sec", AcquisitionSec().Str());
  TestAnalysis a;
  a.SetTDCSaturationCorrectionOn(FALSE);
  ASSERT_EQ(a.OpenAnalysis((dir / "run.spc").c_str(), 0), 1);
  a.SetCurSpectrum(1);
  ASSERT_EQ(a.GetSpectrumSize(), 0u);
  // Spectrum 0 reads 0, 10, 20, 5 at 100 to 400 (its first point is stored as 5); spectrum 1 is the empty one. A
  // background as large as the spectrum leaves the single-precision 1e-11 in place of 0.
  struct Case {
    const char* what;
    RangeInt add;
    std::vector<RangeInt> subtract;
    int sumOnly;
    std::vector<double> y;
  } const cases[] = {
      {"average of both", {0, 1}, {}, FALSE, {0, 5, 10, 2.5}},
      {"sum of both", {0, 1}, {}, TRUE, {0, 10, 20, 5}},
      {"less the average background of both", {0, 0}, {{0, 1}}, FALSE, {double(1e-11f), 5, 10, 2.5}},
  };
  for (const Case& c : cases) {
    VXAnalysisCalEngine* engine = nullptr;
    double *x = nullptr, *y = nullptr;
    unsigned long n = 0;
    ASSERT_TRUE(a.CombineMassSpectra(&x, &y, &n, engine, &c.add, 1, c.subtract.data(),
                                     static_cast<int>(c.subtract.size()), c.sumOnly, 0, 0.05))
        << c.what;
    std::unique_ptr<double[]> ownX(x), ownY(y);
    EXPECT_EQ(std::vector<double>(x, x + n), (std::vector<double>{100, 200, 300, 400})) << c.what;
    EXPECT_EQ(std::vector<double>(y, y + n), c.y) << c.what;
  }
}

TEST_F(AnalysisServices, BitmapRowsStartAtTheFirstSpectrum) {
  double maxY = -1.0;
  std::unique_ptr<unsigned char[]> image(a.GetCombineSpectraBitmap(1, 3, 0.0, 500.0, 5, 10, 0, 1000, maxY));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(maxY, 28.0);
  const std::vector<int> rows(image.get(), image.get() + 15);
  EXPECT_EQ(rows, (std::vector<int>{3, 7, 1, 0, 0, /**/ 0, 8, 2, 2, 0, /**/ 2, 5, 10, 2, 0}));

  double requested = 0.0;
  std::unique_ptr<unsigned char[]> one(a.GetCombineSpectraBitmap(2, 1, 0.0, 500.0, 5, 10, 0, 1000, requested));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(requested, 24.0);  // the largest of the requested spectra
  EXPECT_EQ(a.GetCombineSpectraBitmap(1, 3, 0.0, 500.0, 0, 10, 0, 1000, maxY), nullptr);
  EXPECT_EQ(a.GetCombineSpectraBitmap(4, 3, 0.0, 500.0, 5, 10, 0, 1000, maxY), nullptr);
}

TEST_F(AnalysisServices, SaturationCorrectionFollowsTheSwitchAndTheSpectrumBit) {
  a.SetTDCSaturationCorrectionOn(TRUE);
  a.SetCurSpectrum(0);
  EXPECT_TRUE(a.GetTDCSaturationCorrectionOn());
  std::vector<double> x(4), y(4);
  unsigned long n = 0;
  VXAnalysisCalEngine* engine = nullptr;
  ASSERT_TRUE(a.GetSpectrumData(x.data(), y.data(), &n, engine));
  delete engine;
  // Without a configuration N = 1 / (t(4000) * 1e-9) shots; the points lie apart by more than the dead time.
  const double shots = 1.0 / (100.0 * std::sqrt(4000.0) * 1e-9);
  EXPECT_DOUBLE_EQ(y[1], 10.0 / (1.0 - 5.0 / shots));
  a.SetNoTDCSaturation(TRUE);
  EXPECT_FALSE(a.GetTDCSaturationCorrectionOn());
}

TEST_F(AnalysisServices, FileNamesLookAtTheFileNameOnly) {
  std::string out;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/data/run.spc", "/data/run.dat"},
      {"/data.spc/run.SPC", "/data.spc/run.dat"},
      {"C:\\a.ms\\b.c\\x.MS1", "C:\\a.ms\\b.c\\x.dat"},
  };
  for (const auto& [path, expected] : cases) {
    ASSERT_TRUE(a.MakeFileName(path, out, "dat")) << path;
    EXPECT_EQ(out, expected);
  }
  EXPECT_FALSE(a.MakeFileName("/data.spc/run.txt", out, "dat"));
  EXPECT_FALSE(a.MakeFileName("", out, "dat"));
  EXPECT_FALSE(a.MakeFileName("/x/a.spc", out, ""));
}

}  // namespace
