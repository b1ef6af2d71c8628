// What a document keeps for later: an applied calibration for the file's other spectra, the session's chromatogram
// history at the close; and the figures of a charge series.
#include "app/document/DocOutputKernels.h"
#include "app/document/tests/DocFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class DocApplyPending : public doctesting::DocTest {};

// A MALDI compound file keeps an applied calibration pending while it holds another spectrum to take it (Apply To
// All); the file's only spectrum leaves nothing pending.
TEST_F(DocApplyPending, AMaldiCalibrationStaysPendingWhileAnotherSpectrumCanTakeIt) {
  const struct {
    int spectra;
    bool pending;
  } cases[] = {{1, false}, {2, true}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Open(WriteMaldiCompound("maldi" + std::to_string(c.spectra), c.spectra))) << c.spectra;
    std::unique_ptr<VXAnalysisCalEngine> engine(doc->GetCurrentCalEngine());
    ASSERT_NE(engine, nullptr) << c.spectra;
    doc->SetPendingCalEngine(engine.get());
    ASSERT_TRUE(doc->ApplyCalibration()) << c.spectra;
    EXPECT_EQ(doc->GetPendingCalEngine() != nullptr, c.pending) << c.spectra;
  }
}

// Both spreads are sample deviations (n - 1), each about its own mean.
TEST(ChargeSeriesFigures, EachSpreadIsTheSampleDeviationAboutItsMean) {
  // Neutral masses 1000, 1002 and 1004 with adduct 1; the last twice as intense.
  const std::vector<dockernels::SelectedPeak> series = {{1001.0, 1.0, 1}, {1003.0, 1.0, 1}, {503.0, 2.0, 2}};
  double mean = 0, sd = 0, weighted = 0, spread = 0;
  ASSERT_TRUE(dockernels::ComputeChargeSeriesMass(series, 1.0, mean, sd, weighted, spread));
  EXPECT_NEAR(mean, 1002.0, 1e-9);
  EXPECT_NEAR(sd, 2.0, 1e-9);  // sqrt(8 / 2)
  EXPECT_NEAR(weighted, 1002.5, 1e-9);
  EXPECT_NEAR(spread, 2.091650066335189, 1e-9);  // sqrt((6.25 + 0.25 + 2.25) / 2)
}

class DocChroHistory : public doctesting::DocTest {
 protected:
  void Add(const std::string& title) {
    doc->ChroTrace(0).SetTraceTitle(title);
    EXPECT_TRUE(doc->AddChroTraceToHistory(0)) << title;
  }
  std::vector<std::string> Titles() {
    std::vector<std::string> titles = *doc->GetChroHistoryTitles();
    std::sort(titles.begin(), titles.end());
    return titles;
  }
  void Close() {
    ASSERT_TRUE(doc->SaveModified());
    doc->OnCloseDocument();
    doc.reset();
  }
};

// A chromatogram step taken after history was switched on is saved beside the stored ones: the close reads the
// stored history first and must put the session's steps back after it.
TEST_F(DocChroHistory, SavingKeepsChromatogramStepsTakenAfterHistoryWasSwitchedOn) {
  const std::string path = WriteSpc("acq");
  host.historyOptions.Set(1, 1, 0);
  ASSERT_TRUE(Open(path));
  Add("stored");
  Close();

  host.historyOptions.Set(0, 1, 0);  // off at the open: nothing loaded
  ASSERT_TRUE(Open(path));
  EXPECT_TRUE(Titles().empty());
  host.historyOptions.Set(1, 1, 0);
  Add("later");
  Close();

  ASSERT_TRUE(Open(path));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"later", "stored"}));
}

}  // namespace
