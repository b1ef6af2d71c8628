// Savitzky-Golay smoothing, which runs through the signal-processing server registered in the test's own registry.
#include "app/document/tests/DocFixture.h"

#include <cstdlib>
#include <string>

namespace {

// Smooths synthetic signals with SmoothSpectrum and compares the destination trace with the
// source. SetUp registers two servers by running the registration tool in a shell, and a nonzero
// exit status stops the test before a document is opened. Load then replaces the points of trace
// 0, and Y reads back whichever trace received the result.
class DocSavitzkyGolay : public doctesting::DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    for (const char* server : {KORVANE_PARAMLIB, KORVANE_SPL_SERVER}) {
      const std::string command = std::string("'") + KORVANE_REGSVR + "' '" + server + "' >/dev/null 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0) << server;
    }
    ASSERT_TRUE(Open(WriteSpc("acq")));
  }
  void Load(const std::vector<double>& y) {
    std::vector<double> x(y.size());
    for (size_t i = 0; i < x.size(); ++i) x[i] = 100.0 + i;
    doc->SpecTrace(0).UpdateTraceData(x.data(), y.data(), static_cast<int>(y.size()), nullptr, nullptr, 1.0,
                                      "s[BP = %.1f, %.0f]", 9, 0, 0, nullptr);
  }
  std::vector<double> Y(int trace) {
    std::vector<double> y(doc->GetSpecTraceSize(trace));
    for (size_t i = 0; i < y.size(); ++i) y[i] = doc->SpecTrace(trace).GetYVal(static_cast<int>(i));
    return y;
  }
};

TEST_F(DocSavitzkyGolay, AQuadraticIsKeptAndNoiseIsSmoothedInsideTheEnds) {
  std::vector<double> quadratic(40);
  for (size_t i = 0; i < quadratic.size(); ++i) quadratic[i] = 5.0 + 0.5 * i * i;
  Load(quadratic);
  ASSERT_TRUE(doc->SmoothSpectrum(0, 1, 1, 7));
  const std::vector<double> kept = Y(1);
  ASSERT_EQ(kept.size(), quadratic.size());
  // The tolerance is relative, and since the smallest value is 5.0 at index 0 it stays above zero.
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_NEAR(kept[i], quadratic[i], 1e-6 * quadratic[i]) << i;
  EXPECT_NE(doc->GetSpecTraceTitle(1).find("=>SM7["), std::string::npos);

  std::vector<double> noisy(40);
  for (size_t i = 0; i < noisy.size(); ++i) noisy[i] = 100.0 + (i % 2 ? 10.0 : -10.0);
  Load(noisy);
  ASSERT_TRUE(doc->SmoothSpectrum(0, 2, 1, 7));
  const std::vector<double> smoothed = Y(2);
  // A width of 7 needs three neighbours on each side, so indices 0 to 2 and 37 to 39 must come
  // through exactly as they were.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(smoothed[i], noisy[i]);
    EXPECT_EQ(smoothed[39 - i], noisy[39 - i]);
  }
  // The source swings between 90 and 110, so each inner point must end up closer to 100 than the
  // 10 it started from.
  for (size_t i = 3; i < 37; ++i) EXPECT_LT(std::abs(smoothed[i] - 100.0), 10.0) << i;
}

TEST_F(DocSavitzkyGolay, AWidthLongerThanTheDataFails) {
  Load({1, 2, 3, 4, 5});
  EXPECT_FALSE(doc->SmoothSpectrum(0, 1, 1, 7));
}

}  // namespace
