// Post-source-decay data: the segment manager, the stitched spectrum at open and on demand, the joint solve and its
// report, and the commands that refuse segment calibrations.
#include "app/document/tests/DocFixture.h"
#include "data/analysis/VXVantorAnalysis.h"
#include "data/calibration/CPSDCalEngine.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/Commands.h"

#include <memory>

namespace {

using doctesting::DocTest;

std::string PsdContext(double ratio) { return vantortest::PsdContext(std::to_string(ratio)); }

class DocPSD : public DocTest {};

TEST_F(DocPSD, OpeningShowsTheStitchedSpectrumAndTheManagerKeepsOneEngineARatio) {
  ASSERT_TRUE(Open(WritePsd({PsdContext(1.0), PsdContext(0.85), PsdContext(0.85), PsdContext(0.7)})));
  EXPECT_TRUE(doc->SpecTrace(0).IsStitched());
  EXPECT_EQ(doc->GetSpecTraceTitle(0).rfind("Stitched PSD[BP = ", 0), 0u) << doc->GetSpecTraceTitle(0);
  // Each kept segment's points lie inside its own mass window, so all 3 x 200 points are joined, in mass order.
  ASSERT_EQ(doc->GetSpecTraceSize(0), 600);
  for (int i = 1; i < 600; ++i) ASSERT_LT(doc->SpecTrace(0).GetXVal(i - 1), doc->SpecTrace(0).GetXVal(i)) << i;
  CPSDCalMgr manager;
  ASSERT_TRUE(doc->GetPSDCalMgr(manager));
  ASSERT_EQ(manager.GetSize(), 3);
  // The later spectrum of the repeated ratio is the one kept.
  EXPECT_NE(manager.GetCalBySegment(2), nullptr);
  EXPECT_EQ(manager.GetCalBySegment(1), nullptr);
}

TEST_F(DocPSD, StitchingWithAManagerRecalibratesAndMarksTheTitle) {
  ASSERT_TRUE(Open(WritePsd({PsdContext(1.0), PsdContext(0.7)})));
  CPSDCalMgr manager;
  ASSERT_TRUE(doc->GetPSDCalMgr(manager));
  ASSERT_TRUE(doc->LoadStitchedPSDSpectrum(2, &manager));
  EXPECT_EQ(doc->GetSpecTraceTitle(2).rfind("Stitched PSD=>MC[BP = ", 0), 0u) << doc->GetSpecTraceTitle(2);
  EXPECT_TRUE(doc->SpecTrace(2).IsStitched());
  EXPECT_FALSE(doc->LoadStitchedPSDSpectrum(8, nullptr));
}

TEST_F(DocPSD, ASolveWithAnUnreadableSegmentFails) {
  ASSERT_TRUE(Open(WritePsd({PsdContext(1.0), PsdContext(0.7)})));
  std::unique_ptr<VXAnalysisCalEngine> engine(doc->GetCurrentCalEngine());
  ASSERT_NE(engine, nullptr);
  doc->SetPendingCalEngine(engine.get());
  std::vector<VXPeakTableElement> peaks(2);
  peaks[0].apexX = peaks[0].centroidX = 500.0;
  peaks[1].apexX = peaks[1].centroidX = 700.0;
  const std::vector<double> refs = {501.0, 701.0};
  const long segments[] = {0, 99};
  const long current = doc->GetSpectrumIndex(1);
  EXPECT_FALSE(doc->ComputeCalibration(peaks, refs, 2, 0, 0, segments));
  EXPECT_EQ(doc->GetSpectrumIndex(1), current);
}

TEST_F(DocPSD, TheReportNeedsBothEnginesAndSkipsPointsWithoutASegment) {
  ASSERT_TRUE(Open(WritePsd({PsdContext(1.0), PsdContext(0.7)})));
  bar.ActivateTab(0);
  CPSDCalMgr manager;
  ASSERT_TRUE(doc->GetPSDCalMgr(manager));
  std::unique_ptr<VXAnalysisCalEngine> engine(doc->GetCurrentCalEngine());
  std::vector<VXPeakTableElement> peaks(2);
  peaks[0].apexX = peaks[0].centroidX = 500.0;
  peaks[1].apexX = peaks[1].centroidX = 700.0;
  const std::vector<double> refs = {500.0, 700.0};
  const long segments[] = {0, 42};
  EXPECT_EQ(doc->ReportPSDCalibration(manager, nullptr, engine.get(), peaks, refs, 0, 0, segments), 0.0);
  EXPECT_TRUE(bar.resultPane.empty());
  // The same engine as old and new: no error, and the point of segment 42 (none) is skipped.
  EXPECT_NEAR(doc->ReportPSDCalibration(manager, engine.get(), engine.get(), peaks, refs, 0, 0, segments), 0.0, 1e-6);
  EXPECT_EQ(bar.resultPane.size(), 3u);
}

TEST_F(DocPSD, SegmentCalibrationsRefuseTheTandemCalibrationAndApplyToAll) {
  ASSERT_TRUE(Open(WritePsd({PsdContext(1.0), PsdContext(0.7)})));
  const std::string title = doc->GetSpecTraceTitle(0);
  EXPECT_FALSE(doc->ApplyStoredCalibration(0));
  EXPECT_EQ(doc->GetSpecTraceTitle(0), title);
  korvane::ui::MenuModel menu({korvane::ui::MenuItemSpec(ID_APPLY_CALIBRATION_TO_ALL, "Apply Calibration &To All")});
  korvane::ui::CmdUI ui(ID_APPLY_CALIBRATION_TO_ALL, &menu, 0);
  doc->OnUpdateApplyCalibrationToAll(ui);
  EXPECT_EQ(menu.count(), 0);
}

}  // namespace
