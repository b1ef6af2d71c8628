// The two plot graphs' mouse: the right box and the presses go to the owning view, which asks its tools.
#include "app/views/CChroView.h"
#include "app/views/CNQChroGraph.h"
#include "app/views/CNQSpecGraph.h"
#include "app/views/GraphPicks.h"
#include "app/views/CSpecView.h"
#include "app/views/ViewEnvironment.h"
#include "graph/NQPlotGraph.h"
#include "platform/chart/GraphWidget.h"

namespace {

// Gives null when the graph has no view or a view of the other kind, so the result has to be
// tested before use.
template <class ViewT>
ViewT* OwningView(NQPlotGraph& graph) {
  return dynamic_cast<ViewT*>(graph.View());
}

void TellGraphPressed(korvane::ui::View* view) {
  if (const auto& pressed = korvane::views::Environment().graphPressed; pressed && view) pressed(*view);
}

}  // namespace

// --- chromatogram ---------------------------------------------------------------------------------------------

bool CNQChroGraph::OnLeftPress(uint32_t flags, QPoint point) {
  // The right button's state is read before the base class handles the press, so that handling
  // cannot influence the decision below.
  const bool rightHeld = IsRButtonHeld();
  const bool taken = NQPlotGraph::OnLeftPress(flags, point);
  if (!rightHeld) {
    if (auto* view = OwningView<CChroView>(*this)) view->RetargetPeakDetect();
  }
  TellGraphPressed(OwningView<CChroView>(*this));
  return taken;
}

void CNQChroGraph::OnRButtonDown(uint32_t flags, QPoint point) {
  NQPlotGraph::OnRButtonDown(flags, point);
  // With the left button already down, this press leaves the peak detection target alone, as the
  // left-press handler does when the right one is held.
  if (IsLButtonHeld()) return;
  if (auto* view = OwningView<CChroView>(*this)) view->RetargetPeakDetect();
}

void CNQChroGraph::OnRButtonUp(uint32_t, QPoint) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // A false result means there is no finished right drag to pass on, and the four coordinates are
  // not used.
  if (!EndRightDrag(x1, y1, x2, y2)) return;
  if (auto* view = OwningView<CChroView>(*this)) view->OnGraphPick(*this, x1, y1, x2, y2);
}

void CNQChroGraph::OnLButtonDblClk(uint32_t, QPoint point) {
  chart::GraphWidget* kit = Kit();
  auto* view = OwningView<CChroView>(*this);
  if (!kit || !view) return;
  // The widget position is turned into data coordinates, and only its X value is passed on.
  view->OnGraphDoubleClick(kit->dataPosition(point).x());
}

void CNQChroGraph::DataCursorLocationChange(uint16_t cursor, double value) {
  if (auto* view = OwningView<CChroView>(*this)) view->OnDataCursorMoved(*this, cursor, value);
}

// --- spectrum -------------------------------------------------------------------------------------------------

bool CNQSpecGraph::OnLeftPress(uint32_t flags, QPoint point) {
  const bool taken = NQPlotGraph::OnLeftPress(flags, point);
  // Unlike the chromatogram graph, a spectrum retargets on a left press whether or not the right
  // button is held.
  if (auto* view = OwningView<CSpecView>(*this)) view->RetargetPeakDetect();
  TellGraphPressed(OwningView<CSpecView>(*this));
  return taken;
}

void CNQSpecGraph::OnRButtonDown(uint32_t flags, QPoint point) {
  NQPlotGraph::OnRButtonDown(flags, point);
  if (IsLButtonHeld()) return;
  if (auto* view = OwningView<CSpecView>(*this)) view->RetargetPeakDetect();
}

void CNQSpecGraph::OnRButtonUp(uint32_t, QPoint) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!EndRightDrag(x1, y1, x2, y2)) return;
  if (auto* view = OwningView<CSpecView>(*this)) view->OnGraphPick(*this, x1, y1, x2, y2);
}

void CNQSpecGraph::DataCursorLocationChange(uint16_t cursor, double value) {
  if (auto* view = OwningView<CSpecView>(*this)) view->OnDataCursorMoved(*this, cursor, value);
}

void FollowThresholdCursor(TracePlotView& view, NQPlotGraph& moved, uint16_t cursors, double value) {
  // The mode is taken from the moved graph and applied to the others; a mode other than 0 or 1
  // leaves them where they are.
  const uint16_t mode = moved.GetDataCursorDisplayMode(4);
  for (int i = 0; i < view.GetGraphCount(); ++i) {
    NQPlotGraph* other = view.Graph(i);
    if (!other || other == &moved) continue;
    if (mode == 0) {
      other->SetDataCursorLocation(cursors, value);
    } else if (mode == 1) {
      double lo = 0, hi = 0;
      other->GetGraphMaxYRange(lo, hi);
      // The percentage becomes a position on this graph's own range: 25 percent on a range of 100
      // to 1100 gives 100 + 1000 * 25 * 0.01 = 350.
      other->SetDataCursorLocation(cursors, lo + (hi - lo) * value * 0.01);
    }
  }
}
