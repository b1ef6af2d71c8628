// Opening LC runs: it writes nothing, costs time in proportion to the spectrum count, and counts, times and offsets
// stay right far past what the sample run reaches. The long run holds 100,000 spectra (about 1.3 GB, written here); under the
// sanitizers, which make writing it several minutes' work, the pair is ten times shorter.
#include "app/session/SampleData.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "platform/core/ProcessHeap.h"
#include "platform/core/testing/Growth.h"
#include "platform/ui/testing/TempRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kShort = 100, kLong = 10000;
#else
constexpr int kShort = 1000, kLong = 100000;
#endif
constexpr double kBytesPerSpectrum = 13200.0;

// Opens the run as the document does and reads its chromatogram and first spectrum; with `check`, also checks the
// counts, the last spectrum's time and its points, at the far end of the data stream.
void OpenAndRead(const std::string& path, int spectra, bool check) {
  const std::vector<float>& axis = korvane::session::Samples().run[0].x;
  VXAnalysisWrapper run;
  EXPECT_TRUE(run.OpenAnalysis(path.c_str(), 0)) << path;
  const unsigned long n = run.GetChroChSize(WRAPPER_MS_DATA, 0);
  std::vector<double> time(n), scan(n), tic(n);
  std::vector<unsigned long> events(n);
  EXPECT_EQ(run.GetChroChData(WRAPPER_MS_DATA, 0, time.data(), scan.data(), tic.data(), events.data()), n);
  std::vector<double> x(axis.size()), y(axis.size());
  unsigned long count = static_cast<unsigned long>(axis.size());
  VXAnalysisCalEngine* engine = nullptr;
  EXPECT_TRUE(run.GetSpectrumData(WRAPPER_MS_DATA, x.data(), y.data(), &count, engine, nullptr));
  delete engine;
  if (!check) return;
  EXPECT_EQ(run.GetNumSpectra(WRAPPER_MS_DATA), static_cast<unsigned long>(spectra));
  EXPECT_EQ(n, static_cast<unsigned long>(spectra));
  if (n > 0) {
    EXPECT_DOUBLE_EQ(time[n - 1], (500.0 + 1500.0 * (spectra - 1)) / 60000.0);
  }
  EXPECT_GE(run.SetCurSpectrum(WRAPPER_MS_DATA, spectra - 1), 0);
  count = static_cast<unsigned long>(axis.size());
  EXPECT_TRUE(run.GetSpectrumData(WRAPPER_MS_DATA, x.data(), y.data(), &count, engine, nullptr));
  delete engine;
  EXPECT_EQ(count, axis.size());
  EXPECT_NEAR(x.front(), axis.front(), 1e-3);
  EXPECT_NEAR(x.back(), axis.back(), 1e-3);
  EXPECT_GT(*std::max_element(y.begin(), y.end()), 0.0);
}

TEST(LargeRun, OpensInTimeLinearInItsLength) {
  // The program's heap policy, so that the opens measure the work rather than the first touch of fresh mappings.
  korvane::ConfigureProcessHeap();
  korvane::ui::testing::TempRegistry home;
  const std::string folder = home.path() + "/runs";
  std::filesystem::create_directories(folder);
  std::error_code ec;
  const auto space = std::filesystem::space(folder, ec);
  const double need = 1.25 * kBytesPerSpectrum * (kShort + kLong);
  if (ec || static_cast<double>(space.available) < need)
    GTEST_SKIP() << "skipped: a run of " << kLong << " spectra needs " << static_cast<long long>(need / 1e6)
                 << " MB free in " << folder;

  std::string error;
  korvane::session::SampleFiles shortRun, longRun;
  ASSERT_TRUE(korvane::session::WriteSamples(folder + "/short", &shortRun, &error, kShort)) << error;
  ASSERT_TRUE(korvane::session::WriteSamples(folder + "/long", &longRun, &error, kLong)) << error;
  EXPECT_GT(static_cast<double>(std::filesystem::file_size(longRun.run)), 0.9 * kBytesPerSpectrum * kLong);
  OpenAndRead(shortRun.run, kShort, true);
  OpenAndRead(longRun.run, kLong, true);
  if (HasFailure()) return;

  // The bytes an open reads: a part of each spectrum's record at most, never the records again for each spectrum.
  const auto bytesRead = [](const std::string& path, int spectra) {
    const long long before = korvane::testing::BytesReadSoFar();
    OpenAndRead(path, spectra, false);
    return korvane::testing::BytesReadSoFar() - before;
  };
  const long long shortBytes = bytesRead(shortRun.run, kShort), longBytes = bytesRead(longRun.run, kLong);
  std::printf("opening read %lld bytes of %d spectra, %lld of %d\n", shortBytes, kShort, longBytes, kLong);
  if (shortBytes >= 0) {
    EXPECT_LT(longBytes, 250 * std::max(shortBytes, 1LL)) << shortBytes << " bytes for " << kShort << " spectra";
    EXPECT_LT(static_cast<double>(longBytes), 0.5 * kBytesPerSpectrum * kLong);
  }
  // A hundred times the spectra: a hundred times the processor time at most; a loop over the spectra inside a loop
  // over them would take ten thousand times as long, so the two cannot meet whatever else the machine does.
  const double ratio = korvane::testing::GrowthRatio([&] { OpenAndRead(shortRun.run, kShort, false); },
                                                     [&] { OpenAndRead(longRun.run, kLong, false); });
  std::printf("opening %d spectra took %.1f times as long as %d\n", kLong, ratio, kShort);
  EXPECT_LT(ratio, 1000.0);
  std::filesystem::remove_all(folder, ec);
}

// Opening a run for work writes nothing to it: the file is the same on disk until it is closed.
TEST(LargeRun, OpeningWritesNothingToTheFile) {
  korvane::ui::testing::TempRegistry home;
  std::string error;
  korvane::session::SampleFiles files;
  ASSERT_TRUE(korvane::session::WriteSamples(home.path() + "/samples", &files, &error)) << error;
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  std::filesystem::last_write_time(files.run, old);
  const auto size = std::filesystem::file_size(files.run);
  VXAnalysisWrapper run;
  ASSERT_TRUE(run.OpenAnalysis(files.run.c_str(), 0));
  EXPECT_EQ(run.GetNumSpectra(WRAPPER_MS_DATA), static_cast<unsigned long>(korvane::session::kSampleRunSpectra));
  EXPECT_EQ(std::filesystem::last_write_time(files.run), old);
  EXPECT_EQ(std::filesystem::file_size(files.run), size);
}

}  // namespace
