// The graph's mouse: selecting the graph, dragging its objects, the rubber band that zooms or keeps a selection
// box, clicks that move data cursors; the zooms of linked graphs and the Y display scale.
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "graph/NQPlotGraph.h"
#include "graph/NQPlotTrace.h"
#include "graph/NQPlotView.h"
#include "graph/VXDataCursors.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/PageWidget.h"
#include "platform/ui/Application.h"
#include "platform/ui/MainFrame.h"

namespace {

// One drag at a time in the whole process: where the last left press was and the object it grabbed.
struct MouseState {
  // Press position in the kit's default axes' data units. ReleaseGrab leaves it alone, so a
  // release that turns out to be a click is handled where the press was, not where the button came
  // up.
  double pressX = 0.0, pressY = 0.0;
  // Zero means nothing is grabbed; OnMouseMove and OnLButtonUp branch on it first.
  uint16_t object = 0;
  chart::ObjectType type = chart::ObjectType::None;
} g_Mouse;

// Shared by all graphs. While it is empty, notices go to the main frame.
korvane::ui::TargetHandle g_SelectionTarget;

// Resolved at each call, so a main frame created later is still found. The result can be empty,
// and HighlightGraph tests it before posting.
korvane::ui::TargetHandle SelectionTarget() {
  if (g_SelectionTarget) return g_SelectionTarget;
  const korvane::ui::Application* app = korvane::ui::Application::instance();
  if (app && app->mainFrame()) return app->mainFrame()->handle();
  return {};
}

void ReleaseGrab() {
  g_Mouse.object = 0;
  g_Mouse.type = chart::ObjectType::None;
}

// Gates the reading of a descriptor's owner: for other object types the callers take the owner as
// null and never cast it.
bool LineOrText(chart::ObjectType type) { return type == chart::ObjectType::Line || type == chart::ObjectType::Text; }

constexpr uint16_t kBandColor = 15;

}  // namespace

void NQPlotGraph::SetSelectionTarget(korvane::ui::TargetHandle target) { g_SelectionTarget = target; }

void NQPlotGraph::PlotSelect(double x, double y, uint16_t trace) {
  (void)x;
  (void)y;
  (void)trace;
}

// Needs m_pKit to be set. The callbacks capture this, so the kit must not call them after the
// graph is gone.
void NQPlotGraph::InstallMouse() {
  m_pKit->setMouseFilter([this](QMouseEvent* event) { return RouteMouse(event); });
  // The kit draws the rubber band of a press on nothing; its end comes back here as the release.
  m_pKit->setRubberBand(Qt::LeftButton, [this](int result, double x1, double y1, double x2, double y2) {
    // A nonzero result is a finished box; zero is a press and release without one, handled as a
    // click at the stored press position.
    if (result) {
      ZoomBox(x1, y1, x2, y2);
    } else {
      ClickAt(g_Mouse.pressX, g_Mouse.pressY);
    }
  });
  // The right-button band ends in OnRButtonUp, which reads the box kept here.
  m_pKit->setRubberBand(Qt::RightButton, [this](int result, double x1, double y1, double x2, double y2) {
    // RouteMouse stored the flags and pixel at the release. They are copied out before the
    // assignment and put back, so OnRButtonUp and the popup still get them.
    const uint32_t flags = m_RightBand.flags;
    const QPoint pixel = m_RightBand.pixel;
    m_RightBand = RightBand{result, x1, y1, x2, y2, flags, pixel};
    OnRButtonUp(flags, pixel);
  });
}

namespace {

// Qt leaves the released button out of buttons(), so on a left release kMouseLeft is already
// clear, while on a left press it is set.
uint32_t HeldFlags(const QMouseEvent* event) {
  uint32_t flags = 0;
  if (event->buttons() & Qt::LeftButton) flags |= NQPlotGraph::kMouseLeft;
  if (event->buttons() & Qt::RightButton) flags |= NQPlotGraph::kMouseRight;
  return flags;
}

}  // namespace

// Returning true keeps the event from the kit; false lets the kit handle it as well, which is how
// its rubber bands start and end. With the mouse disabled all events are swallowed.
bool NQPlotGraph::RouteMouse(QMouseEvent* event) {
  if (!m_bMouseEnabled) return true;
  chart::GraphWidget* kit = m_pKit;
  const QPoint pixel = event->position().toPoint();
  const uint32_t flags = HeldFlags(event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (event->button() == Qt::LeftButton) return OnLeftPress(flags, pixel);
      if (event->button() != Qt::RightButton) return false;
      OnRButtonDown(flags, pixel);
      return m_bLButtonDown != 0;  // the kit starts the right band only for a press of its own
    case QEvent::MouseMove:
      return OnMouseMove(flags, pixel);
    case QEvent::MouseButtonRelease:
      if (event->button() == Qt::LeftButton) return OnLeftRelease(flags, pixel);
      if (event->button() != Qt::RightButton) return false;
      // Starts from result 0, so a release without a band reads as a plain click in EndRightDrag.
      // A band handler fills in the box afterwards.
      m_RightBand = RightBand{};
      m_RightBand.flags = flags;
      m_RightBand.pixel = pixel;
      // The kit ends its band and hands the box to the band handler, which goes on with OnRButtonUp. The flag is
      // cleared here too, for a band handler put in the graph's place.
      if (kit && kit->rubberBandButton() == Qt::RightButton) {
        m_bRButtonDown = 0;
        return false;
      }
      // No right band is running, so no band handler will follow and the release is finished here.
      OnRButtonUp(flags, pixel);
      return true;
    case QEvent::MouseButtonDblClick:
      // Qt sends this event in place of the second press, so OnLeftPress does not run for it and
      // the stored press position stays that of the first press.
      if (event->button() == Qt::LeftButton) OnLButtonDblClk(flags, pixel);
      return true;
    default:
      return false;
  }
}

bool NQPlotGraph::OnLeftPress(uint32_t flags, QPoint point) {
  // Set even under a right drag, because EndRightDrag checks it and then drops the right button's
  // box and popup.
  m_bLButtonDown = 1;
  // Consumed, so the kit cannot start a left band while the right button is down.
  if (m_bRButtonDown) return true;
  return OnLButtonDown(flags, point);
}

bool NQPlotGraph::OnLeftRelease(uint32_t flags, QPoint point) {
  m_bLButtonDown = 0;
  if (m_bRButtonDown) return true;  // no zoom under a right drag
  return OnLButtonUp(flags, point);
}

// The flag goes up before the early return, so left presses and releases see the right button even
// when nothing else is done here.
void NQPlotGraph::OnRButtonDown(uint32_t, QPoint point) {
  m_bRButtonDown = 1;
  if (m_bLButtonDown || !m_pKit) return;
  // Measured against the right Y axis, the same pair of axes the selection band rectangle is
  // attached to.
  const QPointF at = m_pKit->dataPosition(point, chart::Axis::X, chart::Axis::RightY);
  rRMouseX = at.x();
  rRMouseY = at.y();
  HighlightGraph(1);
  ShowSelBox(0);
}

// Returns true, with the corners written, only when a box was drawn and the left button is up. A
// right click opens the popup and returns false; in both false cases the arguments keep their
// values.
bool NQPlotGraph::EndRightDrag(double& x1, double& y1, double& x2, double& y2) {
  m_bRButtonDown = 0;
  // Taken as a copy and reset at once, so a later release cannot pick up this box again.
  const RightBand band = m_RightBand;
  m_RightBand = RightBand{};
  if (m_bLButtonDown) return false;
  if (band.result == 0) {
    OpenGraphPopup(band.pixel);
    return false;
  }
  x1 = band.x1;
  y1 = band.y1;
  x2 = band.x2;
  y2 = band.y2;
  return true;
}

void NQPlotGraph::OnRButtonUp(uint32_t, QPoint) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  EndRightDrag(x1, y1, x2, y2);
}

void NQPlotGraph::OnLButtonDblClk(uint32_t, QPoint) {}

void NQPlotGraph::OpenGraphPopup(QPoint pixel) {
  // The pixel is relative to the widget, while the menu is given a screen position.
  if (m_pKit) OnContextMenu(m_pKit, m_pKit->mapToGlobal(pixel));
}

// False hands the press to the kit for a rubber band; true means an object took it. The press
// position is stored before the hit test because both outcomes may need it later.
bool NQPlotGraph::OnLButtonDown(uint32_t, QPoint point) {
  chart::GraphWidget* kit = m_pKit;
  if (!kit) return false;
  const QPointF at = kit->dataPosition(point);
  g_Mouse.pressX = at.x();
  g_Mouse.pressY = at.y();
  HighlightGraph(1);
  const chart::GraphWidget::Hit hit = kit->hitTest(point);
  if (hit.object == 0 || hit.type == chart::ObjectType::Plot) {  // a curve starts a rubber band too
    ReleaseGrab();
    return false;
  }
  g_Mouse.object = hit.object;
  g_Mouse.type = hit.type;
  void* owner = LineOrText(hit.type) ? hit.descriptor.owner : nullptr;
  if (owner && owner == m_pPeakLabels.get()) {
    // The press is still consumed, so no band starts. With the grab dropped, the release goes
    // through ClickAt like a click on empty ground.
    ReleaseGrab();  // label texts stay where the layout put them
  } else if (owner && hit.descriptor.flags == 1) {
    // A descriptor flag of 1 is what marks the owner as a GraphObject; the cast here and those in
    // OnMouseMove and OnLButtonUp rest on it.
    static_cast<GraphObject*>(owner)->MLBDown(hit.object, g_Mouse.pressX, g_Mouse.pressY);
  }
  return true;
}

bool NQPlotGraph::OnMouseMove(uint32_t, QPoint point) {
  chart::GraphWidget* kit = m_pKit;
  if (!kit) return false;
  if (g_Mouse.object == 0) {
    // Does nothing unless SelBoxStart has armed the selection band.
    SelBoxMove(point);
    return false;  // hovers and the kit's rubber band
  }
  const QPointF at = kit->dataPosition(point);
  // Looked up by handle on each move instead of keeping a pointer from the press; a null
  // descriptor leaves the owner null.
  const chart::Descriptor* d = kit->descriptor(g_Mouse.object);
  void* owner = d && LineOrText(g_Mouse.type) ? d->owner : nullptr;
  // Flagged owners come first, then the data cursors, then texts without an owner. Objects that
  // match none of these stay put, but the move is still consumed.
  if (owner && d->flags == 1) {
    static_cast<GraphObject*>(owner)->MMove(g_Mouse.object, at.x(), at.y());
  } else if (owner && owner == m_pDataCursors.get()) {
    m_pDataCursors->MMove(g_Mouse.object, at.x(), at.y());
  } else if (!owner && g_Mouse.type == chart::ObjectType::Text) {
    kit->moveObject(g_Mouse.object, at.x(), at.y(), 0, 0);  // titles and annotations go where dragged
  }
  return true;
}

bool NQPlotGraph::OnLButtonUp(uint32_t, QPoint point) {
  chart::GraphWidget* kit = m_pKit;
  if (!kit) return false;
  // Done before the branches, so a cursor shape set for the drag is undone for clicks and bands
  // too.
  RestoreCursor();
  if (g_Mouse.object == 0) {
    // The kit ends its rubber band and reports the box or the click; without a band this is a click.
    if (kit->rubberBandActive()) return false;
    ClickAt(g_Mouse.pressX, g_Mouse.pressY);
    return true;
  }
  const QPointF at = kit->dataPosition(point);
  // Kept in a local because ReleaseGrab clears the shared handle before the owner is told. An
  // owner that triggers further mouse handling therefore finds no grab in progress.
  const uint16_t grabbed = g_Mouse.object;
  const chart::Descriptor* d = kit->descriptor(grabbed);
  void* owner = d && LineOrText(g_Mouse.type) ? d->owner : nullptr;
  ReleaseGrab();
  if (owner && d->flags == 1) {
    static_cast<GraphObject*>(owner)->MLBUp(grabbed, at.x(), at.y());
  } else if (owner && owner == m_pDataCursors.get()) {
    m_pDataCursors->MLBUp(grabbed, at.x(), at.y());
  }
  return true;
}

// Stores the box first, so m_SelBox holds the latest corners even when the zoom below is refused.
// Mode 0 zooms in X, mode 1 keeps the box on screen, other modes treat the band as a click.
void NQPlotGraph::ZoomBox(double x1, double y1, double x2, double y2) {
  m_SelBox.x1 = x1;
  m_SelBox.y1 = y1;
  m_SelBox.x2 = x2;
  m_SelBox.y2 = y2;
  const NQPlotSetup& s = *m_pSetup;
  if (s.SelMode == 0) {
    double a = 0, b = 0;
    GetCurXRange(&a, &b);
    const double span = std::abs(b - a);
    // Refuses bands of at most 1% of the X range: over 0 to 50, a box from 10 to 10.4 gives 0.008
    // and is dropped, while 10 to 11 gives 0.02 and passes. The difference is signed, so x2 below
    // x1 is dropped as well. The span test guards the division.
    if ((span != 0 && (x2 - x1) / span <= 0.01) || y1 <= 0 || x2 <= 0 || x1 > b) return;
    // An end outside the data is pulled in, and m_SelBox with it: with b at 50, a box from -2 to
    // 20 zooms to 0 to 20, and one from 30 to 60 zooms to 30 to 50.
    if (x1 <= 0) {
      x1 = m_SelBox.x1 = 0;
    } else if (x2 > b) {
      x2 = m_SelBox.x2 = b;
    }
    ZoomAll(x1, x2);
    // ZoomAll covers the linked graphs of this view; in link mode the view is told separately,
    // with the clamped range.
    if (NQPlotView* view = m_pView; view && view->GetViewLinkMode()) view->ViewZoomed(x1, x2);
    return;
  }
  if (s.SelMode == 1) {
    if (m_pKit) m_pKit->moveObject(m_hSelBox, x1, y1, x2, y2);
    ShowSelBox(1);
    return;
  }
  ClickAt(g_Mouse.pressX, g_Mouse.pressY);
}

// Cursors move to the raw click position first; TraceCoord then rewrites the local x and y, so the
// order matters.
void NQPlotGraph::ClickAt(double x, double y) {
  VXDataCursors* cursors = m_pDataCursors.get();
  if (m_bSingleClickMove && cursors) {
    // With both cursors on, a parked one is taken first, cursor 1 before cursor 2. Otherwise the
    // nearer moves: for cursors at 10 and 30, a click at 18 is 8 and 12 away and moves cursor 1.
    if (cursors->IsCursorOn(1) && cursors->IsCursorOn(2)) {
      uint16_t which = 0;
      if (cursors->IsCursorParked(1)) {
        which = 1;
      } else if (cursors->IsCursorParked(2)) {
        which = 2;
      } else {
        double at1 = 0, at2 = 0;
        cursors->GetLocation(1, at1);
        cursors->GetLocation(2, at2);
        which = std::abs(x - at1) < std::abs(x - at2) ? 1 : 2;  // a tie moves cursor 2
      }
      cursors->SetLocation(which, x, 1, 1);
    } else if (cursors->IsCursorOn(1)) {
      cursors->SetLocation(1, x, 1, 1);
    } else if (cursors->IsCursorOn(2)) {
      cursors->SetLocation(2, x, 1, 1);
    } else if (cursors->IsCursorOn(4)) {
      // Cursor 4 is placed by y, not x, and is reached only when cursors 1 and 2 are both off.
      cursors->SetLocation(4, y, 1, 1);
    }
  }
  uint16_t trace = 0;
  if (TraceCoord(&x, &y, &trace)) PlotSelect(x, y, trace);
}

// Returns 1 when the selection changed and 0 when this graph already had it. Only a change
// repaints the previous graph and posts kGraphSelected.
int NQPlotGraph::HighlightGraph(int) {
  NQPlotView* view = m_pView;
  // Read before selectGraph, so it still names the graph that is losing the selection.
  NQPlotGraph* previous = view ? view->GetActiveGraph() : nullptr;
  const bool onPage = m_pPage && m_pKit && !m_pOwnKit;
  const bool wasSelected = previous == this || (onPage && m_pPage->selectedGraph() == m_pKit);
  if (onPage) m_pPage->selectGraph(m_pKit);
  // Runs even for a graph already selected; SetGraphTitleColor returns early when the colours
  // already match.
  SetGraphTitleColor(m_pSetup->FocusedColor);
  if (wasSelected) return 0;
  if (previous) {
    previous->SetGraphTitleColor(m_pSetup->NotFocusedColor);
    previous->UpdateGraph();
  }
  if (const korvane::ui::TargetHandle target = SelectionTarget())
    korvane::ui::post(target, korvane::ui::WM_COMMAND, kGraphSelected, 0);
  return 1;
}

// --- selection box ------------------------------------------------------------------------------------------------

void NQPlotGraph::SetSelMode(uint16_t mode) {
  // Other values are ignored and the current mode stays.
  if (mode <= 1) m_pSetup->SelMode = mode;
}

void NQPlotGraph::ShowSelBox(int show) {
  m_pSetup->SelBoxOn = show;
  m_SelBox.shown = show;
  if (m_pKit) m_pKit->showObject(m_hSelBox, show != 0);
}

// The outputs are ordered x1, x2, y1, y2, unlike the box's own corners. The trace is taken at the
// box's centre and written even when 0 is returned; a box without width or height leaves the
// coordinates untouched.
int NQPlotGraph::GetSelBoxCoord(double* x1, double* x2, double* y1, double* y2, uint16_t* trace) const {
  const SelBoxDesc& box = m_SelBox;
  double cx = (box.x1 + box.x2) / 2, cy = (box.y1 + box.y2) / 2;
  uint16_t centre = 0;
  if (!TraceCoord(&cx, &cy, &centre)) centre = 0;
  if (trace) *trace = centre;
  if (box.x1 == box.x2 || box.y1 == box.y2) return 0;
  double ax = box.x1, ay = box.y1, bx = box.x2, by = box.y2;
  uint16_t unused = 0;
  // The corners' own traces go to a throwaway variable, so the trace found at the centre stands.
  TraceCoord(&ax, &ay, &unused);
  TraceCoord(&bx, &by, &unused);
  if (x1) *x1 = ax;
  if (y1) *y1 = ay;
  if (x2) *x2 = bx;
  if (y2) *y2 = by;
  return 1;
}

int NQPlotGraph::SelBoxStart(QPoint point) {
  chart::GraphWidget* kit = m_pKit;
  if (!kit) return 0;
  m_bBandActive = false;
  const QPointF at = kit->dataPosition(point);
  m_SelBox.x1 = at.x();
  m_SelBox.y1 = at.y();
  // The start is kept in pixels, so SelBoxMove can convert it again with the axes as they are
  // then.
  m_ptBandStart = m_ptBandEnd = point;
  // Reuses the rectangle from an earlier band if the handle still names one; otherwise a new one
  // is added and coloured.
  if (m_hBandRect == 0 || kit->objectType(m_hBandRect) != chart::ObjectType::Rect) {
    m_hBandRect = kit->addRect(chart::Axis::X, chart::Axis::RightY, at.x(), at.y(), at.x(), at.y());
    kit->setLineColor(m_hBandRect, kBandColor);
  } else {
    kit->moveObject(m_hBandRect, at.x(), at.y(), at.x(), at.y());
  }
  kit->showObject(m_hBandRect, true);
  // Keeps the moves coming when the pointer leaves the widget. SelBoxStop has to release it.
  kit->grabMouse();
  m_bBandActive = true;
  return 1;
}

void NQPlotGraph::SelBoxMove(QPoint point) {
  chart::GraphWidget* kit = m_pKit;
  if (!m_bBandActive || !kit) return;
  m_ptBandEnd = point;
  const QPointF a = kit->dataPosition(m_ptBandStart), b = kit->dataPosition(point);
  kit->moveObject(m_hBandRect, a.x(), a.y(), b.x(), b.y());
}

// Returns 1 for a usable box. The band is hidden and the mouse released before the size checks, so
// a refused box ends the drag too.
int NQPlotGraph::SelBoxStop(QPoint point) {
  chart::GraphWidget* kit = m_pKit;
  if (!m_bBandActive || !kit) return 0;
  m_bBandActive = false;
  kit->releaseMouse();
  kit->showObject(m_hBandRect, false);
  const QPointF end = kit->dataPosition(point);
  SelBoxDesc& box = m_SelBox;
  box.x2 = end.x();
  box.y2 = end.y();
  // Corners in each axis's direction: an axis whose minimum lies above its maximum runs the other way.
  const auto order = [&](chart::Axis axis, double& lo, double& hi) {
    double min = 0, max = 0;
    kit->axisRange(axis, min, max);
    // On an axis from 0 to 100, corners 30 and 10 become 10 and 30; on one from 100 to 0, corners
    // 10 and 30 become 30 and 10.
    if ((min <= max) != (lo <= hi)) std::swap(lo, hi);
  };
  order(chart::Axis::X, box.x1, box.x2);
  order(chart::Axis::RightY, box.y1, box.y2);
  double a = 0, b = 0;
  GetCurXRange(&a, &b);
  const double span = std::abs(b - a);
  const double width = std::abs(box.x2 - box.x1), height = std::abs(box.y2 - box.y1);
  // Under 5% of the X range is too narrow: with a range of 200, a width of 9 fails and 10 passes.
  if ((span != 0 && width < 0.05 * span) || height == 0) return 0;
  // A box too thin for the numbers it spans gets the smallest width and height they can tell apart.
  const auto widen = [](double first, double& second, double floor) {
    const double m = std::max({std::abs(first), std::abs(second), floor});
    // The second corner moves away from the first on the side it already lies: 1000000 and 1000050
    // are 50 apart, less than 100.005, so the second becomes 1000100.005.
    if (std::abs(second - first) < 0.0001 * m) second = second >= first ? first + 0.0001 * m : first - 0.0001 * m;
  };
  widen(box.x1, box.x2, 0.0);
  widen(box.y1, box.y2, 1e-30);
  return 1;
}

// --- linked zooms -------------------------------------------------------------------------------------------------

void NQPlotGraph::ZoomAll(double xmin, double xmax) {
  // This graph zooms whether linked or not; the others follow only if this one is linked and they
  // are linked and visible.
  ZoomGraph(xmin, xmax);
  NQPlotView* view = m_pView;
  if (!view || !IsLinked()) return;
  for (int i = 0; i < view->GetSlotCount(); ++i) {
    NQPlotGraph* graph = view->GetViewTrace(i);
    if (graph && graph != this && graph->IsVisible() && graph->IsLinked()) graph->ZoomGraph(xmin, xmax);
  }
}

void NQPlotGraph::UnZoomAll(int full) {
  UnZoomGraph(full);
  NQPlotView* view = m_pView;
  if (!view || !IsLinked()) return;
  for (int i = 0; i < view->GetSlotCount(); ++i) {
    NQPlotGraph* graph = view->GetViewTrace(i);
    if (graph && graph != this && graph->IsVisible() && graph->IsLinked()) graph->UnZoomGraph(full);
  }
}

void NQPlotGraph::SetXAll(double xmin, double xmax, int redraw) {
  SetXRange(xmin, xmax, redraw);
  NQPlotView* view = m_pView;
  if (!view || !IsLinked()) return;
  for (int i = 0; i < view->GetSlotCount(); ++i) {
    NQPlotGraph* graph = view->GetViewTrace(i);
    // Unlike ZoomAll, hidden linked graphs take the new range too.
    if (graph && graph != this && graph->IsLinked()) graph->SetXRange(xmin, xmax, redraw);
  }
}

// --- Y display scale ----------------------------------------------------------------------------------------------

void NQPlotGraph::SetYAll(double pctMin, double pctMax) {
  NQPlotSetup& s = *m_pSetup;
  // Both setters run before the test, so a change in the first does not skip the second, and one
  // redraw serves both.
  const int changedMin = s.SetDispPctYMin(pctMin);
  const int changedMax = s.SetDispPctYMax(pctMax);
  if (changedMin || changedMax) UpdateGraph();
}

void NQPlotGraph::SetYModeAndRange(double from, double to, uint16_t mode) {
  NQPlotSetup& s = *m_pSetup;
  // Modes 2 and 3 take from and to as absolute limits; other modes take them as percentages.
  if (mode == 2 || mode == 3) {
    if (from != s.GetAbsYDispMin() || to != s.GetAbsYDispMax()) {
      s.AbsYDispMin = from;
      s.AbsYDispMax = to;
      if (s.PctYDispMin != 0) {
        s.PctYDispMin = 0;
        s.AbsYDispMin = 0;
      }
      s.PctYDispMax = 100;
    }
  } else {
    s.SetDispPctYMin(from);
    s.SetDispPctYMax(to);
  }
  s.AutoScaleMode = mode;
  UpdateGraph();
}

void NQPlotGraph::SetYAbsScale(double from, double to) {
  NQPlotSetup& s = *m_pSetup;
  s.AbsYDispMin = from;
  s.AbsYDispMax = to;
  // The given limits hold only if the percentages already stand at 0 and 100. Otherwise the
  // percentage is reset and that limit becomes 0 or YMax.
  if (s.PctYDispMin != 0) {
    s.PctYDispMin = 0;
    s.AbsYDispMin = 0;
  }
  if (s.PctYDispMax != 100) {
    s.PctYDispMax = 100;
    s.AbsYDispMax = s.YMax;
  }
  s.AutoScaleMode = 2;
  UpdateGraph();
}

void NQPlotGraph::SetYRange(double, double, uint16_t mode, int redraw) {
  NQPlotSetup& s = *m_pSetup;
  // The two range arguments are not used: the call switches the mode only, and does nothing if the
  // current mode is above 3 or already the one asked for.
  if (s.AutoScaleMode > 3 || s.AutoScaleMode == mode) return;
  s.AutoScaleMode = mode;
  if (m_bVisible) UpdatePlot(redraw);
}

void NQPlotGraph::GetYScaleRange(double* low, double* high) const {
  // The setup's values are scaled by 100 on the way out, so 0.25 is reported as 25.
  if (low) *low = m_pSetup->YMin * 100;
  if (high) *high = m_pSetup->YMax * 100;
}

void NQPlotGraph::SetAutoScaleMode(uint16_t mode) {
  if (mode == m_pSetup->AutoScaleMode) return;
  m_pSetup->AutoScaleMode = mode;
  UpdateGraph();
}

void NQPlotGraph::SetPlotMode(uint16_t mode) {
  if (mode > 1 || mode == m_pSetup->PlotMode) return;
  m_pSetup->PlotMode = mode;
  UpdateGraph();
}
