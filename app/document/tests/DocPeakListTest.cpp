// The peak-list panes and the peak and mass lists the document puts on the clipboard.
#include "app/document/tests/DocFixture.h"
#include "peakutil/VXPeakTable.h"

#include <cfloat>

namespace {

using doctesting::DocTest;
using doctesting::FakeOutputBar;

// Checks what the document sends to the output bar's peak panes and to the clipboard, using fakes
// that record the calls, rows and texts. SetUp opens a file, gives spectrum trace 1 four points
// and a hand-made table of three peaks, and clears the recordings last so that the loading leaves
// no trace in them. The tests then call the pane update or the copy functions and compare the
// order of calls, the rows and the text.
class DocPeakList : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    ASSERT_TRUE(Open(WriteSpc("acq")));
    // Spectrum trace 1: the table below, highest point 1000.
    const double x[] = {100.0, 200.0, 300.0, 400.0};
    // The highest point, 1000, is the base for relative intensity, so the peak of height 500 is
    // expected at 50.
    const double y[] = {1000.0, 500.0, 100.0, 0.0};
    specView.activeTrace = 1;
    ASSERT_TRUE(doc->SetSpecTraceData(x, y, 4));
    VXPeakTable& table = *doc->SpecTrace(1).GetPeakTable(-1);
    table.DeleteAllPeaks();
    // Added out of order: the document sorts by apex x first.
    table.AddPeak(VXPeakTableElement(300.0, 100.0, 2, 299.5, 0, 2, 300.5, 0, 2, 300.25, 5.0, 0, 0, 0, 0, 2, 1.0, 0.75,
                                     1000.0, 2.0));
    VXPeakTableElement mono(200.0, 500.0, 1, 199.5, 0, 1, 200.5, 0, 1, 200.125, 20.0, 0, 0, 0, 0, -1, 3.5, 0.25, 1500.0,
                            10.0);
    mono.flags |= VX_PEAK_MONOISOTOPIC;
    table.AddPeak(mono);
    // The arguments end at the area; charge, signal-to-noise and the later values are left to the
    // constructor's defaults.
    table.AddPeak(VXPeakTableElement(100.0, 1000.0, 0, 99.5, 0, 0, 100.5, 0, 0, 100.25, 55.5));
    bar.calls.clear();
    host.calls.clear();
    host.progressSteps = 0;
  }
};

TEST_F(DocPeakList, TheSpectrumPaneIsRebuiltPreSizedFilledInApexOrderAndSorted) {
  doc->m_SpecSettings.GlobalPeaks.topType = 1;
  // Here 0 means spectrum and 1 chromatogram, the reverse of CalculateCentroid's first argument.
  // The second argument is the trace.
  doc->UpdatePeakListPane(0, 1);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"ProgressStart Updating Spec Peak List ...", "ProgressEnd"}));
  // A tenth of three rows is less than one, so progress advances on every row.
  EXPECT_EQ(host.progressSteps, 3);
  EXPECT_EQ(bar.calls, (std::vector<std::string>{"ClearPeakList 1", "SetPeakListColumns 1 1", "UpdateActivePaneTitles",
                                                 "SetPeakListItemCount 1 3", "SortPane 2 -1"}));
  ASSERT_EQ(bar.specPeaks.size(), 3u);
  const FakeOutputBar::SpecPeak& second = bar.specPeaks[1];
  EXPECT_EQ(second.apexX, 200.0);
  EXPECT_EQ(second.centroid, 200.125);
  EXPECT_EQ(second.charge, -1);
  EXPECT_EQ(second.relative, 50.0);
  EXPECT_EQ(second.signalToNoise, 3.5);
  EXPECT_EQ(second.quality, 0.25);
  EXPECT_EQ(second.resolution, 1500.0);
  EXPECT_EQ(second.clusterArea, 10.0);

  // The label filter applies to the pane's rows; the pre-size counts every peak.
  doc->m_SpecSettings.GlobalPeaks.labelFilterFlags = 2;
  bar.calls.clear();
  doc->UpdatePeakListPane(0, 1);
  ASSERT_EQ(bar.specPeaks.size(), 1u);
  EXPECT_EQ(bar.specPeaks[0].apexX, 200.0);
  EXPECT_EQ(bar.CallsStartingWith("SetPeakListItemCount"), std::vector<std::string>{"SetPeakListItemCount 1 3"});
}

TEST_F(DocPeakList, TheChromatogramPaneTakesEveryPeakWithTheViewsAxis) {
  chroView.xAxisTime = TRUE;
  // The count comes from whatever peaks the opened file's chromatogram has, as SetUp prepares only
  // the spectrum table.
  const int peaks = doc->ChroTrace(0).GetPeakTable(-1)->GetNumPeaks();
  doc->UpdatePeakListPane(1, 0);
  EXPECT_EQ(bar.CallsStartingWith("SetPeakListColumns"), std::vector<std::string>{"SetPeakListColumns 0 1"});
  EXPECT_EQ(bar.CallsStartingWith("SortPane"), std::vector<std::string>{"SortPane 1 -1"});
  EXPECT_EQ(static_cast<int>(bar.chroPeaks.size()), peaks);
}

TEST_F(DocPeakList, PanesNeedTheOutputBarAndTheViewOfTheirKind) {
  host.outputBar = nullptr;
  doc->UpdatePeakListPane(0, 1);
  // The bar has to be back before the next calls, so that they are stopped by their trace numbers,
  // 8 and -1, and not by the missing bar.
  host.outputBar = &bar;
  doc->UpdatePeakListPane(0, 8);
  doc->UpdatePeakListPane(0, -1);
  EXPECT_TRUE(bar.calls.empty());
  // Not even the progress display is started when an update is refused.
  EXPECT_TRUE(host.calls.empty());
  // With the spectrum view gone, the copies to the clipboard are refused as well as the pane
  // update.
  doc->RemoveView(&specView);
  doc->UpdatePeakListPane(0, 1);
  doc->CopyPeaksToClipboard(0, 1, -DBL_MAX, DBL_MAX);
  doc->CopyMassListToClipboard(1, -DBL_MAX, DBL_MAX);
  EXPECT_TRUE(bar.calls.empty());
  EXPECT_TRUE(host.clipboard.empty());
}

TEST_F(DocPeakList, CopiesGoToTheClipboardWithTheDetectorsColumns) {
  // Type 2 selects the columns that end in Confidence.
  host.peakDetectType = 2;
  doc->m_SpecSettings.GlobalPeaks.topType = 0;
  // Both ends of the range are apexes and both are included. The peak at 300 was added before the
  // one at 200 but comes out after it, since the table is sorted first.
  doc->CopyPeaksToClipboard(0, 1, 200.0, 300.0);
  ASSERT_EQ(host.clipboard.size(), 1u);
  EXPECT_EQ(host.clipboard[0],
            "Index\tApex Mass\tLower Bound\tUpper Bound\tCharge (z)\tHeight\tRelative Intensity\tArea\tS/N Ratio\t"
            "Confidence\n"
            "1\t200.000000\t199.50\t200.50\t-1\t500\t50.00\t20.00\t3.50\t0.25\n"
            "2\t300.000000\t299.50\t300.50\t2\t100\t10.00\t5.00\t1.00\t0.75\n");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"ProgressStart Copy Peaks ...", "ProgressEnd"}));

  // The mass list ignores the range it is given and lists every passing position.
  doc->m_SpecSettings.GlobalPeaks.topType = 1;
  // No peak lies between 250 and 260, yet all three centroids are expected.
  doc->CopyMassListToClipboard(1, 250.0, 260.0);
  EXPECT_EQ(host.clipboard[1], "100.250000\n200.125000\n300.250000\n");

  chroView.xAxisTime = FALSE;
  // With no peaks left the copy still places the header on the clipboard, headed by spectrum
  // number because the view's axis is not time.
  doc->ChroTrace(0).GetPeakTable(-1)->DeleteAllPeaks();
  doc->CopyPeaksToClipboard(1, 0, -DBL_MAX, DBL_MAX);
  EXPECT_EQ(host.clipboard[2], "Index\tSpectrum #\tLower Bound\tUpper Bound\tHeight\tArea\n");
}

}  // namespace
