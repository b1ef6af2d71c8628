/*
 * Drives a plot view and its graphs through blow-up, overlay, zoom and link modes, and checks both
 * what a mode changes and what it gives back afterwards. Most tests share a fixture of three
 * stacked graphs and act on it by direct calls or through OnCmdMsg, which reports a command's
 * state when given a CmdUI and carries the command out when given null. Blow-up and the toggling
 * commands work on the selected graph, so tests select one first. The remaining tests cover page
 * settings, painting, export to files and clipboard, and the result of the library's entry
 * function.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "graph/NQPlotGraph.h"
#include "graph/NQPlotView.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/Palette.h"
#include "platform/ui/Services.h"

namespace {

using Graphs = std::vector<std::unique_ptr<NQPlotGraph>>;
using korvane::ui::CmdUI;

// Three points make a triangle that rises from 0 at x0 to top halfway and falls back to 0 at x1,
// so the data spans exactly x0..x1.
void Fill(NQPlotGraph& graph, double x0, double x1, double top) {
  const std::vector<double> x{x0, (x0 + x1) / 2, x1}, y{0, top, 0};
  graph.SetGraphData(x.data(), y.data(), 3, DBL_MAX, -DBL_MAX, 0);
  graph.ShowPlotTrace(1, 0);
}

// A stacking view of three graphs with data; the bottom one shows the X-axis title.
class ViewModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(600, 600);
    for (int i = 0; i < 3; ++i) {
      // The last argument is the slot number. It equals the index in graphs, which is why the
      // tests can pass one number to both G and GetSlotState.
      graphs.push_back(std::make_unique<NQPlotGraph>(&view, 0.0, 0.995, 0.0, 0.33, 3, 10, 10, nullptr, i));
      Fill(*graphs.back(), 0, 1000, 100.0 * (i + 1));
      graphs.back()->ShowXAxis(1, 1, i == 2 ? "Time (min)" : "");
    }
    view.UpdatePage();
  }
  NQPlotGraph& G(int i) { return *graphs[size_t(i)]; }
  // Passing a CmdUI only asks for the state of the command; the mode itself is left as it is.
  // Executing a command takes a null pointer instead.
  CmdUI Update(UINT id) {
    CmdUI ui(id);
    view.OnCmdMsg(id, &ui);
    return ui;
  }

  // Members are destroyed in reverse order of declaration, so the graphs go first, while the view
  // they were built on still exists. Keep the view declared above them.
  NQPlotView view{5};
  Graphs graphs;
};

TEST_F(ViewModesTest, BlowUpTakesTheBottomTitleAboveTheBottomSlotAndGivesEverythingBack) {
  struct Case {
    int slot;
    const char* titleWhileUp;
    const char* titleAfter;
  };
  // Slot 2 owns the title and keeps it throughout. Slots 0 and 1 have an empty title, show the
  // bottom graph's "Time (min)" while blown up, and must be empty again afterwards.
  const Case cases[] = {{2, "Time (min)", "Time (min)"}, {0, "Time (min)", ""}, {1, "Time (min)", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    std::vector<QRectF> before;
    for (int i = 0; i < 3; ++i) before.push_back(G(i).GetGraphPos());
    view.selectGraph(G(c.slot).Kit());
    view.BlowUpGraph(1);
    ASSERT_TRUE(view.InBlowUpMode());
    EXPECT_EQ(view.GetMasterOverlayGraph(), &G(c.slot));
    EXPECT_TRUE(G(c.slot).IsBlownUp());
    EXPECT_EQ(G(c.slot).GetGraphPos(), QRectF(0, 0, 0.995, 0.995));
    EXPECT_EQ(G(c.slot).GetXAxisTitle(), c.titleWhileUp);
    for (int i = 0; i < 3; ++i) {
      // All three slots report kBlownUp although only the chosen graph can be seen: the state
      // marks slots taking part in the mode, not the enlarged graph alone.
      EXPECT_EQ(view.GetSlotState(i), NQPlotView::kBlownUp);
      EXPECT_EQ(G(i).IsVisible() != 0, i == c.slot);
    }
    view.BlowUpGraph(1);  // already on: nothing
    EXPECT_EQ(view.NumVisibleGraph(), 1);

    view.BlowUpGraph(0);
    EXPECT_FALSE(view.InBlowUpMode());
    EXPECT_FALSE(G(c.slot).IsBlownUp());
    EXPECT_EQ(view.GetMasterOverlayGraph(), nullptr);
    EXPECT_EQ(G(c.slot).GetXAxisTitle(), c.titleAfter);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(view.GetSlotState(i), NQPlotView::kNormal);
      EXPECT_TRUE(G(i).IsVisible());
      // Compared with the positions read before the mode was switched on, so leaving blow-up must
      // restore the layout exactly.
      EXPECT_EQ(G(i).GetGraphPos(), before[size_t(i)]);
    }
    // Puts the title back to what SetUp gave this slot, so each case starts from the same axes.
    G(c.slot).ShowXAxis(1, 1, c.slot == 2 ? "Time (min)" : "");
  }
}

TEST_F(ViewModesTest, BlowUpNeedsAnActiveGraphAndLeavesHiddenGraphsHidden) {
  view.BlowUpGraph(1);
  EXPECT_FALSE(view.InBlowUpMode());
  // Hidden before the mode starts, so blow-up must not count this graph among those it hides: its
  // slot stays kNormal and leaving the mode does not show it. Two of the three graphs are then
  // visible.
  G(1).SetVisible(0, 0);
  view.UpdatePage();
  view.selectGraph(G(0).Kit());
  view.BlowUpGraph(1);
  EXPECT_EQ(view.GetSlotState(1), NQPlotView::kNormal);
  view.BlowUpGraph(0);
  EXPECT_FALSE(G(1).IsVisible());
  EXPECT_EQ(view.NumVisibleGraph(), 2);

  // The blown-up graph destroyed: the others come back.
  view.BlowUpGraph(1);
  // The view must notice the loss of its blown-up graph by itself and leave the mode; no
  // BlowUpGraph(0) is called here.
  graphs[0].reset();
  EXPECT_FALSE(view.InBlowUpMode());
  EXPECT_TRUE(G(2).IsVisible());
  EXPECT_EQ(view.GetSlotState(2), NQPlotView::kNormal);
}

TEST_F(ViewModesTest, CommandStatesFollowTheModes) {
  // Each row: the state, then enabled/checked of 28042, 28043, 28022 and enabled of 28019/28020 (-1: left alone).
  struct Row {
    const char* state;
    int remove, blowEnabled, blowChecked, overlayEnabled, overlayChecked, unzoom;
  };
  // Undoes every mode, hidden graph, selection and zoom first, so a row does not depend on the
  // rows before it. The state "active" matches no branch below and therefore means just a selected
  // graph.
  const auto apply = [&](const std::string& state) {
    view.OverlayGraphs(0);
    view.BlowUpGraph(0);
    view.ShowAllGraph(0);
    view.selectGraph(nullptr);
    for (int i = 0; i < 3; ++i) G(i).UnZoomGraph(1);
    if (state == "none") return;
    view.selectGraph(G(0).Kit());
    if (state == "one visible") {
      G(1).SetVisible(0, 0);
      G(2).SetVisible(0, 0);
    } else if (state == "blown up") {
      view.BlowUpGraph(1);
    } else if (state == "overlaid") {
      view.OverlayGraphs(1);
    } else if (state == "zoomed") {
      G(0).ZoomGraph(200, 400);
    }
  };
  // The "blown up" row, for example, reads: remove disabled, blow-up enabled and checked, overlay
  // disabled and unchecked, both unzoom commands disabled.
  const Row rows[] = {
      {"none", -1, 1, 0, 1, 0, 0},    {"active", 1, 1, 0, 1, 0, 0},    {"one visible", 1, 0, -1, 0, 0, 0},
      {"blown up", 0, 1, 1, 0, 0, 0}, {"overlaid", 1, 0, -1, 1, 1, 0}, {"zoomed", 1, 1, 0, 1, 0, 1},
  };
  // A handler may leave a state unset, which differs from switching it off; -1 keeps the two apart
  // in the comparison.
  const auto enabled = [](const CmdUI& ui) { return ui.enabled() ? int(*ui.enabled()) : -1; };
  const auto checked = [](const CmdUI& ui) { return ui.checked() ? *ui.checked() : -1; };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.state);
    apply(r.state);
    EXPECT_EQ(enabled(Update(NQPlotView::kRemoveGraph)), r.remove);
    const CmdUI blow = Update(NQPlotView::kBlowUp);
    EXPECT_EQ(enabled(blow), r.blowEnabled);
    EXPECT_EQ(checked(blow), r.blowChecked);
    const CmdUI overlay = Update(NQPlotView::kOverlay);
    EXPECT_EQ(enabled(overlay), r.overlayEnabled);
    EXPECT_EQ(checked(overlay), r.overlayChecked);
    EXPECT_EQ(enabled(Update(NQPlotView::kZoomOut)), r.unzoom);
    EXPECT_EQ(enabled(Update(NQPlotView::kFullUnzoom)), r.unzoom);
  }
  apply("none");
}

TEST_F(ViewModesTest, ModeCommandsToggleAndNeedAnActiveGraph) {
  // The command counts as handled even though, with no graph selected, it changes nothing.
  EXPECT_TRUE(view.OnCmdMsg(NQPlotView::kBlowUp, nullptr));
  EXPECT_FALSE(view.InBlowUpMode());
  view.selectGraph(G(1).Kit());
  view.OnCmdMsg(NQPlotView::kBlowUp, nullptr);
  EXPECT_TRUE(view.InBlowUpMode());
  view.OnCmdMsg(NQPlotView::kBlowUp, nullptr);
  EXPECT_FALSE(view.InBlowUpMode());
  view.OnCmdMsg(NQPlotView::kOverlay, nullptr);
  EXPECT_TRUE(view.AreGraphsOverlaid());
  view.OnCmdMsg(NQPlotView::kOverlay, nullptr);
  EXPECT_FALSE(view.AreGraphsOverlaid());
}

// Records the zooms the view passes on.
class LinkedView : public NQPlotView {
 public:
  LinkedView() : NQPlotView(5) {}
  void ViewZoomed(double a, double b) override { zoomed.push_back({a, b}); }
  std::vector<std::pair<double, double>> zoomed;
};

// Four graphs separate the conditions: 0 is linked and visible, 1 is the same but already zoomed,
// 2 is linked but hidden, 3 is visible but not linked.
TEST(ViewLinkTest, ZoomViewActsOnlyInLinkModeAndReachesVisibleLinkedGraphs) {
  LinkedView view;
  view.resize(600, 600);
  Graphs graphs;
  NQPlotSetup setup;
  // With rounding of the X axis off, the ranges read back can be compared for equality with those
  // passed in.
  setup.RoundXAxis = 0;
  for (int i = 0; i < 4; ++i) {
    graphs.push_back(std::make_unique<NQPlotGraph>(&view, 0.0, 0.995, 0.0, 0.25, 1, 0, 0, &setup, i));
    Fill(*graphs.back(), 0, 1000, 100);
    graphs.back()->SetLinkMode(i != 3);  // the last graph is not linked
  }
  graphs[2]->SetVisible(0, 0);     // linked but hidden
  graphs[1]->ZoomGraph(500, 900);  // its own stack already holds a level
  view.selectGraph(graphs[0]->Kit());

  view.ZoomView(100, 300);
  view.UnzoomView(1);
  EXPECT_EQ(graphs[0]->GetZoomLevel(), 0);  // link mode off: nothing
  view.SetViewLinkMode(1);
  view.ZoomView(100, 300);
  double a = 0, b = 0;
  // Graph 1 goes from level 1 to 2 because the linked zoom is pushed on top of its own. Graphs 2
  // and 3 stay at level 0 with their full range from 0.
  const int levels[] = {1, 2, 0, 0};
  const double from[] = {100, 100, 0, 0};
  for (int i = 0; i < 4; ++i) {
    graphs[size_t(i)]->GetCurXRange(&a, &b);
    EXPECT_EQ(graphs[size_t(i)]->GetZoomLevel(), levels[i]) << i;
    EXPECT_EQ(a, from[i]) << i;
  }
  view.UnzoomView(0);
  EXPECT_EQ(graphs[0]->GetZoomLevel(), 0);
  graphs[1]->GetCurXRange(&a, &b);
  EXPECT_EQ(graphs[1]->GetZoomLevel(), 1);
  EXPECT_EQ(a, 500);                 // its own previous range
  EXPECT_TRUE(view.zoomed.empty());  // the view's own zooms are not announced back

  // SetXAll reaches the hidden linked graph too, and empties every stack.
  graphs[0]->SetXAll(50, 250, 0);
  // The three linked graphs take the new maximum of 250, the hidden one included; graph 3 is not
  // linked and keeps the 1000 of its data.
  const double xmax[] = {250, 250, 250, 1000};
  for (int i = 0; i < 4; ++i) {
    graphs[size_t(i)]->GetXRange(&a, &b);
    EXPECT_EQ(b, xmax[i]) << i;
  }
  EXPECT_EQ(graphs[1]->GetZoomLevel(), 0);
}

TEST_F(ViewModesTest, SettingsReachEveryGraphAndThePageBackgroundIsPainted) {
  view.SetAllGraphPeakBoundsOn(1);
  view.SetAllGraphsPeakLabelStyle(2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(G(i).Setup().PeakBoundsOn, 1);
    EXPECT_EQ(G(i).Setup().PeakLabelStyle, 2);
  }
  view.SetPageBckgrnd(12);
  EXPECT_EQ(view.GetPageBckgrnd(), 12);
  EXPECT_EQ(view.background(), 12);
}

TEST_F(ViewModesTest, ResizingRefitsEveryGraphsPlotBelowItsTitle) {
  view.show();
  view.UpdatePage();
  std::vector<double> tops;
  for (int i = 0; i < 3; ++i) tops.push_back(G(i).Setup().PlotAreaY1);
  view.resize(600, 300);  // the titles keep their pixel height: the plots start lower, as a share of the window
  for (int i = 0; i < 3; ++i) EXPECT_GT(G(i).Setup().PlotAreaY1, tops[size_t(i)]) << i;
}

TEST_F(ViewModesTest, BlownUpGraphFillsThePageTo0995) {
  view.SetPageBckgrnd(12);
  // Graphs and page get different colours, so a pixel tells which of the two painted it.
  for (int i = 0; i < 3; ++i) G(i).SetGraphBckgrnd(3);
  view.show();
  view.selectGraph(G(0).Kit());
  view.BlowUpGraph(1);
  const QImage page = view.grab().toImage();
  const QColor graph = chart::Palette::color(3), bare = chart::Palette::color(12);
  const int w = page.width(), h = page.height();
  // For a picture 600 pixels wide the edge is at int(597) = 597. The test probes 595, which must
  // still be graph, and 599, the last column, which must be bare page. The two pixels of margin
  // keep the probe off the boundary itself.
  const int edgeX = int(w * 0.995), edgeY = int(h * 0.995);
  EXPECT_EQ(page.pixelColor(1, 1), graph);
  EXPECT_EQ(page.pixelColor(edgeX - 2, h / 2), graph);
  EXPECT_EQ(page.pixelColor(w / 2, edgeY - 2), graph);
  EXPECT_EQ(page.pixelColor(w - 1, h / 2), bare);
  EXPECT_EQ(page.pixelColor(w / 2, h - 1), bare);
}

TEST_F(ViewModesTest, PagePicturesMatchTheWindowAndTheClipboardGetsPngAndSvg) {
  view.show();
  QTemporaryDir dir;
  const std::string png = dir.filePath("page.png").toStdString();
  ASSERT_EQ(view.SavePageToMeta(png.c_str()), 1);
  const QImage saved(QString::fromStdString(png));
  // The file may load in another pixel format than the grab has; converting first leaves only the
  // picture itself to compare.
  const QImage grabbed = view.grab().toImage().convertToFormat(saved.format());
  EXPECT_EQ(saved, grabbed);

  // Without a name the save dialog asks; a cancelled dialog writes nothing.
  const std::string svg = dir.filePath("page.svg").toStdString();
  korvane::ui::SetFileDialogScript(
      [&](const korvane::ui::FileDialogRequest&) { return std::vector<std::string>{svg}; });
  EXPECT_EQ(view.SavePageToMeta(nullptr), 1);
  korvane::ui::SetFileDialogScript([](const korvane::ui::FileDialogRequest&) { return std::vector<std::string>{}; });
  EXPECT_EQ(view.SavePageToMeta(nullptr), 0);
  // The script is held outside this test, so it is cleared here lest later dialogs get its answer.
  korvane::ui::SetFileDialogScript(nullptr);
  QSvgRenderer renderer(QString::fromStdString(svg));
  EXPECT_TRUE(renderer.isValid());

  const std::string pdf = dir.filePath("page.pdf").toStdString();
  ASSERT_EQ(view.SavePageToMeta(pdf.c_str()), 1);
  QFile file(QString::fromStdString(pdf));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // The search for "/Type /Page" also finds "/Type /Pages", the node of the page tree. With one
  // page and one such node the counts are 2 - 1 = 1.
  EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), 1) << "one page";
  EXPECT_EQ(view.SavePageToMeta(dir.filePath("page.emf").toStdString().c_str()), 0);

  view.CopyPageToClip();
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_FALSE(mime->data("image/png").isEmpty());
  EXPECT_TRUE(mime->data("image/svg+xml").startsWith("<?xml"));
}

TEST(GraphLibraryTest, EntryStartsAndStopsForProcessesOnly) {
  // Each pair holds a reason and the expected result: 0 to 3 return 1, while 4 and 99 return 0.
  const uint32_t reasons[][2] = {{1, 1}, {2, 1}, {3, 1}, {0, 1}, {4, 0}, {99, 0}};
  for (const auto& r : reasons) EXPECT_EQ(VXGraphEntry(r[0]), int(r[1])) << r[0];
}

}  // namespace
