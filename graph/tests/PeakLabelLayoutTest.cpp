#include <gtest/gtest.h>

#include <cfloat>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "graph/NQPlotGraph.h"
#include "graph/NQPlotTrace.h"
#include "graph/PeakLabels.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/TextMeasure.h"

namespace {

using chart::Axis;

NQPlotSetup LabelSetup(int mode) {
  NQPlotSetup s;
  s.PlotAreaX1 = 0.1, s.PlotAreaX2 = 0.9, s.PlotAreaY1 = 0.1, s.PlotAreaY2 = 0.9;
  s.PeakLabelMode = mode;
  return s;
}

// Plot pixels [100, 899] x [50, 449] over X 0..800 and right Y 0..400: one data unit is about one pixel. Label
// texts measure 6 pixels a character and 12 high, and stand centred above their anchor.
class LabelGraph : public NQPlotGraph {
 public:
  explicit LabelGraph(int mode = 0, uint16_t traces = 2) : LabelGraph(LabelSetup(mode), traces) {}
  using NQPlotGraph::AdjustPeakLabelPosition;
  using NQPlotGraph::UpdatePeakLabels;

  void Frame() {
    ShowXRange(0, 800);
    Kit()->setAxisRange(Axis::RightY, 0, 400);
  }
  void Add(const char* text, double x, double y, uint16_t trace = 0) {
    AddPeakLabel(text, x, y, trace, x - 5, y / 2, x + 5, y / 3, 0);
  }
  // Sorts by height as a data change would, then lays out.
  void Layout() {
    PeakLabels()->ShowAll();
    PeakLabels()->SortBy(1);
    UpdatePeakLabels();
  }
  std::set<std::string> Shown() const {
    std::set<std::string> texts;
    for (int32_t i = 0; i <= PeakLabelPool()->GetCurrent(); ++i)
      texts.insert(Kit()->text(PeakLabelPool()->GetTextObject(i)).toStdString());
    return texts;
  }

 private:
  LabelGraph(const NQPlotSetup& setup, uint16_t traces) : NQPlotGraph(0, 1, 0, 1, traces, 0, 0, &setup, 0) {
    Kit()->resize(1000, 500);
    Kit()->setTextMeasure(std::make_shared<chart::FixedTextMeasure>());
    Frame();
  }
};

using Texts = std::set<std::string>;

TEST(PeakLabelLayoutTest, ThinningKeepsTheTallestOfATraceWithinOnePixel) {
  for (const int mode : {0, 1}) {
    LabelGraph graph(mode);
    graph.Add("A", 400, 100);
    graph.Add("C", 400.9, 200);
    graph.Add("B", 400.5, 150);
    graph.Add("far", 402.5, 50);  // 1.6 pixels from the nearest taller one: kept apart by thinning
    graph.Layout();
    if (mode == 0) {
      EXPECT_EQ(graph.Shown(), (Texts{"C", "far"}));
    } else {
      EXPECT_EQ(graph.Shown(), (Texts{"A", "B", "C", "far"}));
    }
  }
}

TEST(PeakLabelLayoutTest, OtherTracesAreKeptUnlessTheirTextsOverlap) {
  LabelGraph graph(0);
  graph.Add("T", 400, 200, 0);
  graph.Add("L", 400, 100, 1);
  graph.Layout();
  EXPECT_EQ(graph.Shown(), (Texts{"T", "L"}));
  graph.PeakLabels()->GetAt(0)->m_rApexY = graph.PeakLabels()->GetAt(0)->m_rLabelY = 195;  // 5 pixels below T
  graph.Layout();
  EXPECT_EQ(graph.Shown(), (Texts{"T"}));
  EXPECT_EQ(graph.PeakLabels()->GetAt(0)->m_bVisible, 0);
}

TEST(PeakLabelLayoutTest, LabelsStayInsideThePlotExceptTheTallestOnesTopAndRight) {
  for (const int mode : {0, 1}) {
    LabelGraph graph(mode);
    graph.Add("top", 799.5, 398);  // reaches above the plot and past its right edge
    graph.Add("edge", 797, 100);   // passes the right edge
    graph.Add("mid", 500, 100.5);
    graph.Add("low", 300, -5);       // its bottom lies below the plot
    graph.Add("left", 1, 120);       // its left edge lies left of the plot
    graph.Add("outside", 900, 300);  // apex beyond the X range
    graph.Layout();
    EXPECT_EQ(graph.Shown(), (Texts{"top", "mid"})) << mode;
    EXPECT_EQ(graph.PeakLabels()->GetAt(4)->m_bVisible, mode == 0 ? 0 : 1) << "outside, mode " << mode;
  }
}

TEST(PeakLabelLayoutTest, AtMostAHundredOfTheTallestAreShown) {
  LabelGraph graph(0);
  // 150 labels on a grid of 30 columns and 5 rows, each row shifted so that none lies within a pixel of another.
  for (int i = 0; i < 150; ++i)
    graph.Add(std::to_string(i).c_str(), 20.0 + (i % 30) * 25.0 + (i / 30) * 5.0,
              30.0 + (i / 30) * 70.0 + (i % 30) * 0.01);
  graph.Layout();
  Texts tallest;
  for (int i = 50; i < 150; ++i) tallest.insert(std::to_string(i));
  EXPECT_EQ(graph.Shown(), tallest);
  EXPECT_EQ(graph.PeakLabelPool()->GetCurrent(), 99);
}

TEST(PeakLabelLayoutTest, AveragedDisplayPointsHideLabelsOffThem) {
  const double xs[] = {100, 200, 300}, ys[] = {5, 6, 7};
  for (const uint16_t compression : {uint16_t(1), uint16_t(3)}) {
    LabelGraph graph(0);
    graph.Setup().CompressionMode = compression;
    graph.Add("on", 200, 60);
    graph.Add("off", 250, 80);
    graph.Add("other trace", 150, 70, 1);
    graph.AdjustPeakLabelPosition(xs, ys, 3, 0);
    const VXPeakLabelList& list = *graph.PeakLabels();
    // Sorted by apex height: on, other trace, off.
    ASSERT_EQ(list.GetAt(0)->m_strText, "on");
    ASSERT_EQ(list.GetAt(2)->m_strText, "off");
    if (compression == 3) {
      EXPECT_EQ(list.GetAt(0)->m_rLabelY, 6);
      EXPECT_EQ(list.GetAt(2)->m_bVisible, 0);
    } else {
      EXPECT_EQ(list.GetAt(0)->m_rLabelY, 60);
      EXPECT_EQ(list.GetAt(2)->m_bVisible, 1);
      EXPECT_EQ(list.GetAt(2)->m_rLabelY, 80);
    }
    EXPECT_EQ(list.GetAt(1)->m_bVisible, 1);
    EXPECT_EQ(list.GetAt(1)->m_rLabelY, 70);
  }
}

TEST(PeakLabelLayoutTest, ClearingLabelsReleasesEverything) {
  LabelGraph graph(0);
  graph.ClearPeakLabels();
  graph.Layout();
  EXPECT_EQ(graph.PeakLabelPool()->GetCurrent(), -1);
  graph.Add("a", 100, 100);
  graph.Add("b", 300, 100);
  graph.Layout();
  EXPECT_EQ(graph.Shown(), (Texts{"a", "b"}));
  const uint16_t text = graph.PeakLabelPool()->GetTextObject(0);
  graph.ClearPeakLabels();
  EXPECT_EQ(graph.PeakLabels()->GetCount(), 0);
  EXPECT_FALSE(graph.Kit()->objectVisible(text));
  graph.Layout();
  EXPECT_EQ(graph.PeakLabelPool()->GetCurrent(), -1);
}

// The ordered-set thinning gives what the plain rule gives: each record that stays, from the last down, hides the
// earlier records of its trace within dx.
TEST(PeakLabelLayoutTest, ThinningMatchesThePlainRule) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> x(-20, 520), y(0, 1000);
  std::uniform_int_distribution<int> trace(0, 2);
  for (const double dx : {0.0, 0.5, 3.0}) {
    VXPeakLabelList list;
    for (int i = 0; i < 3000; ++i)
      list.AddLabel(uint16_t(trace(random)), std::round(x(random) * 4) / 4, y(random), "", nullptr, 0, 0, 0, 0, 0, 0);
    list.AddLabel(0, NAN, 2000, "", nullptr, 0, 0, 0, 0, 0, 0);
    list.SortBy(1);
    for (int i = 0; i < list.GetCount(); i += 7) list.GetAt(i)->m_bVisible = 0;
    std::vector<int32_t> expected(size_t(list.GetCount()));
    for (int32_t i = 0; i < list.GetCount(); ++i) expected[size_t(i)] = list.GetAt(i)->m_bVisible;
    int32_t expectedTop = -1;
    for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
      const VXPeakLabelElement& r = *list.GetAt(i);
      if (!expected[size_t(i)]) continue;
      if (!(0 <= r.m_rX && r.m_rX <= 500)) {
        expected[size_t(i)] = 0;
        continue;
      }
      if (expectedTop < 0) expectedTop = i;
      for (int32_t j = 0; j < i; ++j)
        if (expected[size_t(j)] && list.GetAt(j)->m_nTrace == r.m_nTrace &&
            std::abs(list.GetAt(j)->m_rX - r.m_rX) <= dx)
          expected[size_t(j)] = 0;
    }
    EXPECT_EQ(list.Thin(0, 500, dx), expectedTop);
    for (int32_t i = 0; i < list.GetCount(); ++i) ASSERT_EQ(list.GetAt(i)->m_bVisible, expected[size_t(i)]) << i;
  }
}

// Labels follow the update path: a data change re-sorts and re-places them, with their bound lines.
TEST(PeakLabelLayoutTest, UpdatesLayLabelsOutWithTheirBounds) {
  LabelGraph graph(0, 1);
  graph.Setup().PeakBoundsOn = 1;
  std::vector<double> x, y;
  for (int i = 0; i <= 800; ++i) {
    x.push_back(i);
    y.push_back(10 + 300 * std::exp(-std::pow((i - 400) / 10.0, 2)) + 100 * std::exp(-std::pow((i - 200) / 8.0, 2)));
  }
  graph.SetGraphData(x.data(), y.data(), uint32_t(x.size()), DBL_MAX, -DBL_MAX, 0);
  graph.ShowPlotTrace(1, 0);
  graph.AddPeakLabel("400.0", 400, y[400], 0, 380, 10, 420, 10, 0);
  graph.AddPeakLabel("200.0", 200, y[200], 0, 185, 10, 215, 10, 0);
  graph.ShowXRange(0, 800);
  graph.UpdateGraph();
  EXPECT_EQ(graph.Shown(), (Texts{"400.0", "200.0"}));
  const VXGraphPeakLabel& slot = *graph.PeakLabelPool()->GetSlot(0);
  EXPECT_EQ(graph.Kit()->text(slot.m_hText), "400.0");
  EXPECT_TRUE(graph.Kit()->objectVisible(slot.m_hBase));
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  graph.Kit()->objectPosition(slot.m_hLeft, x1, y1, x2, y2);
  EXPECT_EQ(x1, 380);
  EXPECT_EQ(y1, 10);
  EXPECT_GT(y2, 10);
  // Zoomed away from the taller peak, only the other label remains.
  graph.ShowXRange(100, 300);
  graph.UpdateGraph();
  EXPECT_EQ(graph.Shown(), (Texts{"200.0"}));
}

// Labels of neighbouring peaks at one height never run into each other ("12871.06(z1)13729.12(z1)"): side by side
// they keep the kit's label spacing, else the lower peak's label is left out.
TEST(PeakLabelLayoutTest, LabelsSideBySideKeepRoomBetweenThem) {
  const char* const tall = "12871.06(z1)";
  const char* const low = "13729.12(z1)";
  // The taller label's rectangle alone, in pixels, and the apex X that puts the lower one's text a gap from it.
  LabelGraph single(0, 1);
  single.Add(tall, 400, 200);
  single.Layout();
  ASSERT_EQ(single.PeakLabelPool()->GetCurrent(), 0);
  const QRect alone = single.PeakLabelPool()->GetTextRect(0);
  ASSERT_GT(alone.width(), 20);
  const auto apexFor = [&](int gap) {
    const int centre = gap >= 0 ? alone.right() + 1 + gap + alone.width() / 2 : alone.left() + gap - alone.width() / 2;
    return single.Kit()->dataPosition(QPoint(centre, alone.bottom()), Axis::X, Axis::RightY).x();
  };
  struct Case {
    int gap;  // pixels between the two texts; negative: the lower label stands left of the taller one
    size_t shown;
  } cases[] = {{0, 1}, {chart::kLabelSpacing - 2, 1}, {chart::kLabelSpacing + 2, 2}, {-2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    LabelGraph graph(0, 1);
    graph.Add(tall, 400, 200);
    graph.Add(low, apexFor(c.gap), 199);
    graph.Layout();
    EXPECT_EQ(graph.Shown().size(), c.shown);
    std::vector<QRect> rects;
    for (int32_t i = 0; i <= graph.PeakLabelPool()->GetCurrent(); ++i)
      rects.push_back(graph.PeakLabelPool()->GetTextRect(i));
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j)
        EXPECT_FALSE(rects[i].adjusted(-chart::kLabelSpacing, 0, chart::kLabelSpacing, 0).intersects(rects[j]))
            << "labels touch";
  }
}

}  // namespace
