/*
 * Runs the chromatogram and spectrum views against an in-memory trace source and checks their
 * slots, reloads, axis ranges, plot types and trace insertion. A test changes the source's traces
 * directly, then makes the view load them through an update hint, OnInitialUpdate or LoadGraph,
 * and reads the result from the view's graphs. The source counts its reads, so a test can also
 * tell which slots a hint reloaded. Views given to a document are removed again before the test
 * ends, because both live on the test's stack.
 */
#include "app/document/DocTypes.h"
#include "app/views/CChroView.h"
#include "app/views/CSpecView.h"

#include "graph/NQPlotGraph.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

// Eight traces in memory; counts how often each was read.
class FakeSource : public ViewTraceSource {
 public:
  // Only traces 0 to 2 get points. Fifty points make 49 steps, so a step of 29.97 / 49 puts the
  // last x at 29.97.
  FakeSource() {
    for (int i = 0; i < 8; ++i) traces[static_cast<size_t>(i)].title = "trace " + std::to_string(i);
    for (int i = 0; i < 3; ++i) Fill(i, 50, 0.0, 29.97 / 49.0);
  }
  // The stored range follows the first and last x. With n = 0 it keeps its earlier values, since
  // there is no front or back to read.
  void Fill(int t, int n, double x0, double dx) {
    ViewTraceData& d = traces[static_cast<size_t>(t)];
    d.x.clear();
    d.y.clear();
    for (int i = 0; i < n; ++i) {
      d.x.push_back(x0 + dx * i);
      d.y.push_back(i % 7);
    }
    if (n > 0) {
      d.storedStart = d.x.front();
      d.storedEnd = d.x.back();
    }
  }
  // One past the last trace with at least two points: 3 after construction, and still 1 when every
  // trace is empty.
  int TraceCount() const override {
    int last = 0;
    for (int i = 0; i < 8; ++i)
      if (traces[static_cast<size_t>(i)].x.size() >= 2) last = i;
    return last + 1;
  }
  int PointCount(int t) const override { return static_cast<int>(traces.at(static_cast<size_t>(t)).x.size()); }
  // Only this call counts as a read; PointCount leaves the counters alone.
  ViewTraceData Trace(int t) const override {
    ++reads[static_cast<size_t>(t)];
    return traces.at(static_cast<size_t>(t));
  }
  void CopyTrace(int from, int to) override {
    traces.at(static_cast<size_t>(to)) = traces.at(static_cast<size_t>(from));
  }
  void EmptyTrace(int t) override { traces.at(static_cast<size_t>(t)) = ViewTraceData{}; }
  int ReplaceMode() const override { return 1; }
  const NQPlotSetup* PlotSetup() const override { return nullptr; }
  // Both limits are fractional on purpose of the widening check: the low one must go down to 100
  // and the high one up to 2000.
  void AcquisitionRange(double& low, double& high) const override {
    low = 100.4;
    high = 1999.2;
  }
  int XAxisUnit() const override { return 0; }
  std::array<ViewTraceData, 8> traces;
  // Mutable because Trace is const and still has to count.
  mutable std::array<int, 8> reads{};
};

TEST(ViewsTest, AutomatedProcessingViewsHaveFewerSlotsAndIgnoreHints) {
  FakeSource source;
  CChroView chro(source, true);
  CSpecView spec(source, true);
  EXPECT_EQ(chro.GetGraphCount(), 4);
  EXPECT_EQ(spec.GetGraphCount(), 2);
  EXPECT_NE(chro.Graph(3), nullptr);
  EXPECT_EQ(chro.Graph(4), nullptr);
  EXPECT_EQ(chro.Graph(0)->GetTraceCount(), 1);
  chro.OnUpdate(nullptr, HINT_CHROMATOGRAM | 4, nullptr);
  // The counter runs from the source's construction, so this also shows that building the two
  // views read nothing from trace 0.
  EXPECT_EQ(source.reads[0], 0);
  EXPECT_EQ(chro.ShowTrace(2, FALSE), TRUE);
  EXPECT_TRUE(chro.SetActiveTrace(3));
  EXPECT_FALSE(chro.SetActiveTrace(4));
}

TEST(ViewsTest, HintsReloadOneSlotOrAll) {
  FakeSource source;
  korvane::ui::Document doc;
  CChroView view(source, false);
  doc.AddView(&view);
  EXPECT_EQ(view.GetGraphCount(), 8);
  EXPECT_EQ(view.Graph(0)->GetTraceCount(), 8);
  // Clears whatever earlier loading counted, so the numbers below come from the hints alone.
  source.reads.fill(0);
  // The low part of the hint is a slot number from 0 to 7, and 8 stands for all of them.
  view.OnUpdate(nullptr, HINT_CHROMATOGRAM | 8, nullptr);
  EXPECT_EQ(source.reads, (std::array<int, 8>{1, 1, 1, 1, 1, 1, 1, 1}));
  // Slot number 9 and a hint for the other kind of view must both leave the counters unchanged.
  view.OnUpdate(nullptr, HINT_CHROMATOGRAM | 9, nullptr);
  view.OnUpdate(nullptr, HINT_SPECTRUM | 2, nullptr);
  EXPECT_EQ(source.reads, (std::array<int, 8>{1, 1, 1, 1, 1, 1, 1, 1}));
  view.OnUpdate(nullptr, HINT_CHROMATOGRAM | HINT_SHOW_GRAPH | 5, nullptr);
  // One read from the reload of all slots plus one from this hint; the hint also has to show slot
  // 5, which holds no points.
  EXPECT_EQ(source.reads[5], 2);
  EXPECT_TRUE(view.Graph(5)->IsVisible());
  doc.RemoveView(&view);
}

TEST(ViewsTest, TheChromatogramAxisEndsOnARoundedValue) {
  FakeSource source;
  korvane::ui::Document doc;
  CChroView view(source, false);
  doc.AddView(&view);
  view.OnInitialUpdate();
  EXPECT_TRUE(view.initialised());
  EXPECT_EQ(view.IsXAxisTime(), TRUE);
  EXPECT_TRUE(view.Graph(2)->IsVisible());
  EXPECT_FALSE(view.Graph(3)->IsVisible());
  double lo = 0.0, hi = 0.0;
  view.Graph(0)->GetXRange(&lo, &hi);
  EXPECT_DOUBLE_EQ(lo, 0.0);
  EXPECT_DOUBLE_EQ(hi, 30.0);  // 29.97 min ends at 30
  EXPECT_EQ(view.Graph(2)->GetXAxisTitle(), "Retention Time (Min)");
  // Graphs 0 to 2 are visible and the last of them carries the axis title, so graph 1 has none.
  EXPECT_EQ(view.Graph(1)->GetXAxisTitle(), "");
  view.SetXAxisUnit(1, false);
  EXPECT_EQ(view.IsXAxisTime(), FALSE);
  EXPECT_EQ(view.Graph(2)->GetXAxisTitle(), "Spectrum Number");
  doc.RemoveView(&view);
}

TEST(ViewsTest, CentroidSpectraAreDrawnAsSticksAndProfileDataGetsItsTypeBack) {
  FakeSource source;
  korvane::ui::Document doc;
  CSpecView view(source, false);
  doc.AddView(&view);
  view.OnInitialUpdate();
  NQPlotGraph* g = view.Graph(0);
  // Taken before the first centroid load, as the type that must return once the flag is cleared.
  const uint16_t profileType = g->GetPlotType(0);
  source.traces[0].centroid = true;
  view.LoadGraph(0);
  EXPECT_EQ(g->GetPlotType(0), 6);
  source.traces[0].centroid = false;
  view.LoadGraph(0);
  EXPECT_EQ(g->GetPlotType(0), profileType);
  // Without a stored range the acquisition range, widened to whole numbers, is the full range.
  source.traces[1].storedStart = DBL_MAX;
  view.LoadGraph(1);
  double lo = 0.0, hi = 0.0;
  view.Graph(1)->GetXRange(&lo, &hi);
  EXPECT_DOUBLE_EQ(lo, 100.0);
  EXPECT_DOUBLE_EQ(hi, 2000.0);
  doc.RemoveView(&view);
}

TEST(ViewsTest, TracesOfNoneOneOrTwoPointsLoad) {
  FakeSource source;
  korvane::ui::Document doc;
  CChroView chro(source, false);
  CSpecView spec(source, false);
  doc.AddView(&chro);
  doc.AddView(&spec);
  for (int n : {0, 1, 2}) {
    // With no points the stored range keeps its defaults, one point gives a range of zero width at
    // 1.0, and two give 1.0 to 1.5.
    source.Fill(4, n, 1.0, 0.5);
    chro.ShowTrace(4, TRUE);
    chro.LoadGraph(4);
    spec.ShowTrace(4, TRUE);
    spec.LoadGraph(4);
    EXPECT_TRUE(chro.Graph(4)->IsVisible()) << n;
  }
  doc.RemoveView(&chro);
  doc.RemoveView(&spec);
}

TEST(ViewsTest, AddTraceOnTheViewOpensTheNextSlot) {
  FakeSource source;
  korvane::ui::Document doc;
  CSpecView view(source, false);
  doc.AddView(&view);
  view.OnInitialUpdate();
  // Slot 1 is active, so the new trace belongs in slot 2; the trace there moves to slot 3 and
  // leaves slot 2 empty.
  ASSERT_TRUE(view.SetActiveTrace(1));
  ASSERT_TRUE(view.AddTrace());
  EXPECT_EQ(view.GetActiveTraceIndex(FALSE), 2);
  EXPECT_TRUE(view.Graph(3)->IsVisible());
  EXPECT_EQ(source.traces[3].title, "trace 2");  // the old slot 2 moved down
  EXPECT_EQ(source.traces[2].x.size(), 0u);
  doc.RemoveView(&view);
}

}  // namespace
