/*
 * Exercises the graph's commands: the popup menu, update handlers, zooming, peak markers, scaling,
 * texts, hiding and the object editors. Most commands take no arguments and work from state set
 * beforehand: the click position in the static rRMouseX and rRMouseY, the selection box, the kit's
 * selected object or the shown cursors. A test sets that state, runs the command directly or
 * through OnCmdMsg, and checks the graph, kit or view. The click position is shared by all graphs
 * and outlives a test, so it must be set before each command that reads it. Dialogs and message
 * boxes run from scripts, without a user.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>
#include <cfloat>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graph/GraphObjects.h"
#include "graph/NQPlotGraph.h"
#include "graph/NQPlotTrace.h"
#include "graph/NQPlotView.h"
#include "graph/PeakLabels.h"
#include "graph/ui/GraphDialogWnds.h"
#include "graph/VXDataCursors.h"
#include "graph/ui/logic/ObjectEditDlg.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/Palette.h"
#include "platform/ui/QtText.h"
#include "platform/ui/Services.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/StringTable.h"
#include "platform/ui/testing/ScriptedBoxes.h"

namespace {

using korvane::ui::CmdUI;
using korvane::ui::DialogBase;
using korvane::ui::IDCANCEL;
using korvane::ui::IDOK;
using korvane::ui::MenuModel;

// A graph over X 0..800 with two stacked trace bands of 100 each (Y 0..200 on the right axis).
class CommandGraph : public NQPlotGraph {
 public:
  // The kit's right axis covers both bands, while YMin and YMax in the setup give the height of
  // one. Trace 0 thus has Y 0 to 100 and trace 1 has 100 to 200: a click at 20 hits trace 0, 150
  // hits trace 1, and 250 hits neither.
  explicit CommandGraph(NQPlotView* view, uint16_t markers = 4)
      : NQPlotGraph(view, 0.0, 0.995, 0.0, 0.99, 2, markers, 8, nullptr, 0) {
    Kit()->resize(1000, 500);
    for (uint16_t t = 0; t < 2; ++t) {
      const std::vector<double> x{0, 400, 800}, y{0, 50, 0};
      SetGraphData(x.data(), y.data(), 3, DBL_MAX, -DBL_MAX, t);
      ShowPlotTrace(1, t);
    }
    ShowXRange(0, 800);
    Kit()->setAxisRange(chart::Axis::RightY, 0, 200);
    Setup().YMin = 0, Setup().YMax = 100;
  }
  using NQPlotGraph::AllocPeakObject;
  using NQPlotGraph::EditObject;
  using NQPlotGraph::FindPeakObject;
  using NQPlotGraph::FreePeakObject;
  using NQPlotGraph::ZoomBox;
  // The kit pixel at the centre of an object.
  QPoint CentreOf(uint16_t object) const {
    // The kit gives an object's box as fractions of its own size. In a 1000 by 500 kit, a centre
    // at 0.3, 0.5 becomes the pixel 300, 250.
    const QRectF r = Kit()->objectRect(object);
    return QPoint(int(r.center().x() * Kit()->width()), int(r.center().y() * Kit()->height()));
  }
};

// Runs the graph's dialogs headless with a script; restores the default runner afterwards.
class ScriptedDialogs {
 public:
  // The runner replaces a setting shared by the whole program and keeps a pointer to this object,
  // so the object must stay in place and outlive every dialog opened meanwhile. The script's
  // return value ends the dialog and so becomes the result the graph sees.
  explicit ScriptedDialogs(std::function<int(DialogBase&)> script) {
    vxgraphdlg::SetDialogRunner([this, script](DialogBase& d, QWidget*) {
      ++runs;
      d.setHeadlessScript([&, script](DialogBase& dlg) { dlg.EndDialog(script(dlg)); });
      return d.DoModal();
    });
  }
  // Without this, later tests would call a runner whose object is gone.
  ~ScriptedDialogs() { vxgraphdlg::SetDialogRunner(nullptr); }
  int runs = 0;
};

// Null empties the clipboard. It is shared by all tests, so those that depend on it set it
// explicitly rather than assume it is empty.
void SetClipboard(const char* text) {
  if (text)
    korvane::ui::SetClipboardText(text);
  else
    QGuiApplication::clipboard()->clear();
}

// Separators have id 0 and are left out, so the result can be compared with a plain set of command
// ids.
std::set<UINT> Enabled(const MenuModel& menu) {
  std::set<UINT> ids;
  for (int i = 0; i < menu.count(); ++i)
    if (menu.idAt(i) != 0 && menu.enabledAt(i)) ids.insert(menu.idAt(i));
  return ids;
}

TEST(GraphCommandTest, PopupHasTheMenuOrderAndTheStringsAreRegistered) {
  NQPlotGraph::RegisterGraphCommands();
  const MenuModel menu(NQPlotGraph::GraphPopupMenu());
  std::vector<UINT> ids;
  for (int i = 0; i < menu.count(); ++i) ids.push_back(menu.idAt(i));
  // The zeros are separators, so both the order and the grouping of the commands are fixed here.
  EXPECT_EQ(ids, (std::vector<UINT>{28019, 28020, 0, 28042, 0, 28088, 28089, 0, 28068, 28086, 0, 28085, 28084, 57637,
                                    28083, 0, 28066}));
  EXPECT_EQ(menu.textAt(menu.find(57637)), "&Paste Text");
  // One string holds two texts, split by the line break: the longer description first, then the
  // short name.
  EXPECT_EQ(korvane::ui::LoadString(28042), "Remove seleted trace from display\nRemove Trace");
  ASSERT_NE(korvane::ui::FindCommand(28066), nullptr);
  EXPECT_EQ(korvane::ui::FindCommand(28066)->menuText, "Delete All Te&xt");
}

TEST(GraphCommandTest, ContextMenuEnableMatrix) {
  enum Target { kEmpty, kAnnotation, kPeakLabel };
  constexpr UINT kUnzoom = 28019, kFull = 28020, kRemove = 28042, kCopyData = 28088, kPasteData = 28089, kAdd = 28068,
                 kEdit = 28086, kCut = 28085, kCopy = 28084, kPaste = 57637, kDelete = 28083, kDeleteAll = 28066;
  const struct Case {
    const char* name;
    Target target;
    int copyPaste;
    const char* clipboard;
    bool zoomed;
    bool secondVisible;
    std::set<UINT> enabled;
  } cases[] = {
      {"empty area", kEmpty, 0, nullptr, false, false, {kAdd, kPaste, kDeleteAll}},
      {"annotation", kAnnotation, 0, nullptr, false, false, {kEdit, kCut, kCopy, kPaste, kDelete, kDeleteAll}},
      {"peak label", kPeakLabel, 0, nullptr, false, false, {kCopy, kPaste}},
      {"paste with text",
       kEmpty,
       1,
       "t",
       true,
       true,
       {kUnzoom, kFull, kRemove, kCopyData, kPasteData, kAdd, kPaste, kDeleteAll}},
      {"paste without text", kEmpty, 1, nullptr, false, true, {kRemove, kCopyData, kAdd, kDeleteAll}},
  };
  for (const Case& c : cases) {
    NQPlotView view(5);
    view.resize(1000, 1000);
    CommandGraph graph(&view);
    CommandGraph other(&view);
    // The second graph always exists, and only its visibility varies, since that decides whether
    // the clicked graph may be removed.
    other.ShowGraph(c.secondVisible);
    view.SupportCopyAndPaste(c.copyPaste);
    SetClipboard(c.clipboard);
    if (c.zoomed) graph.ZoomGraph(100, 200);
    QPoint at(5, 5);  // above the plot: nothing there
    if (c.target == kAnnotation) {
      const uint16_t text = graph.AddGraphText("note", 300, 20, 0);
      at = graph.CentreOf(text);
    } else if (c.target == kPeakLabel) {
      graph.PeakLabelPool()->SetText(0, "P1", 14, 300, 150);
      // The label must be shown before its centre is taken, as the click has to land on a visible
      // object.
      graph.PeakLabelPool()->ShowOne(0, 1);
      at = graph.CentreOf(graph.PeakLabelPool()->GetTextObject(0));
    }
    MenuModel menu(NQPlotGraph::GraphPopupMenu());
    graph.PrepareContextMenu(at, menu);
    EXPECT_EQ(Enabled(menu), c.enabled) << c.name;
    // Preparing the menu also makes the clicked graph active and stores the click in data units,
    // which is where the menu's commands later read it.
    EXPECT_EQ(view.GetActiveGraph(), &graph) << c.name;
    const QPointF data = graph.Kit()->dataPosition(at);
    EXPECT_DOUBLE_EQ(NQPlotGraph::rRMouseX, data.x()) << c.name;
    EXPECT_DOUBLE_EQ(NQPlotGraph::rRMouseY, data.y()) << c.name;
  }
}

TEST(GraphCommandTest, TheSelectedGraphsTitleShowsTheFocusColour) {
  NQPlotView view(5);
  view.resize(1000, 1000);
  CommandGraph first(&view), second(&view);
  for (CommandGraph* g : {&first, &second}) g->ShowPlotTitle(1, "WWWWWWWW");
  MenuModel menu(NQPlotGraph::GraphPopupMenu());
  first.PrepareContextMenu(QPoint(5, 5), menu);
  // The second click moves the selection, so the first graph has to give up the focus colour it
  // got just before. Clicking only one graph would not test that.
  second.PrepareContextMenu(QPoint(5, 5), menu);
  // The colours found in each title's box.
  const auto inks = [](CommandGraph& g) {
    // Rendered pixels are collected, not the stored line colour, so this also proves that the
    // picture follows the selection.
    const QImage image = g.Kit()->picture();
    const QRectF r = g.Kit()->objectRect(g.TitleObject());
    std::set<QRgb> found;
    for (int y = int(r.top() * image.height()); y < int(r.bottom() * image.height()); ++y)
      for (int x = int(r.left() * image.width()); x < int(r.right() * image.width()); ++x)
        found.insert(image.pixel(x, y));
    return found;
  };
  const QRgb focused = chart::Palette::rgb(10), other = chart::Palette::rgb(18);
  const std::set<QRgb> selected = inks(second), unselected = inks(first);
  EXPECT_TRUE(selected.count(focused));
  EXPECT_FALSE(selected.count(other));
  EXPECT_TRUE(unselected.count(other));
  EXPECT_FALSE(unselected.count(focused));
}

TEST(GraphCommandTest, UpdateHandlersTickAndEnable) {
  NQPlotView view(5);
  CommandGraph graph(&view);
  // With a CmdUI the message only asks for the command's state; with a null pointer, as in other
  // tests, it runs the command. A new CmdUI each time keeps an earlier answer from leaking into
  // the next.
  const auto update = [&](UINT id) {
    CmdUI ui(id);
    EXPECT_TRUE(graph.OnCmdMsg(id, &ui)) << id;
    return ui;
  };
  // These two are ticked by turns with SelMode: 28021 while it is 0, 28026 once it is 1.
  EXPECT_EQ(update(28021).checked(), 1);
  EXPECT_EQ(update(28026).checked(), 0);
  graph.Setup().SelMode = 1;
  EXPECT_EQ(update(28026).checked(), 1);
  // Both ids follow the same setting, PeakLabelOn, so they change together.
  for (const UINT id : {28034u, 28035u}) EXPECT_EQ(update(id).checked(), 0) << id;
  graph.Setup().PeakLabelOn = 1;
  for (const UINT id : {28034u, 28035u}) EXPECT_EQ(update(id).checked(), 1) << id;
  graph.ShowGrid(1);
  EXPECT_EQ(update(28036).checked(), 1);
  EXPECT_EQ(update(28037).checked(), 0);
  graph.SetOverlaid(1);
  graph.SetBlownUp(1);
  EXPECT_EQ(update(28022).checked(), 1);
  EXPECT_EQ(update(28043).checked(), 1);
  // Removal is refused while this is the view's only graph and allowed as soon as another joins
  // it.
  EXPECT_EQ(update(28042).enabled(), false);
  CommandGraph second(&view);
  EXPECT_EQ(update(28042).enabled(), true);
  SetClipboard(nullptr);
  EXPECT_EQ(update(57637).enabled(), false);
  SetClipboard("x");
  EXPECT_EQ(update(57637).enabled(), true);
  // Ids the graph does not answer go on to the next target.
  EXPECT_FALSE(graph.OnCmdMsg(28038, nullptr));
  CmdUI ui(28055);
  EXPECT_FALSE(graph.OnCmdMsg(28055, &ui));
}

TEST(GraphCommandTest, SelModeTogglesToOneOnlyFromZero) {
  CommandGraph graph(nullptr);
  // This is not a flip of the lowest bit: 2 and 7 go to 0 just as 1 does, and only 0 turns the
  // mode on.
  const uint16_t cases[][2] = {{0, 1}, {1, 0}, {2, 0}, {7, 0}};
  for (const auto& c : cases) {
    graph.Setup().SelMode = c[0];
    EXPECT_TRUE(graph.OnCmdMsg(28026, nullptr));
    EXPECT_EQ(graph.Setup().SelMode, c[1]) << c[0];
  }
}

TEST(GraphCommandTest, ZoomInRangeCentresOnTheCursorAndStartsAtZero) {
  const struct {
    double min, max;
    uint16_t cursor;  // 0: none
    double at, from, to;
  } cases[] = {
      {100, 200, 0, 0, 140, 160},
      {100, 200, 1, 110, 100, 120},
      {100, 200, 2, 180, 170, 190},
      {0, 100, 1, 5, 0, 15},
  };
  for (const auto& c : cases) {
    CommandGraph graph(nullptr);
    graph.ShowXRange(c.min, c.max);
    if (c.cursor) {
      graph.DataCursors()->ShowCursors(c.cursor, 1);
      graph.SetDataCursorLocation(c.cursor, c.at);
      // If the cursor were not shown, the range would be centred on the middle and the row would
      // test the wrong case.
      ASSERT_TRUE(graph.DataCursors()->IsCursorShown(c.cursor));
    }
    double from = -1, to = -1;
    graph.GetZoomInRange(&from, &to);
    EXPECT_NEAR(from, c.from, 1e-9) << c.cursor << " " << c.at;
    EXPECT_NEAR(to, c.to, 1e-9) << c.cursor << " " << c.at;
  }
}

TEST(GraphCommandTest, ZoomInUsesTheBoxInSelectionModeAndTheCentreOtherwise) {
  CommandGraph graph(nullptr);
  graph.ShowXRange(100, 200);
  graph.OnZoom();
  double a = 0, b = 0;
  graph.GetCurXRange(&a, &b);
  EXPECT_NEAR(a, 140, 1e-9);
  EXPECT_NEAR(b, 160, 1e-9);
  EXPECT_EQ(graph.GetZoomLevel(), 1);

  graph.Setup().SelMode = 1;
  graph.OnZoom();  // no box: nothing
  EXPECT_EQ(graph.GetZoomLevel(), 1);
  // The arguments are two corners, X then Y for each. Only the X values matter for the zoom, which
  // must give exactly 145 to 150.
  graph.ZoomBox(145, 80, 150, 20);
  ASSERT_TRUE(graph.GetSelBox().shown);
  EXPECT_TRUE(graph.OnCmdMsg(28018, nullptr));
  graph.GetCurXRange(&a, &b);
  EXPECT_EQ(a, 145);
  EXPECT_EQ(b, 150);
  // A zoom uses up the box, both in the graph's state and in the kit. The next zoom in selection
  // mode therefore does nothing, and the level stays at 2.
  EXPECT_FALSE(graph.GetSelBox().shown);
  EXPECT_FALSE(graph.Kit()->objectVisible(graph.SelBoxObject()));
  graph.OnZoom();  // the box is gone
  EXPECT_EQ(graph.GetZoomLevel(), 2);
  graph.OnUnzoom();
  EXPECT_EQ(graph.GetZoomLevel(), 1);
  // Returns to level 0, the full range, whereas OnUnzoom goes back a single level.
  graph.OnDisplayAll();
  EXPECT_EQ(graph.GetZoomLevel(), 0);
}

// Records the unzooms a graph reports to its view.
class LinkedView : public NQPlotView {
 public:
  LinkedView() : NQPlotView(5) {}
  void ViewUnzoomed(int full) override { unzooms.push_back(full); }
  void OnEditCopyData() override { unzooms.push_back(10); }
  void OnEditPasteData() override { unzooms.push_back(11); }
  std::vector<int> unzooms;
};

TEST(GraphCommandTest, UnzoomsReachTheViewOnlyInLinkMode) {
  LinkedView view;
  CommandGraph graph(&view);
  graph.OnUnzoom();
  graph.OnDisplayAll();
  // The same two commands run before and after link mode is switched on, so the mode is the only
  // difference between no reports and the 0 and 1 that follow.
  EXPECT_TRUE(view.unzooms.empty());
  view.SetViewLinkMode(1);
  graph.OnUnzoom();
  graph.OnDisplayAll();
  graph.OnCopyTraceData();
  graph.OnPastTraceData();
  EXPECT_EQ(view.unzooms, (std::vector<int>{0, 1, 10, 11}));
}

TEST(GraphCommandTest, AddPeakMarksTheBoxWithTheNextFreeMarker) {
  CommandGraph graph(nullptr, 4);
  graph.Setup().SelMode = 1;
  graph.OnAddPeak();  // no box
  EXPECT_EQ(graph.GetPeakObject(0)->m_bFree, 1);
  // Takes markers 0 to 2, so the peak must get marker 3, whose number also appears in its text.
  for (int i = 0; i < 3; ++i) graph.AllocPeakObject();
  graph.ZoomBox(300, 180, 340, 120);  // trace 1's band
  graph.Setup().YMin = 0, graph.Setup().YMax = 100;
  // Puts trace 1 in the upper band, which starts at 100. The box at Y 120 to 180 lies inside it,
  // so the marker belongs to trace 1.
  graph.GetTrace(1)->m_rSecondOffset = 100;
  graph.OnAddPeak();
  const PeakObject& m = *graph.GetPeakObject(3);
  ASSERT_EQ(m.m_bFree, 0);
  EXPECT_EQ(m.m_nTraceIndex, 1);
  EXPECT_EQ(korvane::ui::FromQt(graph.Kit()->text(m.m_pLabel->m_hText)), "Peak 3");
  EXPECT_TRUE(graph.Kit()->objectVisible(m.m_pLabel->m_hText));
  // The label stands midway between the box's sides, (300 + 340) / 2 = 320, and at 200, the top of
  // the band.
  EXPECT_EQ(m.m_pLabel->m_rX, 320);
  EXPECT_EQ(m.m_pLabel->m_rY, 200);
  const struct {
    const PeakLine* line;
    double x1, x2, y1, y2;
  } lines[] = {{m.m_pLeftBound.get(), 300, 300, 100, 110},
               {m.m_pRightBound.get(), 340, 340, 100, 110},
               {m.m_pBaseline.get(), 300, 340, 100, 100}};
  for (const auto& l : lines) {
    EXPECT_EQ(l.line->m_rX1, l.x1);
    EXPECT_EQ(l.line->m_rX2, l.x2);
    EXPECT_NEAR(l.line->m_rY1, l.y1, 1e-9);
    EXPECT_NEAR(l.line->m_rY2, l.y2, 1e-9);
  }
  graph.OnAddPeak();  // every marker in use: nothing changes
  EXPECT_EQ(graph.AllocPeakObject(), -1);
}

TEST(GraphCommandTest, PeakMarkersAllocateFreeAndAreFoundWithinInclusiveBounds) {
  CommandGraph graph(nullptr, 2);
  EXPECT_EQ(graph.AllocPeakObject(), 0);
  EXPECT_EQ(graph.AllocPeakObject(), 1);
  EXPECT_EQ(graph.AllocPeakObject(), -1);  // all in use
  graph.FreePeakObject(0);
  graph.FreePeakObject(7);  // out of range: nothing
  graph.FreePeakObject(-1);
  EXPECT_EQ(graph.GetPeakObject(0)->m_bFree, 1);
  // A freed marker is handed out again before anything else: index 0 returns although 1 is still
  // in use.
  EXPECT_EQ(graph.AllocPeakObject(), 0);

  // Marker 0 on trace 0 from 100 to 200, marker 1 on trace 1 over the same X.
  for (uint16_t i = 0; i < 2; ++i) {
    PeakObject& m = *graph.GetPeakObject(i);
    m.m_nTraceIndex = i;
    // SetPosition takes both X values first and then both Y values, so this is a vertical line at
    // 100. ZoomBox orders its arguments differently.
    m.m_pLeftBound->SetPosition(100, 100, 0, 10);
    m.m_pRightBound->SetPosition(200, 200, 0, 10);
  }
  const struct {
    double x, y;
    int16_t found;
  } cases[] = {{100, 20, 0},    {200, 20, 0},  {150, 20, 0},  {99.9, 20, -1},
               {200.1, 20, -1}, {150, 120, 1}, {150, 250, -1}};
  for (const auto& c : cases) {
    NQPlotGraph::rRMouseX = c.x, NQPlotGraph::rRMouseY = c.y;
    EXPECT_EQ(graph.FindPeakObject(), c.found) << c.x << "," << c.y;
  }
  // Both markers now cover the click, but only marker 0 is in use, so that is the one deleted.
  // Afterwards nothing is found, although marker 1 still lies there.
  graph.GetPeakObject(1)->m_nTraceIndex = 0;
  graph.GetPeakObject(1)->m_bFree = 1;  // free markers are never found
  NQPlotGraph::rRMouseX = 150, NQPlotGraph::rRMouseY = 20;
  graph.OnDeletePeak();
  EXPECT_EQ(graph.GetPeakObject(0)->m_bFree, 1);
  EXPECT_EQ(graph.FindPeakObject(), -1);
}

TEST(GraphCommandTest, ScaleCommandsBlowTheVisibleTraceUnderTheClick) {
  CommandGraph graph(nullptr);
  // Each rescale recomputes the Y range: the click is given in bands of 100 again every time.
  const auto scale = [&](void (NQPlotGraph::*command)(), double y) {
    graph.Setup().YMin = 0, graph.Setup().YMax = 100;
    NQPlotGraph::rRMouseX = 300, NQPlotGraph::rRMouseY = y;
    (graph.*command)();
  };
  // Up doubles the factor and down halves it: 1 to 2, then 1, then 0.5. Normalizing goes straight
  // back to 1 from any value.
  scale(&NQPlotGraph::OnScaleUp, 150);  // trace 1's band
  EXPECT_EQ(graph.GetTrace(1)->m_rBlowFactor, 2.0);
  EXPECT_EQ(graph.GetTrace(0)->m_rBlowFactor, 1.0);
  scale(&NQPlotGraph::OnScaleDown, 150);
  scale(&NQPlotGraph::OnScaleDown, 150);
  EXPECT_EQ(graph.GetTrace(1)->m_rBlowFactor, 0.5);
  scale(&NQPlotGraph::OnNormalize, 150);
  EXPECT_EQ(graph.GetTrace(1)->m_rBlowFactor, 1.0);
  scale(&NQPlotGraph::OnScaleUp, 250);  // above every band: nothing
  graph.ShowPlotTrace(0, 1);
  scale(&NQPlotGraph::OnScaleUp, 150);  // trace 1 hidden: its band is gone
  EXPECT_EQ(graph.GetTrace(0)->m_rBlowFactor, 1.0);
  EXPECT_EQ(graph.GetTrace(1)->m_rBlowFactor, 1.0);
}

TEST(GraphCommandTest, FreeTextAtTheClickNamesTraceAndPosition) {
  CommandGraph graph(nullptr);
  NQPlotGraph::rRMouseX = 312.34, NQPlotGraph::rRMouseY = 20.06;
  graph.OnAddText();
  const uint16_t text = graph.TextHandle(0);
  // The text is the trace index, then X and Y rounded to one decimal: 312.34 becomes 312.3 and
  // 20.06 becomes 20.1. The annotation itself stands at the unrounded click.
  EXPECT_EQ(korvane::ui::FromQt(graph.Kit()->text(text)), "0: 312.3, 20.1");
  double x = 0, y = 0, x2 = 0, y2 = 0;
  graph.Kit()->objectPosition(text, x, y, x2, y2);
  EXPECT_DOUBLE_EQ(x, 312.34);
  EXPECT_DOUBLE_EQ(y, 20.06);
  NQPlotGraph::rRMouseY = 500;  // no trace: nothing
  graph.OnAddText();
  EXPECT_FALSE(graph.Kit()->objectVisible(graph.TextHandle(1)));
}

TEST(GraphCommandTest, HideLabelFreesMarkersAndHidesOnlyAnnotations) {
  CommandGraph graph(nullptr);
  const int16_t marker = graph.AllocPeakObject();
  PeakObject& m = *graph.GetPeakObject(uint16_t(marker));
  m.ShowPeakObj(1, 1);
  // OnHideLabel acts on the kit's selected object, so each part selects its target first.
  // Selecting a marker's label frees the whole marker, an annotation is hidden, and a trace's plot
  // is left alone.
  graph.Kit()->selectObject(m.m_pLabel->m_hText);
  graph.OnHideLabel();
  EXPECT_EQ(m.m_bFree, 1);

  const uint16_t text = graph.AddGraphText("note", 100, 20, 0);
  graph.Kit()->selectObject(text);
  graph.OnHideLabel();
  EXPECT_FALSE(graph.Kit()->objectVisible(text));

  const uint16_t plot = graph.GetTrace(0)->PlotObject();
  graph.Kit()->selectObject(plot);
  graph.OnHideLabel();
  EXPECT_TRUE(graph.Kit()->objectVisible(plot));
}

TEST(GraphCommandTest, HideKeepsTheLastVisibleGraphAndSelectsTheLastOne) {
  NQPlotView view(5);
  CommandGraph a(&view), b(&view), c(&view);
  view.selectGraph(b.Kit());
  // Hiding the active graph takes the focus colour from its title and passes the selection to the
  // last visible graph: c first, and a once c is hidden as well.
  b.OnHideGraph();  // the view's active graph goes
  EXPECT_FALSE(b.IsVisible());
  EXPECT_EQ(b.Kit()->lineColor(b.TitleObject()), b.Setup().NotFocusedColor);
  EXPECT_EQ(view.GetActiveGraph(), &c);
  c.OnHide();
  EXPECT_FALSE(c.IsVisible());
  EXPECT_EQ(view.GetActiveGraph(), &a);
  a.OnHide();  // the last visible graph stays
  EXPECT_TRUE(a.IsVisible());
  EXPECT_EQ(view.NumVisibleGraph(), 1);
}

TEST(GraphCommandTest, EditObjectByKitType) {
  CommandGraph graph(nullptr);
  chart::GraphWidget& kit = *graph.Kit();
  std::vector<UINT> dialogs;
  ScriptedDialogs scripted([&](DialogBase& d) {
    dialogs.push_back(d.templateId());
    // One script serves both editors and tells them apart by template id, since the control ids
    // belong to the particular dialog.
    if (d.templateId() == VXTextObjectDlg::IDD) {
      d.SetDlgItemText(VXTextObjectDlg::IDC_TEXT, "Mass (m/z)");
      d.controls().setCurSel(VXTextObjectDlg::IDC_COLOR, 5);
      d.SetDlgItemText(VXTextObjectDlg::IDC_SIZE, "14");
      d.CheckDlgButton(VXTextObjectDlg::IDC_ITALIC, 1);
    } else {
      d.controls().setCurSel(VXPlotObjectDlg::IDC_COLOR, 4);
      // The type list is addressed by position, not by type number: entry 3 gives plot type 6
      // below. For the colours, position and number are the same.
      d.controls().setCurSel(VXPlotObjectDlg::IDC_TYPE, 3);
      d.SetDlgItemText(VXPlotObjectDlg::IDC_WIDTH, "3");
    }
    // OnOK checks and accepts the fields. Its end code is returned because the runner ends the
    // dialog with the script's result, and another value would replace it.
    d.OnOK();
    return d.endCode();
  });
  // Tick labels have no editor, so no dialog may open.
  graph.EditObject(kit.tickLabelObject(chart::Axis::X), int(chart::ObjectType::TickLabels));
  EXPECT_TRUE(dialogs.empty());

  const uint16_t title = graph.XAxis()->m_hTitle;
  graph.EditObject(title, int(chart::ObjectType::Text));
  EXPECT_EQ(korvane::ui::FromQt(kit.text(title)), "Mass (m/z)");
  EXPECT_EQ(graph.GetXAxisTitle(), "Mass (m/z)");
  EXPECT_EQ(kit.font(title).size, 14);
  EXPECT_TRUE(kit.font(title).italic);
  // Only the X title was edited, yet its colour goes to all three axis titles and to the setup,
  // because they share one title colour.
  for (const PlotAxis* axis : {graph.XAxis(), graph.LeftYAxis(), graph.RightYAxis()})
    EXPECT_EQ(kit.lineColor(axis->m_hTitle), 5);
  EXPECT_EQ(graph.Setup().AxisTitleColor, 5);

  // No object is passed to OnConfigPlot: the click in trace 1's band picks the trace, whose plot
  // becomes the selected object and is then edited.
  NQPlotGraph::rRMouseX = 300, NQPlotGraph::rRMouseY = 150;
  graph.OnConfigPlot();
  const uint16_t plot = graph.GetTrace(1)->PlotObject();
  EXPECT_EQ(kit.selectedObject(), plot);
  EXPECT_EQ(graph.GetPlotColor(1), 4);
  EXPECT_EQ(graph.GetPlotType(1), 6);
  EXPECT_EQ(kit.plotStyle(plot).width, 3);
  EXPECT_EQ(dialogs, (std::vector<UINT>{VXTextObjectDlg::IDD, VXPlotObjectDlg::IDD}));
}

TEST(GraphCommandTest, ObjectEditorsRefuseBadValues) {
  const struct {
    int sizeOrWidth;
    const char* face;
    bool plot;
    const char* message;
  } cases[] = {
      {0, "Arial", false, "Please enter an integer between 1 and 144."},
      {10, "", false, "Please enter a font name."},
      {11, "Arial", true, "Please enter an integer between 1 and 10."},
  };
  for (const auto& c : cases) {
    std::unique_ptr<DialogBase> dlg;
    if (c.plot)
      dlg = std::make_unique<VXPlotObjectDlg>();
    else
      dlg = std::make_unique<VXTextObjectDlg>();
    korvane::ui::testing::ScriptedBoxes boxes;
    // The expected message has to be registered before the dialog runs, since the box appears
    // during OnOK.
    boxes.expect(c.message);
    dlg->setHeadlessScript([&](DialogBase& d) {
      if (c.plot) {
        d.SetDlgItemText(VXPlotObjectDlg::IDC_WIDTH, std::to_string(c.sizeOrWidth));
      } else {
        d.SetDlgItemText(VXTextObjectDlg::IDC_SIZE, std::to_string(c.sizeOrWidth));
        d.SetDlgItemText(VXTextObjectDlg::IDC_FACE, c.face);
      }
      d.OnOK();
    });
    EXPECT_EQ(dlg->DoModal(), IDCANCEL) << c.message;  // not ended: the check failed
  }
}

TEST(GraphCommandTest, TitleEditsSelectTheTitleAndRunTheTextEditor) {
  CommandGraph graph(nullptr);
  std::vector<std::string> texts;
  // Notes the text each editor opens with, then cancels, so the titles stay as set and each edit
  // starts from a known text.
  ScriptedDialogs scripted([&](DialogBase& d) {
    texts.push_back(d.GetDlgItemText(VXTextObjectDlg::IDC_TEXT));
    return IDCANCEL;
  });
  graph.ShowPlotTitle(1, "Spectrum");
  graph.ShowXAxis(1, 1, "m/z");
  graph.ShowLeftYAxis(1, 1, "%");
  const struct {
    void (NQPlotGraph::*edit)();
    uint16_t object;
  } cases[] = {{&NQPlotGraph::OnEditTitle, graph.TitleObject()},
               {&NQPlotGraph::OnEditXAxisText, graph.XAxis()->m_hTitle},
               {&NQPlotGraph::OnEditYAxisText, graph.LeftYAxis()->m_hTitle}};
  for (const auto& c : cases) {
    (graph.*c.edit)();
    EXPECT_EQ(graph.Kit()->selectedObject(), c.object);
  }
  // The texts come in the order of the edits, which shows that each editor was filled from the
  // title just selected.
  EXPECT_EQ(texts, (std::vector<std::string>{"Spectrum", "m/z", "%"}));
}

}  // namespace
