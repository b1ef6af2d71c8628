// The document's direct peak edits: the signal-to-noise detection, the region centroid and deleting a peak.
#include "app/document/tests/DocFixture.h"
#include "peakutil/VXPeakTable.h"
#include "platform/core/Crt.h"

#include <cfloat>
#include <numeric>

namespace {

using doctesting::DocTest;
using korvane::ui::testing::ScriptedBoxes;

// Drives the document's peak edits through fakes: thresholds come from scripted dialog answers,
// while macro lines, view hints, label updates and result pane lines are recorded and compared.
// SetUp opens a spectrum file, overwrites spectrum trace 0 with two triangles whose apexes lie at
// x 106 and 116, and then clears the recordings, so a test sees what its own calls caused. The
// tests read the traces' peak tables directly to find out which peaks were added, replaced or
// removed.
class DocPeakEdit : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    ASSERT_TRUE(Open(WriteSpc("acq")));
    // Two triangles, heights 4 and 16, on a zero baseline.
    y_ = {0, 0, 0, 1, 2, 3, 4, 3, 2, 1, 0, 0, 0, 4, 8, 12, 16, 12, 8, 4, 0, 0, 0};
    x_.resize(y_.size());
    std::iota(x_.begin(), x_.end(), 100.0);
    ASSERT_TRUE(doc->SetSpecTraceData(x_.data(), y_.data(), static_cast<long>(x_.size())));
    host.macroLines.clear();
    specView.hints.clear();
    bar.calls.clear();
  }
  VXPeakTable& Table(int trace, bool spectrum = true) {
    // The casts give both arms the one type CTrace&, so the conditional yields a reference to the
    // document's own trace and not a copy.
    CTrace& t = spectrum ? static_cast<CTrace&>(doc->SpecTrace(trace)) : static_cast<CTrace&>(doc->ChroTrace(trace));
    return *t.GetPeakTable(-1);
  }
  std::vector<double> x_, y_;
};

TEST_F(DocPeakEdit, SignalToNoiseReplacesTheTargetsPeaksOfACopyAndNamesTheThreshold) {
  doc->SpecTrace(0).SetTraceTitle("Spec");
  const int sourcePeaks = Table(0).GetNumPeaks();
  const size_t history = doc->GetSpecHistoryTitles()->size();
  dialogs.thresholdAnswers = {3.0};
  ASSERT_TRUE(doc->DetectPeaksBySignalToNoise(0, 1));
  EXPECT_EQ(dialogs.thresholdPresets, std::vector<double>{3.0});
  // rfind with start position 0 can match at the very beginning only, so this is a prefix check;
  // the base peak text after "BP = " is left open.
  EXPECT_EQ(doc->GetSpecTraceTitle(1).rfind("Spec=>DPD(3.0)[BP = ", 0), 0u) << doc->GetSpecTraceTitle(1);
  EXPECT_EQ(doc->GetSpecTraceTitle(0), "Spec");
  EXPECT_EQ(Table(0).GetNumPeaks(), sourcePeaks);
  EXPECT_EQ(doc->GetSpecTraceSize(1), static_cast<int>(y_.size()));
  EXPECT_EQ(specView.copiedRanges, (std::vector<std::pair<int, int>>{{0, 1}}));
  // The hint carries the target trace in its low part: HINT_SPECTRUM + 1 for trace 1, plain
  // HINT_SPECTRUM for trace 0.
  EXPECT_EQ(specView.hints, std::vector<uint32_t>{HINT_SPECTRUM + 1});
  EXPECT_TRUE(host.macroLines.empty());
  EXPECT_EQ(doc->GetSpecHistoryTitles()->size(), history);
  // The big triangle passes a threshold the small one does not; apexes on the raw data.
  VXPeakTable& found = Table(1);
  ASSERT_GE(found.GetNumPeaks(), 1);
  const VXPeakTableElement* last = found.GetPeak(-1);
  EXPECT_EQ(last->apexX, 116.0);
  EXPECT_EQ(last->apexY, 16.0);
  EXPECT_NEAR(last->centroidX, 116.0, 1e-9);
  // The big triangle's points add up to 4 + 8 + 12 + 16 + 12 + 8 + 4 = 64, which the bin size then
  // scales.
  EXPECT_DOUBLE_EQ(last->area, doc->GetBinSize() * 64.0);

  // The threshold is not remembered: the dialog starts at 3.0 again.
  dialogs.thresholdAnswers = {-1e306};
  // Source and target are the same trace here, and the hugely negative threshold lets both
  // triangles through. Exactly 2 peaks also shows that the table is replaced: peaks appended to
  // those of the first run would give more.
  ASSERT_TRUE(doc->DetectPeaksBySignalToNoise(1, 1));
  EXPECT_EQ(dialogs.thresholdPresets, (std::vector<double>{3.0, 3.0}));
  EXPECT_EQ(Table(1).GetNumPeaks(), 2);
}

TEST_F(DocPeakEdit, SignalToNoiseRefusalsChangeNothing) {
  const std::string title = doc->GetSpecTraceTitle(0);
  // Each pair has at least one trace number outside the valid range, in the source, the target or
  // both. The refusal comes before the dialog, as the empty list of presets shows.
  for (const auto& [source, target] : {std::pair{-1, 0}, std::pair{0, 8}, std::pair{8, 8}}) {
    EXPECT_FALSE(doc->DetectPeaksBySignalToNoise(source, target));
  }
  EXPECT_TRUE(dialogs.thresholdPresets.empty());
  EXPECT_FALSE(doc->DetectPeaksBySignalToNoise(0, 0));  // cancelled
  EXPECT_EQ(dialogs.thresholdPresets.size(), 1u);
  EXPECT_EQ(doc->GetSpecTraceTitle(0), title);
  EXPECT_TRUE(specView.hints.empty());
}

TEST_F(DocPeakEdit, AFlatSpectrumGetsAnEmptyTableTheSuffixAndTheUpdate) {
  const std::vector<double> flat(20, 5.0);
  // Only the first 20 of the 23 x values are used. Setting the data can leave hints of its own, so
  // they are cleared before the detection.
  ASSERT_TRUE(doc->SetSpecTraceData(x_.data(), flat.data(), static_cast<long>(flat.size())));
  specView.hints.clear();
  dialogs.thresholdAnswers = {3.0};
  ASSERT_TRUE(doc->DetectPeaksBySignalToNoise(0, 0));
  EXPECT_EQ(Table(0).GetNumPeaks(), 0);
  EXPECT_NE(doc->GetSpecTraceTitle(0).find("=>DPD(3.0)"), std::string::npos);
  EXPECT_EQ(specView.hints, std::vector<uint32_t>{HINT_SPECTRUM});
}

TEST_F(DocPeakEdit, RegionCentroidsOfSpectraAreReportedAndRecordedChromatogramsOnlyReturned) {
  Table(0).DeleteAllPeaks();
  // The first argument picks the kind, 1 for a spectrum and 0 for a chromatogram. The region 113
  // to 119 holds the big triangle's seven nonzero points, which are symmetric about 116.
  const double c = doc->CalculateCentroid(1, 0, 113.0, 119.0, true);
  EXPECT_NEAR(c, 116.0, 1e-9);
  EXPECT_EQ(Table(0).GetNumPeaks(), 1);
  EXPECT_EQ(specView.peakLabelUpdates, std::vector<int>{0});
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Mass centroid calculation",
                                                       "\tActiveDocument.SpecView.CalculateCentroid 113.000000, "
                                                       "119.000000"}));
  std::string shortTitle;
  doc->SpecTrace(0).GetShortTitle(shortTitle);
  EXPECT_EQ(bar.resultPane,
            std::vector<std::string>{StringPrintf("Centroid of the region 113.00000 -> 119.00000 is %.5f on %s <<%s>>",
                                                  c, shortTitle.c_str(), doc->GetTitle().c_str())});

  // An existing peak: nothing added, the line first, then the message.
  {
    ScriptedBoxes boxes;
    boxes.expect("Peak already exists in the specified region");
    EXPECT_NEAR(doc->CalculateCentroid(1, 0, 113.0, 119.0, true), c, 1e-12);
    EXPECT_EQ(bar.resultPane.size(), 2u);
  }
  EXPECT_EQ(Table(0).GetNumPeaks(), 1);
  // Without the check (automation) the peak is added again.
  doc->CalculateCentroid(1, 0, 113.0, 119.0, false);
  EXPECT_EQ(Table(0).GetNumPeaks(), 2);

  // A chromatogram's centroid goes to the caller only.
  host.macroLines.clear();
  bar.resultPane.clear();
  ASSERT_EQ(doc->GetChroTraceSize(0), 3);
  // The region spans the first to the last of the trace's three points. -DBL_MAX is the value that
  // reports failure, so anything else means a centroid was found.
  EXPECT_NE(doc->CalculateCentroid(0, 0, doc->GetChroXVal(0, 0), doc->GetChroXVal(0, 2), false), -DBL_MAX);
  EXPECT_TRUE(host.macroLines.empty());
  EXPECT_TRUE(bar.resultPane.empty());
  // The chromatogram's labels are still refreshed, although no macro line and no result line is
  // written.
  EXPECT_EQ(chroView.peakLabelUpdates, std::vector<int>{0});
}

TEST_F(DocPeakEdit, RegionsWithoutACentroidAreReportedAndBadTracesRefused) {
  // The data cover x 100 to 122, so one region lies wholly above them and the other wholly below.
  for (const auto& [x1, x2] : {std::pair{500.0, 600.0}, std::pair{10.0, 20.0}}) {
    ScriptedBoxes boxes;
    boxes.expect("Unable to compute peak across specified region");
    EXPECT_EQ(doc->CalculateCentroid(1, 0, x1, x2, true), -DBL_MAX);
  }
  // No box is scripted here: a trace number out of range returns the failure value without the
  // message an empty region brings.
  ScriptedBoxes none;
  for (int trace : {-1, 8}) EXPECT_EQ(doc->CalculateCentroid(1, trace, 113.0, 119.0, true), -DBL_MAX);
  EXPECT_TRUE(host.macroLines.empty());
  EXPECT_TRUE(bar.resultPane.empty());
}

TEST_F(DocPeakEdit, DeletingRemovesTheNearestPeakOfTheActiveGraph) {
  VXPeakTable& table = Table(0);
  table.DeleteAllPeaks();
  // Apex and centroid orders differ, so the comparison decides which peak goes.
  table.AddPeak(VXPeakTableElement(100.0, 1, 0, 0, 0, 0, 0, 0, 0, 110.0, 1));
  table.AddPeak(VXPeakTableElement(108.0, 1, 0, 0, 0, 0, 0, 0, 0, 101.0, 1));
  struct Case {
    double byCentroid;
    double remainingApex;
  };
  // Seen from 102, the apexes are 2 and 6 away and the centroids 8 and 1. Comparing apexes removes
  // the first peak and leaves 108; comparing centroids removes the second and leaves 100. The 0.9
  // case shows there is no blending: weighted distances would be 0.1 * 2 + 0.9 * 8 = 7.4 against
  // 1.5 and remove the second peak, yet the apex still decides.
  for (const Case& c : {Case{0.0, 108.0}, Case{0.9, 108.0}, Case{1.0, 100.0}}) {
    SCOPED_TRACE(c.byCentroid);
    VXPeakTable copy = table;
    VXPeakTable& t = Table(0);
    t = copy;
    doc->DeletePeakNear(TRUE, 102.0, c.byCentroid);
    ASSERT_EQ(t.GetNumPeaks(), 1);
    EXPECT_EQ(t.GetPeak(0)->apexX, c.remainingApex);
    // Puts both peaks back for the next case and for the count of 2 checked after the loop.
    t = copy;
  }
  EXPECT_EQ(specView.peakLabelUpdates, (std::vector<int>{0, 0, 0}));

  // Without an active graph the view answers -1: nothing happens.
  specView.activeTrace = -1;
  doc->DeletePeakNear(TRUE, 102.0, 0.0);
  EXPECT_EQ(Table(0).GetNumPeaks(), 2);
  EXPECT_EQ(specView.peakLabelUpdates.size(), 3u);
  specView.activeTrace = 0;
  Table(0).DeleteAllPeaks();
  doc->DeletePeakNear(TRUE, 102.0, 0.0);  // an empty table stays empty
  EXPECT_EQ(Table(0).GetNumPeaks(), 0);
}

TEST_F(DocPeakEdit, DeletingWithoutTheViewOfTheKindDoesNothing) {
  NewDoc(false);
  ASSERT_TRUE(doc->OnOpenDocument(WriteSpc("other")));
  const int peaks = doc->ChroTrace(0).GetPeakTable(-1)->GetNumPeaks();
  // The position is taken from the trace's own data, so it is not an unsuitable x that keeps the
  // peaks in place.
  doc->DeletePeakNear(FALSE, doc->GetChroXVal(0, 0), 0.0);
  EXPECT_EQ(doc->ChroTrace(0).GetPeakTable(-1)->GetNumPeaks(), peaks);
}

}  // namespace
