/*
 * Checks that library calls running at the same time do not disturb each other. The two lambdas
 * each fill an Outputs from the same read-only data; they run once in sequence for reference, then
 * on two threads for three rounds, and the results are compared exactly.
 */
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "deconvolution/tests/KPXLibrary.h"

// Peak records compare bit for bit.
static bool operator==(const DeconvolvedPeak& a, const DeconvolvedPeak& b) {
  // Compares bytes, so equal NaNs match and 0.0 differs from -0.0, unlike a comparison of the
  // fields.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

namespace {

// One list per thread: the callback has no context argument, and this relies on it being called on
// the thread that called deconvolve.
thread_local std::vector<DeconvolvedPeak> t_peaks;
// The array holds one closing record beyond count, which is kept and compared too.
void keepPeaks(int count, const DeconvolvedPeak* peaks) { t_peaks.assign(peaks, peaks + count + 1); }
int neverCancel() { return 0; }

struct Outputs {
  std::vector<float> deconvolved, fit, cleaned, baseline;
  std::vector<DeconvolvedPeak> peaks;
  float measured = 0, estimated = 0;
};

using Concurrency = KPXLibrary;

// A deconvolution on one thread while the filter and the baseline run on another, as the program does with its
// worker and its user-interface thread: each result must equal the one of a call made alone.
TEST_F(Concurrency, CallsFromTwoThreadsGiveTheSameResultsAsSerialCalls) {
  const std::size_t n = 4096;
  auto data = gaussianNoise(n, 5.0, 41);
  for (std::size_t c = 200; c < n; c += 350) addGaussian(data, static_cast<double>(c), 4.0, 600.0);
  for (std::size_t i = 0; i < n; ++i) data[i] += 100.0f + 0.02f * static_cast<float>(i);
  std::vector<float> model(n);
  const PeakShapeModel shape{4.7f, 2, 4.7f, 2, 2048, 1};
  ASSERT_EQ(peakShape(&shape, model.data(), static_cast<int32_t>(n)), 0);

  auto runDeconvolution = [&](Outputs& o) {
    o.deconvolved.assign(n, 0);
    o.fit.assign(n, 0);
    t_peaks.clear();
    EXPECT_EQ(
        deconvolve(data.data(), model.data(), static_cast<int32_t>(n), o.deconvolved.data(), o.fit.data(), nullptr,
                   1.0f, 0, 4.7f, 2, 4.7f, 2, 2048, 1, nullptr, nullptr, neverCancel, nullptr, keepPeaks),
        0);
    // Copied out here because the thread's own list is gone once the thread ends.
    o.peaks = t_peaks;
    EXPECT_EQ(measureNoise(&o.measured, data.data(), static_cast<int32_t>(n)), 0);
  };
  auto runFilters = [&](Outputs& o) {
    // clean works in place, so it gets a copy and the shared data stays unchanged.
    o.cleaned = data;
    EXPECT_EQ(clean(o.cleaned.data(), static_cast<int32_t>(n), 2, 0.5f), 0);
    o.baseline.assign(n, 0);
    EXPECT_EQ(base(data.data(), static_cast<int32_t>(n), 32, 0.5f, o.baseline.data(), 0, neverCancel, 30, 0.1f), 0);
    EXPECT_EQ(estimateNoise(data.data(), static_cast<int32_t>(n), &o.estimated), 0);
  };

  Outputs serial;
  runDeconvolution(serial);
  runFilters(serial);
  // The closing record alone makes the list non-empty, so this shows that the callback ran, not
  // that peaks were found.
  ASSERT_FALSE(serial.peaks.empty());

  for (int round = 0; round < 3; ++round) {
    Outputs worker, ui;
    std::thread a([&] { runDeconvolution(worker); });
    std::thread b([&] {
      runFilters(ui);
      // The second pass overwrites the first, so the comparisons see its results.
      runFilters(ui);
    });
    // Both threads must have finished before their outputs are read.
    a.join();
    b.join();
    EXPECT_EQ(worker.deconvolved, serial.deconvolved);
    EXPECT_EQ(worker.fit, serial.fit);
    EXPECT_EQ(worker.peaks, serial.peaks);
    EXPECT_EQ(worker.measured, serial.measured);
    EXPECT_EQ(ui.cleaned, serial.cleaned);
    EXPECT_EQ(ui.baseline, serial.baseline);
    EXPECT_EQ(ui.estimated, serial.estimated);
  }
}

}  // namespace
