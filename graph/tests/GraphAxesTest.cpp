/*
 * Checks how a plot graph shows, hides, colours and places its parts. Each test builds its own
 * AxesGraph, changes it through the graph's methods, and then reads the result from up to three
 * places that must agree: the graph's getters, its setup record, and the kit, which is the chart
 * widget that draws. Where state alone would not prove the drawing, the kit's picture is rendered
 * and its pixels are searched or compared. Handles of axes, titles and annotations come from the
 * graph and are used to question the kit.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cfloat>
#include <vector>

#include "graph/NQPlotGraph.h"
#include "graph/NQPlotTrace.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/Palette.h"
#include "platform/chart/TextMeasure.h"

namespace {

using chart::Axis;

// Builds a graph without a view, at a known size and with its own text measure, so each test
// starts from the same layout. The using lines open base methods to the tests, and Shown and Color
// ask the kit rather than the setup, so they report what is drawn.
class AxesGraph : public NQPlotGraph {
 public:
  explicit AxesGraph(uint16_t traces = 2, uint16_t texts = 3) : NQPlotGraph(0, 1, 0, 1, traces, 0, texts, nullptr, 0) {
    Kit()->resize(600, 300);
    Kit()->setTextMeasure(std::make_shared<chart::FixedTextMeasure>());
  }
  using NQPlotGraph::AddText;
  using NQPlotGraph::AllocText;
  bool Shown(uint16_t id) const { return Kit()->objectVisible(id); }
  uint16_t Color(uint16_t id) const { return Kit()->lineColor(id); }
};

// Counts exact matches only: a pixel blended with its neighbour at a line's edge does not count.
// One matching pixel is enough, so this proves that a colour is present, not how much of it there
// is.
bool HasColour(const QImage& image, uint16_t colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == chart::Palette::rgb(colour)) return true;
  return false;
}

TEST(GraphAxesTest, AxesShowTheirPartsAndKeepTheirSettings) {
  AxesGraph graph;
  const PlotAxis& x = *graph.XAxis();
  // Built from the default setup: all three axes on with labels, the title off.
  for (const PlotAxis* axis : {graph.XAxis(), graph.LeftYAxis(), graph.RightYAxis()}) {
    EXPECT_TRUE(graph.Shown(axis->m_hAxis));
    EXPECT_TRUE(graph.Shown(axis->m_hLabels));
  }
  // The reference X axis is a fourth axis object that stays hidden under the default setup.
  EXPECT_FALSE(graph.Shown(graph.RefXAxis()->m_hAxis));
  EXPECT_FALSE(graph.Shown(graph.TitleObject()));

  // Labels off and a null title: the title object is still shown, only with an empty text. Its
  // visibility therefore follows the axis and not whether there is any text.
  graph.ShowXAxis(1, 0, nullptr);
  EXPECT_TRUE(graph.Shown(x.m_hAxis));
  EXPECT_TRUE(graph.Shown(x.m_hTitle));
  EXPECT_FALSE(graph.Shown(x.m_hLabels));
  EXPECT_EQ(graph.Kit()->text(x.m_hTitle), "");
  graph.ShowXAxis(1, 1, "m/z");
  EXPECT_EQ(graph.GetXAxisTitle(), "m/z");
  EXPECT_EQ(graph.Kit()->axis(Axis::X).title, "m/z");
  // Switching the axis off overrides the label flag and drops the new title, so the earlier "m/z"
  // is still there when the axis comes back.
  graph.ShowXAxis(0, 1, "ignored");
  EXPECT_EQ(graph.Setup().XAxisOn, 0);
  EXPECT_FALSE(graph.Shown(x.m_hAxis) || graph.Shown(x.m_hLabels) || graph.Shown(x.m_hTitle));
  EXPECT_EQ(graph.GetXAxisTitle(), "m/z");

  graph.ShowLeftYAxis(1, 1, "%");
  EXPECT_EQ(graph.Kit()->axis(Axis::LeftY).title, "%");
  EXPECT_EQ(graph.Kit()->axis(Axis::LeftY).titleAngle, 900);

  // The right Y tick labels follow the label switch only while the right axis is on.
  graph.ShowRightYAxis(0, 1, nullptr);
  // Off and on again, because the second call is the one that could wrongly bring back the labels
  // of the hidden right axis. The left labels do return, and the setup records the switch itself
  // as on.
  graph.ShowAxisLabels(0);
  graph.ShowAxisLabels(1);
  EXPECT_FALSE(graph.Shown(graph.RightYAxis()->m_hLabels));
  EXPECT_TRUE(graph.Shown(graph.LeftYAxis()->m_hLabels));
  EXPECT_EQ(graph.Setup().AxisLabelsOn, 1);
  graph.SetPlotPos(0.2, 0.7, 0.3, 0.6);
  graph.ShowRightYAxis(1, 1, "counts");  // coming back puts the setup's plot area back
  const QRectF area = graph.Kit()->plotArea();
  EXPECT_DOUBLE_EQ(area.left(), graph.Setup().PlotAreaX1);
  EXPECT_DOUBLE_EQ(area.right(), graph.Setup().PlotAreaX2);
  EXPECT_TRUE(graph.Shown(graph.RightYAxis()->m_hLabels));

  graph.ShowGrid(1);
  EXPECT_TRUE(graph.Kit()->axis(Axis::X).grid);
  EXPECT_TRUE(graph.Kit()->axis(Axis::LeftY).grid);
  graph.ShowGrid(0);
  EXPECT_FALSE(graph.Kit()->axis(Axis::X).grid);
  EXPECT_EQ(graph.Setup().GridOn, 0);
  graph.ShowHighlight(0);
  EXPECT_EQ(graph.Setup().HighlightOn, 0);

  graph.ShowPlotTitle(1, "Spectrum 1");
  EXPECT_TRUE(graph.Shown(graph.TitleObject()));
  EXPECT_EQ(graph.GetPlotTitle(), "Spectrum 1");
  // As with the axes, a text passed while switching off is not stored: the title stays "Spectrum
  // 1".
  graph.ShowPlotTitle(0, "kept");
  EXPECT_FALSE(graph.Shown(graph.TitleObject()));
  EXPECT_EQ(graph.GetPlotTitle(), "Spectrum 1");
  EXPECT_EQ(graph.Setup().PlotTitleOn, 0);
}

TEST(GraphAxesTest, TitleColourFollowsTheFocus) {
  AxesGraph graph;
  NQPlotSetup& s = graph.Setup();
  // Expects one colour on the graph title and all three axis titles, another on the tick labels,
  // and both recorded in the setup. The setup is held by reference, so each call sees its current
  // values.
  const auto expectColours = [&](uint16_t title, uint16_t labels, const char* what) {
    EXPECT_EQ(graph.Color(graph.TitleObject()), title) << what;
    for (const PlotAxis* axis : {graph.XAxis(), graph.LeftYAxis(), graph.RightYAxis()}) {
      EXPECT_EQ(graph.Color(axis->m_hTitle), title) << what;
      EXPECT_EQ(graph.Color(axis->m_hLabels), labels) << what;
    }
    EXPECT_EQ(s.GraphTitleColor, title) << what;
    EXPECT_EQ(s.AxisTitleColor, title) << what;
    EXPECT_EQ(s.AxisLabelColor, labels) << what;
  };
  // The colour passed decides the label colour too: the not-focused colour, 18, is used for titles
  // and labels alike, while 10 gives titles 10 and labels 14.
  graph.SetGraphTitleColor(s.NotFocusedColor);
  expectColours(18, 18, "not focused");
  graph.SetGraphTitleColor(10);
  expectColours(10, 14, "focused");
  // A second call with the same colour changes nothing, not even labels set since.
  graph.SetAxisLabelColor(3);
  graph.SetGraphTitleColor(10);
  EXPECT_EQ(graph.Color(graph.XAxis()->m_hLabels), 3);

  graph.SetAxisTitleColor(5);
  EXPECT_EQ(graph.Color(graph.RightYAxis()->m_hTitle), 5);
  EXPECT_EQ(graph.Kit()->axis(Axis::RightY).effectiveTitleColor(), 5);
  // The axis colour also reaches the grid lines, but not the tick labels set to 3 above.
  graph.SetAxisColor(2);
  EXPECT_EQ(graph.GetAxisColor(), 2);
  EXPECT_EQ(graph.Kit()->axis(Axis::LeftY).gridColor, 2);
  EXPECT_EQ(graph.Color(graph.XAxis()->m_hLabels), 3);  // labels keep their own colour

  graph.SetGraphBckgrnd(16);
  graph.SetPlotBckgrnd(4);
  // Zeroing the setup fields by hand shows that the getters do not answer from them.
  // GetPlotBckgrnd also writes its result back, so the last check holds only after that getter has
  // run.
  s.GraphBckgrnd = s.PlotBckgrnd = 0;
  EXPECT_EQ(graph.GetGraphBckgrnd(), 16);
  EXPECT_EQ(graph.GetPlotBckgrnd(), 4);
  EXPECT_EQ(s.PlotBckgrnd, 4);
}

TEST(GraphAxesTest, PlotAttributesGoToTheirTrace) {
  AxesGraph graph(2);
  // The setup's plot colour follows trace 0 alone. Colouring trace 1 leaves it as it was, and the
  // same call for trace 0 changes it.
  graph.SetPlotColor(5, 1);
  EXPECT_EQ(graph.GetPlotColor(1), 5);
  EXPECT_NE(graph.Setup().PlotColor, 5);
  graph.SetPlotColor(5, 0);
  EXPECT_EQ(graph.GetPlotColor(0), 5);
  EXPECT_EQ(graph.Setup().PlotColor, 5);
  graph.SetPlotType(6, 1);
  EXPECT_EQ(graph.GetPlotType(1), 6);
  // Type 7 is refused and the earlier 6 stays. In the next check the 7 is a trace number beyond
  // the two slots, for which the getter answers 0.
  graph.SetPlotType(7, 1);
  EXPECT_EQ(graph.GetPlotType(1), 6);
  EXPECT_EQ(graph.GetPlotType(7), 0);
  graph.SetPlotStyle(2, 0);
  EXPECT_EQ(graph.GetPlotStyle(0), 2);
  EXPECT_EQ(graph.GetPlotStyle(2), 0);
  graph.SetPlotColor(9, 2);  // beyond the slots: nothing
  EXPECT_EQ(graph.GetPlotColor(2), 0);
}

TEST(GraphAxesTest, AnnotationSlotsAreTakenAndFreedOneByOne) {
  AxesGraph graph(1, 3);
  graph.ShowXRange(0, 100);
  // Taken after the range is set, so that the annotations are the only difference from the picture
  // compared at the end.
  const QImage empty = graph.Kit()->picture();
  const uint16_t a = graph.AddText("first", 10, 50, 0);
  const uint16_t b = graph.AddText("second", 20, 50, 0);
  const uint16_t c = graph.AddText("third", 30, 50, 0);
  EXPECT_TRUE(a && b && c);
  // All three slots are taken, so the answer is 0. Callers can rely on 0 meaning that no slot was
  // free, since valid handles are nonzero.
  EXPECT_EQ(graph.AddText("fourth", 40, 50, 0), 0);
  EXPECT_EQ(graph.Kit()->text(b), "second");
  double x = 0, y = 0, x2 = 0, y2 = 0;
  graph.Kit()->objectPosition(b, x, y, x2, y2);
  EXPECT_EQ(x, 20);
  graph.FreeText(b);
  // The only free slot is the one just given back, so the new annotation gets the same handle as
  // b. A handle kept after FreeText may thus name another annotation.
  EXPECT_EQ(graph.AddText("again", 40, 50, 0), b);
  EXPECT_EQ(graph.AllocText(), 0);
  // Freed annotations draw nothing.
  for (const uint16_t id : {a, b, c}) graph.FreeText(id);
  EXPECT_TRUE(graph.Kit()->picture() == empty);
}

// Annotations given in a trace's own values stand where that trace draws them.
TEST(GraphAxesTest, GraphTextsConvertFromTheirTrace) {
  AxesGraph graph(2, 2);
  NQPlotTrace& trace = *graph.GetTrace(1);
  trace.m_rScale = 2.0;
  trace.m_rOffset = 10.0;
  trace.m_rSecondOffset = 1.0;
  const uint16_t text = graph.AddGraphText("note", 5, 3, 1);
  ASSERT_NE(text, 0);
  double x = 0, y = 0, x2 = 0, y2 = 0;
  graph.Kit()->objectPosition(text, x, y, x2, y2);
  EXPECT_EQ(x, 5);
  // Scale first, then both offsets: 3 * 2 + 10 + 1 = 17. X is taken over unchanged.
  EXPECT_EQ(y, 17);
  EXPECT_EQ(graph.AddGraphText("nowhere", 5, 3, 2), 0);  // no such slot
}

TEST(GraphAxesTest, OverlayColoursAppearOverTheMasterOnItsBackground) {
  AxesGraph graph(4);
  graph.SetGraphBckgrnd(16);
  graph.SetPlotBckgrnd(16);
  std::vector<std::vector<double>> xs(4), ys(4);
  const uint16_t colours[] = {13, 14, 17, 18};
  for (uint16_t t = 0; t < 4; ++t) {
    for (int i = 0; i <= 100; ++i) {
      xs[t].push_back(10.0 * i);
      // The traces lie apart, at 10 to 16, 30 to 36, 50 to 56 and 70 to 76, so none covers another
      // and each colour can be found.
      ys[t].push_back(10.0 + 20.0 * t + (i % 7));
    }
    graph.SetGraphData(xs[t].data(), ys[t].data(), 101, DBL_MAX, -DBL_MAX, t);
    graph.ShowPlotTrace(1, t);
    graph.SetPlotColor(colours[t], t);
  }
  graph.SetOverlaid(1);
  graph.Setup().AutoScaleMode = 2;  // keep one absolute range for all
  graph.ShowXRange(0, 1000);
  graph.UpdatePlot(1);
  // Set after UpdatePlot so that the picture uses 0 to 100 whatever range the update chose, which
  // keeps all four traces inside.
  graph.Kit()->setAxisRange(Axis::RightY, 0, 100);
  const QImage image = graph.Kit()->picture();
  for (const uint16_t colour : colours) EXPECT_TRUE(HasColour(image, colour)) << colour;
  EXPECT_EQ(image.pixel(1, 1), chart::Palette::rgb(16));
  // Trace 2 is the one drawn in 17, so hiding it must remove that colour from the picture.
  graph.ShowPlotTrace(0, 2);
  EXPECT_FALSE(HasColour(graph.Kit()->picture(), 17));
}

}  // namespace
