/*
 * Runs one graph: its kit widget, its traces, the X range with its zoom levels, the data cursors
 * and the layout of the plot area. The setup copy is the shared state: methods write ranges and
 * colours there and then pass them to the kit axes. A range change sets the X axis first, then
 * UpdatePlot reads that axis back, has the traces reduce their data and fits the right Y axis to
 * the result. In an overlay the view's master graph draws for the others, and UpdateGraph goes
 * through the view to reach it. Many methods test m_pKit, and hidden graphs skip most drawing.
 */
#include "graph/NQPlotGraph.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "graph/AxisLabelRules.h"
#include "graph/NQBaseData.h"
#include "graph/NQPlotTrace.h"
#include "graph/OverlayScaling.h"
#include "graph/NQPlotView.h"
#include "graph/VXDataCursors.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/PageWidget.h"
#include "platform/chart/Palette.h"
#include "platform/chart/TickRange.h"

namespace {

chart::Font MakeFont(const std::string& face, int size, int bold, int italic, int underline) {
  chart::Font font;
  font.face = QString::fromStdString(face);
  font.size = size;
  font.weight = bold ? 700 : 400;
  font.italic = italic != 0;
  font.underline = underline != 0;
  return font;
}

// The fewest pixels a plot keeps across and down, however small its graph.
constexpr double kLeastPlotPixels = 12.0;

// A plot-area fraction outside the graph falls back to a fixed place inside it.
double InsideGraph(double f) { return f < 0 ? 0.1 : f >= 1 ? 0.9 : f; }

// Whether a plot span (fractions of a graph extent pixels long) is in order and keeps the fewest pixels of plot.
bool SpanFits(double from, double to, double extent) {
  // The small tolerance lets a span of exactly the fewest pixels pass in spite of rounding. For an
  // extent below 12 pixels the whole extent is asked for.
  return from >= 0 && to <= 1 && (to - from) * extent >= std::min(kLeastPlotPixels, extent) - 1e-9;
}

// Margins that leave too little of the graph shrink in proportion until the fewest pixels of plot are left, so a
// small window still shows its data (with the graph itself smaller than that, the plot takes all of it).
void ShrinkMargins(double& from, double& to, double extent) {
  // Example with 100 pixels, from 0.6 and to 0.5: the margins are 60 and 50, the room is 88, so
  // the scale is 0.8. That gives from 0.48 and to 0.6, which leaves 12 pixels of plot. The extent
  // must be above 0; callers pass at least 1.
  const double near = std::max(from, 0.0) * extent, far = std::max(1.0 - to, 0.0) * extent;
  const double room = extent - std::min(kLeastPlotPixels, extent);
  const double scale = near + far > room ? room / (near + far) : 1.0;
  from = near * scale / extent;
  to = 1.0 - far * scale / extent;
}

}  // namespace

// The graph works on its own copy of the setup, or on a default one for null. Requests for 0
// traces give one, and larger counts are cut to the class limits, so trace 0 exists once the graph
// is built.
NQPlotGraph::NQPlotGraph(NQPlotView* view, double x1, double x2, double y1, double y2, uint16_t traces,
                         uint16_t peakObjects, uint16_t texts, const NQPlotSetup* setup, uint32_t graphId)
    : m_pSetup(setup ? std::make_unique<NQPlotSetup>(*setup) : std::make_unique<NQPlotSetup>()),
      m_nTraces(traces == 0 ? 1 : std::min(traces, kMaxTraces)),
      m_nMaxPeakObjects(std::min(peakObjects, kMaxPeakObjects)),
      m_nMaxTexts(std::min(texts, kMaxTexts)),
      m_rX1(x1),
      m_rX2(x2),
      m_rY1(y1),
      m_rY2(y2),
      m_nGraphID(graphId) {
  Construct(view, x1, x2, y1, y2);
}

NQPlotGraph::NQPlotGraph(double x1, double x2, double y1, double y2, uint16_t traces, uint16_t peakObjects,
                         uint16_t texts, const NQPlotSetup* setup, uint32_t graphId, chart::PageWidget* page)
    : m_pSetup(setup ? std::make_unique<NQPlotSetup>(*setup) : std::make_unique<NQPlotSetup>()),
      m_nTraces(traces == 0 ? 1 : std::min(traces, kMaxTraces)),
      m_nMaxPeakObjects(std::min(peakObjects, kMaxPeakObjects)),
      m_nMaxTexts(std::min(texts, kMaxTexts)),
      m_rX1(x1),
      m_rX2(x2),
      m_rY1(y1),
      m_rY2(y2),
      m_nGraphID(graphId) {
  Construct(page, x1, x2, y1, y2);
}

void NQPlotGraph::Construct(chart::PageWidget* page, double x1, double x2, double y1, double y2) {
  // A view with all slots taken leaves the graph off its page: the graph then draws into a window of its own.
  if (auto* view = dynamic_cast<NQPlotView*>(page)) {
    // The slot is taken before the kit graph is made, because a refusal decides where that graph
    // lives. After a refusal m_pView stays null, and methods that need the view return early or do
    // without it.
    if (view->InsertGraph(this)) {
      m_pView = view;
    } else {
      page = nullptr;
    }
  }
  m_pPage = page;
  // The copied setup may still point to another graph, so the link is set anew before anything
  // uses it.
  m_pSetup->Graph = this;
  if (page) {
    m_pKit = page->addGraph(QRectF(x1, y1, x2 - x1, y2 - y1));
  } else {
    // m_pOwnKit also serves as the mark of ownership: while it is null the page holds the kit
    // graph, and the position, visibility and destructor code test it for that.
    m_pOwnKit = std::make_unique<chart::GraphWidget>();
    m_pKit = m_pOwnKit.get();
  }
  m_pKit->setBackground(m_pSetup->GraphBckgrnd);
  BuildGraph();
  // The right button's release opens the context menu (OnRButtonUp), not Qt's request on the press.
  m_pKit->setContextMenuPolicy(Qt::PreventContextMenu);
  InstallMouse();
}

void NQPlotGraph::BuildGraph() {
  NQPlotSetup& s = *m_pSetup;
  chart::GraphWidget& kit = *m_pKit;
  // The vertical ranges start at 0 to 100 whatever the given setup holds; later updates write the
  // real ones.
  s.PctYDispMin = 0;
  s.PctYDispMax = 100;
  s.AbsYDispMin = 0;
  s.AbsYDispMax = 100;
  s.YMin = 0;
  s.YMax = 100;
  kit.setPlotBackground(s.PlotBckgrnd);
  kit.setPlotArea(QRectF(s.PlotAreaX1, s.PlotAreaY1, s.PlotAreaX2 - s.PlotAreaX1, s.PlotAreaY2 - s.PlotAreaY1));
  kit.setDefaultLineStyle(s.PlotStyle, s.AxisWidth == 0 ? 1 : s.AxisWidth, s.AxisColor);
  const chart::Font tickFont = MakeFont(s.AxisTickLabelFont, s.AxisTickLabelSize, s.AxisTickLabelBold,
                                        s.AxisTickLabelItal, s.AxisTickLabelUnder);
  const chart::Font titleFont =
      MakeFont(s.AxisLabelFont, s.AxisLabelSize, s.AxisLabelBold, s.AxisLabelItal, s.AxisLabelUnder);
  for (const chart::Axis a : {chart::Axis::X, chart::Axis::LeftY, chart::Axis::RightY}) {
    kit.updateAxis(a, [&](chart::GraphWidget::AxisSettings& axis) {
      axis.color = s.AxisColor;
      axis.gridColor = s.AxisColor;
      axis.grid = s.GridOn != 0 && a != chart::Axis::RightY;
      axis.labelsVisible = s.AxisLabelsOn != 0;
      axis.labelFont = tickFont;
      axis.titleFont = titleFont;
      axis.titleAngle = a == chart::Axis::X ? 0 : a == chart::Axis::LeftY ? 900 : 2700;
    });
  }
  // The hidden X axis keeps the full X range.
  kit.setAxisRange(chart::Axis::HiddenX, s.XMin, s.XMax);
  kit.updateAxis(chart::Axis::HiddenX, [&](auto& axis) {
    axis.tickSpacing = (s.XMax - s.XMin) / 5.0;
    axis.intercept = s.YMin;
  });
  kit.updateAxis(chart::Axis::X, [&](auto& axis) { axis.visible = s.XAxisOn != 0; });
  kit.updateAxis(chart::Axis::LeftY, [&](auto& axis) {
    axis.visible = s.LeftYAxisOn != 0;
    axis.tickSpacing = 10.0;
  });
  kit.updateAxis(chart::Axis::RightY, [&](auto& axis) { axis.visible = s.RightYAxisOn != 0; });
  kit.setAxisRange(chart::Axis::LeftY, 1.0, 666.0);
  m_ppTraces.resize(m_nTraces);
  for (uint16_t i = 0; i < m_nTraces; ++i) m_ppTraces[i] = std::make_unique<NQPlotTrace>(this, i);

  // Axes, title, annotation slots, peak markers and the label pool.
  BuildGraphObjects();

  m_hSelBox = kit.addRect(chart::Axis::X, chart::Axis::RightY, 0, 0, 0, 0);
  kit.setLineColor(m_hSelBox, s.PlotColor);
  kit.showObject(m_hSelBox, false);

  // The cursors do not exist yet at this point; ShowXRange tests for that and skips their refresh.
  ShowXRange(s.XMin, s.XMax);
  m_pDataCursors = std::make_unique<VXDataCursors>(this);
  // Both values are read before the first call, because ShowDataCursor writes them back to the
  // setup and returns early when nothing changes. Switching off first records 0, so the second
  // call sees a difference and really shows the cursors.
  const uint16_t type = s.DataCursorType;
  const int32_t on = s.DataCursorOn;
  ShowDataCursor(0, type);
  ShowDataCursor(on, type);
  SetDataCursorDisplayMode(4, s.DataCursorYLabel);
  SetDataCursorDisplayMode(2, s.DataCursorXXLabel);
  m_pDataCursors->SetLabelPrecision(s.DataCursorLabelPrecision);
  m_pDataCursors->SetLocation(1, 1000.0, 0, 0);
  m_pDataCursors->SetLocation(2, 1500.0, 0, 0);
  m_pDataCursors->SetLocation(4, 50.0, 0, 0);
  // Taken after the cursors have their first places, so RestoreDataCursorMode has a complete state
  // to return to even before another save.
  SaveDataCursorMode();
  m_pDataCursors->SetLineAttributes(s.DataCursorColor, s.DataCursorStyle, s.DataCursorWidth);

  SetGraphTitleColor(IsSelected() ? s.FocusedColor : s.NotFocusedColor);

  CalcMargins();
}

// Measures the margins in pixels from the axis title fonts at the present window height;
// MarginFractions later turns them into fractions for the size of the moment. They are stored as
// pixels so that a resized window keeps room for text of the same size.
void NQPlotGraph::CalcMargins() {
  if (!m_pKit) return;
  const chart::GraphWidget& kit = *m_pKit;
  const NQPlotSetup& s = *m_pSetup;
  // The Y axis titles stand turned, so their line height counts across the window's width.
  const double h = std::max(kit.height(), 1);
  const auto lineHeight = [&](chart::Axis a) {
    const auto& axis = kit.axis(a);
    return kit.textSize(axis.title, axis.titleFont).height() * h;  // pixels
  };
  const double y2 = s.PlotAreaY2;
  m_nTopMargin = int32_t(h * s.PlotAreaY1);
  const double hx = lineHeight(chart::Axis::X) / h;
  // With room for two title lines below the plot, the margin is three lines: a height of 500, hx
  // 0.03 and y2 0.9 give about 45 pixels. With less room it is the present gap plus one line: y2
  // 0.95 gives about 40.
  m_nBottomMargin = int32_t(2 * hx <= 1 - y2 ? 3 * hx * h : (1 + hx - y2) * h);
  m_nLeftMargin = int32_t(4 * lineHeight(chart::Axis::LeftY));
  m_nRightMargin = int32_t(3.5 * lineHeight(chart::Axis::RightY));
}

// A graph is made only where it can have a window: under an application of widgets.
const serial::ArchiveClass NQPlotGraph::kArchiveClass{"NQPlotGraph", 100, []() -> serial::ArchiveObject* {
  // Without an application object, or with one that has no widgets, the cast gives null and no
  // graph is made.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  return new NQPlotGraph(0.0, 1.0, 0.0, 1.0, 1, 0, 0, nullptr, 0);
}};

NQPlotGraph::~NQPlotGraph() {
  // The view lets go of the graph while it is still whole.
  if (m_pView) m_pView->RemoveGraph(this);
  m_ppTraces.clear();  // their plots leave the kit graph first
  m_pDataCursors.reset();
  // A graph on a page has its kit graph removed by the page; one with its own window leaves that
  // to m_pOwnKit.
  if (m_pPage && m_pKit && m_pOwnKit == nullptr) m_pPage->removeGraph(m_pKit);
}

// Gives null for an index out of range. The methods that take a trace number rely on this and then
// do nothing or return an empty result.
NQPlotTrace* NQPlotGraph::GetTrace(uint16_t trace) const {
  return trace < m_nTraces ? m_ppTraces[trace].get() : nullptr;
}

void NQPlotGraph::ShowPlotTrace(int show, uint16_t trace) {
  if (NQPlotTrace* t = GetTrace(trace)) t->ShowTrace(show);
}

void NQPlotGraph::ConnectDataSet(NQBaseData* data, uint16_t trace) {
  if (NQPlotTrace* t = GetTrace(trace)) t->AttachDataSet(data, true);
}

void NQPlotGraph::LendDataSet(NQBaseData* data, uint16_t trace) {
  if (NQPlotTrace* t = GetTrace(trace)) t->AttachDataSet(data, false);
}

// Hands the detached data back to the caller and hides the trace, which has nothing left to draw.
NQBaseData* NQPlotGraph::DisconnectDataSet(uint16_t trace) {
  NQPlotTrace* t = GetTrace(trace);
  if (!t) return nullptr;
  NQBaseData* data = t->DetachDataSet();
  t->ShowTrace(0);
  return data;
}

NQBaseData* NQPlotGraph::GetDataSet(uint16_t trace) const {
  const NQPlotTrace* t = GetTrace(trace);
  return t ? t->GetDataSet() : nullptr;
}

void NQPlotGraph::UpdateDataSet(double xmin, double xmax, uint16_t trace) {
  NQPlotTrace* t = GetTrace(trace);
  if (t && t->GetDataSet()) t->UpdateTraceData(xmin, xmax, 1);
}

uint32_t NQPlotGraph::GetDataSize(uint16_t trace) const {
  NQBaseData* data = GetDataSet(trace);
  return data ? data->GetDataSize() : 0;
}

// Without such a level the result is 0 and the caller's values stay as they were. Either pointer
// may be null.
int NQPlotGraph::GetZoomRange(int level, double* xmin, double* xmax) const {
  double a = 0, b = 0;
  if (!m_ZoomStack.GetLevel(level, a, b)) return 0;
  if (xmin) *xmin = a;
  if (xmax) *xmax = b;
  return 1;
}

void NQPlotGraph::TraceDataChanged(uint16_t trace) {
  if (NQPlotTrace* t = GetTrace(trace)) t->RedrawPlot();
}

// Fills the data set already connected to the trace; without one the call does nothing. A count of
// 0 also runs the reset part of SetVisible while keeping the graph shown or hidden as it is.
void NQPlotGraph::SetGraphData(const double* x, const double* y, uint32_t count, double yMin, double yMax,
                               int32_t trace) {
  if (trace < 0) return;
  NQBaseData* data = GetDataSet(uint16_t(trace));
  if (!data) return;
  data->SetData(x, y, count, yMin, yMax);
  if (count == 0) SetVisible(m_bVisible, 1);
}

// Five steps across the range. On a counting axis the step is a whole number of at least 1: 0 to
// 12 gives 2.4, rounded up to 3, and 0 to 3 gives 1 instead of 0.6. A range that is not finite
// passes through unrounded.
double NQPlotGraph::XTickSpacing(double a, double b) const {
  const double fifth = (b - a) / 5.0;
  return m_bXCounts && std::isfinite(fifth) ? std::max(1.0, std::ceil(fifth)) : fifth;
}

void NQPlotGraph::SetXAxisCounts(bool counts) {
  if (counts == m_bXCounts) return;
  m_bXCounts = counts;
  if (!m_pKit) return;
  double a = 0.0, b = 0.0;
  GetCurXRange(&a, &b);
  m_pKit->updateAxis(chart::Axis::X, [&](auto& axis) { axis.tickSpacing = XTickSpacing(a, b); });
}

// Shows a range without recording a zoom level or reducing the data again. The axes cross at the
// range's corners, so the left Y axis moves to a, the right one to b and the X axis to the bottom
// of the absolute range.
void NQPlotGraph::ShowXRange(double a, double b) {
  if (!m_pKit) return;
  const NQPlotSetup& s = *m_pSetup;
  m_pKit->setAxisRange(chart::Axis::X, a, b);
  m_pKit->updateAxis(chart::Axis::X, [&](auto& axis) {
    axis.tickSpacing = XTickSpacing(a, b);
    axis.intercept = s.GetAbsYDispMin();
  });
  m_pKit->updateAxis(chart::Axis::RightY, [&](auto& axis) { axis.intercept = b; });
  m_pKit->updateAxis(chart::Axis::LeftY, [&](auto& axis) { axis.intercept = a; });
  double top = s.AbsYDispMax;
  if (s.UseMinYUpperBound && s.MinYUpperBound > top) top = s.MinYUpperBound;
  m_pKit->setAxisRange(chart::Axis::RightY, s.GetAbsYDispMin(), top);
  UpdateRYAxisLabel();
  if (m_pDataCursors) m_pDataCursors->Refresh();
}

void NQPlotGraph::UpdatePlot(int redraw) {
  if (!m_bVisible || !m_pKit) return;
  double xmin = 0, xmax = 0;
  // The range comes from the kit axis, not from the setup, so callers must set the axis before
  // they call this.
  m_pKit->axisRange(chart::Axis::X, xmin, xmax);
  NQPlotSetup& s = *m_pSetup;
  if (s.AutoScaleMode != 2) {
    s.YMin = 0.0;
    s.YMax = 100.0;
  }
  // Outside an overlay only trace 0 is drawn, even when the graph has more.
  const uint16_t count = m_bOverlaid ? m_nTraces : 1;
  for (uint16_t i = 0; i < count; ++i) {
    NQPlotTrace* t = m_ppTraces[i].get();
    if (!t || !t->IsVisible()) continue;
    if (t->UpdateTraceData(xmin, xmax, redraw))
      AdjustPeakLabelPosition(t->DisplayX(), t->DisplayY(), t->DisplayCount(), i);
    // A trace without display points leaves the right axis as it is. Otherwise the axis takes the
    // setup's absolute range as it stands after that trace's update.
    if (t->DisplayCount() == 0) continue;
    const double low = s.GetAbsYDispMin();
    double high = s.GetAbsYDispMax();
    if (high - low < 1e-5) high = low + 1e-5;
    m_pKit->setAxisRange(chart::Axis::RightY, low, high);
    UpdateRYAxisLabel();
    m_pKit->updateAxis(chart::Axis::X, [&](auto& axis) { axis.intercept = low; });
  }
}

void NQPlotGraph::UpdateGraphEngine() {
  // Taken before UpdatePlot, which can put YMin and YMax back to 0 and 100. PlacePeakObjects is
  // given the span from before that.
  const double span = m_pSetup->YMax - m_pSetup->YMin;
  UpdatePlot(0);
  if (!m_pKit) return;
  m_pKit->setAxisRange(chart::Axis::LeftY, m_pSetup->PctYDispMin, m_pSetup->PctYDispMax);
  UpdateLYAxisLabels();
  if (m_pSetup->PeakLabelOn) PlacePeakObjects(span);
  m_pKit->update();
  UpdatePeakLabels();
  if (m_pDataCursors) m_pDataCursors->Refresh();
}

// An overlaid graph is drawn by way of the master, so it is updated even while it is hidden
// itself.
void NQPlotGraph::UpdateGraph() {
  if (!m_bVisible && !m_bOverlaid) return;
  if (m_bOverlaid) {
    UpdateOverlayGraphs();
  } else {
    UpdateGraphEngine();
  }
}

void NQPlotGraph::SetPlotPos(double x1, double x2, double y1, double y2) {
  if (m_pKit) m_pKit->setPlotArea(QRectF(x1, y1, x2 - x1, y2 - y1));
}

void NQPlotGraph::CopyGraphToClip() {
  if (m_pKit) m_pKit->copyToClipboard();
}

void NQPlotGraph::PrintGraph() {
  if (m_pKit) m_pKit->print();
}

double NQPlotGraph::GetAbsYMin() const {
  if (m_nTraces == 0) return 0.0;
  // Outside an overlay the first trace alone counts, matching what UpdatePlot draws. In an overlay
  // the lowest value over the traces is taken, hidden ones included.
  if (!m_bOverlaid || m_nTraces == 1) return m_ppTraces[0]->DisplayYMin();
  double v = m_ppTraces[0]->DisplayYMin();
  for (const auto& t : m_ppTraces) v = std::min(v, t->DisplayYMin());
  return v;
}

double NQPlotGraph::GetAbsYMax() const {
  if (m_nTraces == 0) return 0.0;
  if (!m_bOverlaid || m_nTraces == 1) return m_ppTraces[0]->DisplayYMax();
  double v = m_ppTraces[0]->DisplayYMax();
  for (const auto& t : m_ppTraces) v = std::max(v, t->DisplayYMax());
  return v;
}

// Picks the widest single range, not the union: data of 0 to 50 and 200 to 260 gives 200 to 260.
// Ranges no wider than the starting 0 to 0.1 do not replace it, and a zero baseline then sets the
// lower end to 0.
void NQPlotGraph::GetGraphMaxYRange(double& min, double& max) const {
  min = 0.0;
  max = 0.1;
  for (const auto& t : m_ppTraces) {
    NQBaseData* data = t->GetDataSet();
    if (!data || data->GetDataSize() == 0) continue;
    double low = 0, high = 0;
    data->GetDataMinMax(&low, &high);
    if (high - low > max - min) {
      min = low;
      max = high;
    }
  }
  if (m_pSetup->ZeroBaseline) min = 0.0;
}

// Counts in hundredths of the graph's height: a text height of 0.04 gives 4, a plot from 0.1 to
// 0.9 gives 80, so 20 labels fit. The result is at least 1, as is the text height it divides by.
int32_t NQPlotGraph::CalcMaxVertLabels() {
  if (!m_pKit) return 1;
  const chart::Font font = m_pKit->axis(chart::Axis::LeftY).labelFont;
  const int32_t h = std::max(int32_t(100.0 * m_pKit->textSize("", font).height()), 1);
  CalcGraphRegion(0);
  const double band = m_pSetup->PlotAreaY2 - m_pSetup->PlotAreaY1 + double(0.005f);
  const int32_t labels = int32_t(band * 100.0) / h;
  return labels == 0 ? 1 : labels;
}

int32_t NQPlotGraph::CalcTickRange(double min, double max, double* step, int32_t* even) {
  return CalcTickStep(min, max, CalcMaxVertLabels(), step, even);
}

void NQPlotGraph::UpdateLYAxisLabels() {
  if (!m_bVisible || !m_pKit) return;
  double step = 0;
  CalcTickRange(m_pSetup->PctYDispMin, m_pSetup->PctYDispMax, &step, nullptr);
  m_pKit->updateAxis(chart::Axis::LeftY, [&](auto& axis) { axis.tickSpacing = step; });
}

void NQPlotGraph::UpdateRYAxisLabel() {
  const NQPlotSetup& s = *m_pSetup;
  double top = s.AbsYDispMax;
  if (s.UseMinYUpperBound && s.MinYUpperBound > top) top = s.MinYUpperBound;
  const double bottom = s.GetAbsYDispMin();
  if (top - bottom < 0.00001) top = bottom + 0.00001;
  m_szRYTopLabel = RightAxisTopLabel(top);
  if (!m_pKit) return;
  // With a zero baseline the step is the next thousand above the top, so it is wider than the top
  // value: 2345 gives 3000 and 3000 gives 4000. The top itself is labelled through lastLabel.
  // Otherwise one step spans the whole range.
  const double spacing = s.ZeroBaseline ? (std::trunc(std::trunc(top) / 1000.0) + 1.0) * 1000.0 : top - bottom;
  m_pKit->updateAxis(chart::Axis::RightY, [&](auto& axis) {
    axis.lastLabel = QString::fromStdString(m_szRYTopLabel);
    axis.tickSpacing = spacing;
  });
}

void NQPlotGraph::DataCursorLocationChange(uint16_t, double) {}

void NQPlotGraph::ShowDataCursor(int show, uint16_t type) {
  // Cursors are bits: 1 and 2 stand on X, 4 on Y. The type is an index into this table, so type 3
  // shows both X cursors and type 4 adds the Y cursor; types above 4 are refused before the table
  // is read.
  static constexpr uint16_t kShownByType[5] = {1, 4, 1 | 4, 1 | 2, 1 | 2 | 4};
  NQPlotSetup& s = *m_pSetup;
  if (type > 4 || (show == s.DataCursorOn && type == s.DataCursorType)) return;
  // Shown cursors go first, so a change from type 4 to type 0 leaves cursor 1 alone.
  for (const uint16_t bit : {uint16_t(1), uint16_t(2), uint16_t(4)})
    if (m_pDataCursors->IsCursorOn(bit)) m_pDataCursors->ShowCursors(bit, 0);
  if (show)
    for (const uint16_t bit : {uint16_t(1), uint16_t(2), uint16_t(4)})
      if (kShownByType[type] & bit) m_pDataCursors->ShowCursors(bit, 1);
  s.DataCursorOn = show;
  s.DataCursorType = type;
}

void NQPlotGraph::GetDataCursorState(int& shown, uint16_t& type) const {
  shown = m_pSetup->DataCursorOn;
  type = m_pSetup->DataCursorType;
}

// The two X cursors share one mode, 0 or 1, while the Y cursor takes 0 to 2; other values are
// ignored. The early return asks for agreement of both the setup and the cursors, because newly
// made cursors may not yet follow a mode the setup already holds.
void NQPlotGraph::SetDataCursorDisplayMode(uint16_t cursor, uint16_t mode) {
  NQPlotSetup& s = *m_pSetup;
  if ((cursor == 1 || cursor == 2) && mode <= 1) {
    if (mode == s.DataCursorXXLabel && int(mode) == m_pDataCursors->GetXDisplayMode()) return;
    s.DataCursorXXLabel = mode;
    m_pDataCursors->SetXDisplayMode(mode);
  } else if (cursor == 4 && mode <= 2) {
    if (mode == s.DataCursorYLabel && int(mode) == m_pDataCursors->GetYDisplayMode()) return;
    s.DataCursorYLabel = mode;
    m_pDataCursors->SetYDisplayMode(mode);
  }
}

uint16_t NQPlotGraph::GetDataCursorDisplayMode(uint16_t cursor) const {
  if (cursor == 1) return m_pSetup->DataCursorXXLabel;
  if (cursor == 4) return m_pSetup->DataCursorYLabel;
  return 0;
}

void NQPlotGraph::SetDataCursorLabelPrecision(uint16_t precision) {
  if (precision == m_pSetup->DataCursorLabelPrecision) return;
  m_pSetup->DataCursorLabelPrecision = precision;
  m_pDataCursors->SetLabelPrecision(precision);
}

int NQPlotGraph::SetDataCursorLocation(uint16_t cursors, double value) {
  if (cursors & 7) m_pDataCursors->SetLocation(cursors, value, 0, 0);
  return 1;
}

// With none of the three cursor bits set, value stays as it was although the result is still 1.
int NQPlotGraph::GetDataCursorLocation(uint16_t cursors, double& value) const {
  if (cursors & 7) m_pDataCursors->GetLocation(cursors, value);
  return 1;
}

// There is one saved state, so a second save replaces the first.
void NQPlotGraph::SaveDataCursorMode() {
  const NQPlotSetup& s = *m_pSetup;
  m_SavedCursors.singleClickMove = m_bSingleClickMove;
  m_SavedCursors.on = s.DataCursorOn;
  m_SavedCursors.type = s.DataCursorType;
  m_SavedCursors.yMode = s.DataCursorYLabel;
  m_SavedCursors.xMode = s.DataCursorXXLabel;
  GetDataCursorLocation(1, m_SavedCursors.location[0]);
  GetDataCursorLocation(2, m_SavedCursors.location[1]);
  GetDataCursorLocation(4, m_SavedCursors.location[2]);
}

void NQPlotGraph::RestoreDataCursorMode() {
  ShowDataCursor(m_SavedCursors.on, m_SavedCursors.type);
  SetDataCursorDisplayMode(4, m_SavedCursors.yMode);
  SetDataCursorDisplayMode(2, m_SavedCursors.xMode);
  SetDataCursorLocation(1, m_SavedCursors.location[0]);
  SetDataCursorLocation(2, m_SavedCursors.location[1]);
  SetDataCursorLocation(4, m_SavedCursors.location[2]);
  m_bSingleClickMove = m_SavedCursors.singleClickMove;
}

// Reads colours and the plot area back from the kit before returning, so the caller sees what is
// on screen. The pointer leads to the graph's own setup: it is valid as long as the graph, and
// writing through it changes the setup without redrawing.
NQPlotSetup* NQPlotGraph::GetSetup() {
  NQPlotSetup& s = *m_pSetup;
  GetGraphBckgrnd();
  GetPlotBckgrnd();
  if (m_pKit) {
    s.AxisColor = m_pKit->lineColor(m_pKit->axisObject(chart::Axis::X));
    s.GraphTitleColor = m_pKit->lineColor(m_hTitle);
    s.AxisLabelColor = m_pKit->lineColor(m_pKit->tickLabelObject(chart::Axis::X));
    s.AxisTitleColor = m_pKit->lineColor(m_pKit->titleObject(chart::Axis::X));
    const QRectF area = m_pKit->plotArea();
    s.PlotAreaX1 = area.left();
    s.PlotAreaY1 = area.top();
    s.PlotAreaX2 = area.right();
    s.PlotAreaY2 = area.bottom();
  }
  return &s;
}

// --- visibility and the view ---------------------------------------------------------------------------------------

int NQPlotGraph::IsSelected() const { return m_pView && m_pView->GetActiveGraph() == this; }

// On a page the kit knows the current place; a graph with its own window gives the rectangle it
// was last told.
QRectF NQPlotGraph::GetGraphPos() const {
  if (m_pPage && m_pKit && !m_pOwnKit) return m_pPage->graphPosition(m_pKit);
  return QRectF(m_rX1, m_rY1, m_rX2 - m_rX1, m_rY2 - m_rY1);
}

void NQPlotGraph::SetGraphPos(const QRectF& position) {
  m_rX1 = position.left();
  m_rX2 = position.right();
  m_rY1 = position.top();
  m_rY2 = position.bottom();
  if (m_pPage && m_pKit && !m_pOwnKit) m_pPage->setGraphPosition(m_pKit, position);
}

void NQPlotGraph::SetVisible(int visible, int reset) {
  if (reset) {
    ShowPlotTitle(1, "Not Used");
    if (NQBaseData* data = GetDataSet(0)) {
      ClearPeakLabels();
      data->ZeroData();
      SetXRange(m_pSetup->XMin, m_pSetup->XMax, 0);
      // With range changes enabled, SetXRange has just shown this range, so the zoom has an effect
      // when its rounding gives a different one: 0.5 to 99.5 becomes 0 to 100.
      ZoomGraph(m_pSetup->XMin, m_pSetup->XMax);
    }
  }
  m_bVisible = visible;
  // A graph of its own window is never shown by the library; on a page, a hidden graph draws nothing.
  if (m_pKit && !m_pOwnKit) m_pKit->setVisible(visible != 0);
}

void NQPlotGraph::ShowGraph(int show) {
  NQPlotView* view = m_pView;
  if (!view || m_bBlownUp || show == m_bVisible) return;
  // The last visible graph of a view cannot be hidden.
  if (!show && view->NumVisibleGraph() < 2) return;
  if (view->GetViewKind() == 5) {
    SetVisible(show, 0);
    view->UpdatePage();
  }
  // When one graph is left visible, its title takes the focused colour, whether or not it is the
  // active one.
  if (view->NumVisibleGraph() <= 1) {
    for (int i = 0; i < view->GetSlotCount(); ++i) {
      NQPlotGraph* graph = view->GetViewTrace(i);
      if (graph && graph->IsVisible()) {
        graph->SetGraphTitleColor(m_pSetup->FocusedColor);
        break;
      }
    }
  }
}

// --- X range and zoom ---------------------------------------------------------------------------------------------

void NQPlotGraph::GetXRange(double* xmin, double* xmax) const {
  if (xmin) *xmin = m_pSetup->XMin;
  if (xmax) *xmax = m_pSetup->XMax;
}

// Gives the range on screen, which a zoom narrows, while GetXRange gives the full range from the
// setup. Without a kit both values are 0.
void NQPlotGraph::GetCurXRange(double* xmin, double* xmax) const {
  double a = 0, b = 0;
  if (m_pKit) m_pKit->axisRange(chart::Axis::X, a, b);
  if (xmin) *xmin = a;
  if (xmax) *xmax = b;
}

// The common end of zooming in and out; callers have checked m_pKit. The X axis comes first
// because the overlay scaling and UpdatePlot both read their range from it, and the scaling comes
// before UpdatePlot so that the traces are drawn with the new factors.
void NQPlotGraph::ApplyZoomedRange(double a, double b) {
  const NQPlotSetup& s = *m_pSetup;
  m_pKit->setAxisRange(chart::Axis::X, a, b);
  m_pKit->updateAxis(chart::Axis::X, [&](auto& axis) { axis.tickSpacing = XTickSpacing(a, b); });
  m_pKit->updateAxis(chart::Axis::RightY, [&](auto& axis) { axis.intercept = b; });
  m_pKit->updateAxis(chart::Axis::LeftY, [&](auto& axis) { axis.intercept = a; });
  if (m_bOverlaid) UpdateOverlayScaling();
  UpdatePlot(0);
  m_pKit->updateAxis(chart::Axis::X, [&](auto& axis) { axis.intercept = s.GetAbsYDispMin(); });
  // Set after UpdatePlot, whose trace updates can change the absolute range; a hidden graph gets
  // its axis here too, since UpdatePlot returns at once for it.
  m_pKit->setAxisRange(chart::Axis::RightY, s.GetAbsYDispMin(), s.GetAbsYDispMax());
  UpdateRYAxisLabel();
  if (!m_bVisible) return;
  UpdatePeakLabels();
  if (m_pDataCursors) m_pDataCursors->Refresh();
}

void NQPlotGraph::ZoomGraph(double xmin, double xmax) {
  if (!m_bZoomEnabled || !m_pKit || !std::isfinite(xmin) || !std::isfinite(xmax)) return;
  double a = 0, b = 0;
  GetCurXRange(&a, &b);
  if (m_pSetup->RoundXAxis) {
    const chart::TickRange tidy = chart::TickRange::tidy(xmin, xmax);
    // A range equal to the one shown, or at most 0.01 wide, is refused before anything is pushed,
    // so the zoom levels gain no useless step.
    if (!tidy.valid || (tidy.min == a && tidy.max == b) || std::abs(xmin - xmax) <= 0.01) return;
    xmin = tidy.min;
    xmax = tidy.max;
  } else {
    // Ranges wider than 10 grow outward to whole numbers: 12.3 to 47.6 is shown as 12 to 48.
    // Narrower ones are taken as given, since rounding would change them too much.
    if (std::abs(xmax - xmin) > 10) {
      xmin = std::floor(xmin);
      xmax = std::ceil(xmax);
    }
    if ((xmin == a && xmax == b) || std::abs(xmin - xmax) <= 0.01) return;
  }
  // The range being left is stored, not the new one, so that UnZoomGraph can pop it and go back.
  m_ZoomStack.Push(a, b);
  ApplyZoomedRange(xmin, xmax);
}

// After zooms from 0 to 1000 into 200 to 600 and then 300 to 400, a single step returns to 200 to
// 600, while full goes to 0 to 1000 and drops the levels. A single step with no level stored does
// nothing.
void NQPlotGraph::UnZoomGraph(int full) {
  if (!m_bZoomEnabled || !m_pKit) return;
  double a = 0, b = 0;
  if (full) {
    double curA = 0, curB = 0;
    GetCurXRange(&curA, &curB);
    a = m_pSetup->XMin;
    b = m_pSetup->XMax;
    if (curA == a && curB == b) return;
    m_ZoomStack.RemoveAll();
  } else if (!m_ZoomStack.Pop(a, b)) {
    return;
  }
  ApplyZoomedRange(a, b);
}

void NQPlotGraph::SetXRange(double xmin, double xmax, int redraw) {
  if (!m_bRangeEnabled || !m_pKit) return;
  NQPlotSetup& s = *m_pSetup;
  s.XMin = xmin;
  s.XMax = xmax;
  // The stored levels belong to the old full range, so they go when a new one is set.
  m_ZoomStack.RemoveAll();
  m_pKit->setAxisRange(chart::Axis::HiddenX, xmin, xmax);
  m_pKit->setAxisRange(chart::Axis::X, xmin, xmax);
  m_pKit->updateAxis(chart::Axis::X, [&](auto& axis) { axis.tickSpacing = XTickSpacing(xmin, xmax); });
  m_pKit->updateAxis(chart::Axis::RightY, [&](auto& axis) { axis.intercept = xmax; });
  m_pKit->updateAxis(chart::Axis::LeftY, [&](auto& axis) { axis.intercept = xmin; });
  // A hidden graph has its axes set but no data reduced; it needs an update once it is shown
  // again.
  if (!m_bVisible) return;
  if (m_bOverlaid) UpdateOverlayScaling();
  UpdatePlot(redraw);
  UpdatePeakLabels();
  if (m_pDataCursors) m_pDataCursors->Refresh();
}

// Finds the trace under a y value and turns y into that trace's own units. Visible traces are
// taken as bands stacked from YMin, each as high as YMax - YMin: with 0 to 100, a y of 150 falls
// to the second visible trace. A value on a shared edge goes to the lower band. In plot mode 1 y
// is left unchanged and the trace is 0.
int NQPlotGraph::TraceCoord(double* x, double* y, uint16_t* trace) const {
  (void)x;
  if (!y || !trace) return 0;
  const NQPlotSetup& s = *m_pSetup;
  if (s.PlotMode == 1) {
    *trace = 0;
    return 1;
  }
  const double h = s.YMax - s.YMin;
  double lower = s.YMin;
  for (uint16_t i = 0; i < m_nTraces; ++i) {
    const NQPlotTrace* t = m_ppTraces[i].get();
    if (!t || !t->IsVisible()) continue;
    const double upper = lower + h;
    if (lower <= *y && *y <= upper) {
      *y = (*y - t->m_rSecondOffset - t->m_rOffset) / t->m_rScale;
      *trace = i;
      return 1;
    }
    lower = upper;
  }
  return 0;
}

int NQPlotGraph::GraphCoord(double* x, double* y, uint16_t trace) const {
  (void)x;
  const NQPlotTrace* t = GetTrace(trace);
  if (!t || !y) return 0;
  t->NormCoord(x, y);
  return 1;
}

// --- zoom levels and the overlay --------------------------------------------------------------------------------

void NQPlotGraph::CopyZoomLevels(int32_t slot) {
  // An index out of range or an empty slot leaves this graph unchanged.
  NQPlotView* view = m_pView;
  if (!view || slot < 0 || slot >= view->GetSlotCount()) return;
  NQPlotGraph* source = view->GetViewTrace(slot);
  if (!source || !m_pKit) return;
  if (source != this && source->GetZoomLevel() > 0) m_ZoomStack = source->m_ZoomStack;
  m_pSetup->XMin = source->m_pSetup->XMin;
  m_pSetup->XMax = source->m_pSetup->XMax;
  double a = 0, b = 0;
  source->GetCurXRange(&a, &b);
  ShowXRange(a, b);
}

// Widens the full range to cover the graphs of the view that have data in trace 0: 0 to 500 and
// 100 to 900 give 0 to 900. The range shown is then the active graph's, cut to those limits.
void NQPlotGraph::UpdateZoomRange() {
  NQPlotView* view = m_pView;
  if (!view || !m_pKit) return;
  double lo = DBL_MAX, hi = 0.0;
  for (int i = 0; i < view->GetSlotCount(); ++i) {
    const NQPlotGraph* graph = view->GetViewTrace(i);
    if (!graph || graph->GetDataSize(0) == 0) continue;
    lo = std::min(lo, graph->m_pSetup->XMin);
    hi = std::max(hi, graph->m_pSetup->XMax);
  }
  NQPlotSetup& s = *m_pSetup;
  if (lo <= hi) {
    s.XMin = lo;
    s.XMax = hi;
  } else {
    s.XMin = hi;
    s.XMax = lo;
    lo = s.XMin;
    hi = s.XMax;
  }
  NQPlotGraph* active = view->GetActiveGraph();
  if (!active) return;
  if (active->GetZoomLevel() > 0 && !IsSelected()) m_ZoomStack = active->m_ZoomStack;
  double a = 0, b = 0;
  active->GetCurXRange(&a, &b);
  if (a < lo) a = lo;
  if (b > hi) b = hi;
  ShowXRange(a, b);
}

// Works in two passes over the slots that take part in the overlay: the first measures their y
// ranges and keeps the widest as reference, the second sets scale and offset on the master's
// traces. Ranges of 0 to 50 and 0 to 200 give 0 to 200 as reference. Mode 1 measures whole data
// sets, mode 2 just the X range this graph shows, and mode 0 sets plain scales.
void NQPlotGraph::UpdateOverlayScaling() {
  NQPlotView* view = m_pView;
  if (!view) return;
  NQPlotGraph* master = view->GetMasterOverlayGraph();
  if (!master || master->m_nTraces == 0 || view->GetNumOverlaidGraphs() <= 0) return;
  const size_t n = size_t(view->GetNumOverlaidGraphs());
  std::vector<double> mins(n, 0.0), maxs(n, 0.0);
  std::vector<bool> measured(n, false);
  double refMin = 0.0, refMax = 0.1;
  const uint16_t mode = master->m_pSetup->OverlayScaling;
  const auto taking = [&](int slot) {
    const int32_t state = view->GetSlotState(slot);
    return state == NQPlotView::kFolded || state == NQPlotView::kMaster;
  };
  if (mode == 1 || mode == 2) {
    double xa = 0, xb = 0;
    GetCurXRange(&xa, &xb);
    size_t k = 0;
    for (int i = 0; i < view->GetSlotCount() && k < n; ++i) {
      if (!taking(i)) continue;
      NQBaseData* data = master->GetDataSet(uint16_t(k));
      if (data && data->GetDataSize() > 0) {
        double low = 0, high = 0;
        if (mode == 1) {
          data->GetDataMinMax(&low, &high);
        } else {
          data->GetRangeMinMax(xa, xb, low, high);
        }
        if (low <= high) {  // no point in the range measures nothing
          mins[k] = low;
          maxs[k] = high;
          measured[k] = true;
          if (high - low > refMax - refMin) {
            refMin = low;
            refMax = high;
          }
        }
      }
      // k is the master's trace number, so it advances for a slot without data as well; otherwise
      // the results would land on the wrong traces in the second pass.
      ++k;
    }
  }
  size_t k = 0;
  for (int i = 0; i < view->GetSlotCount() && k < n; ++i) {
    if (!taking(i)) continue;
    NQPlotTrace* trace = master->GetTrace(uint16_t(k));
    if (view->GetViewTrace(i) && trace) {
      // A trace that could not be measured is drawn unscaled, because its stored 0 to 0 range says
      // nothing about its data.
      if (mode == 0 || ((mode == 1 || mode == 2) && !measured[k])) {
        trace->m_rScale = 1.0;
        trace->m_rOffset = 0.0;
      } else if (mode == 1 || mode == 2) {
        OverlayTraceScale(mins[k], maxs[k], refMin, refMax, trace->m_rScale, trace->m_rOffset);
      }
    }
    ++k;
  }
}

void NQPlotGraph::UpdateOverlayGraphs() {
  NQPlotView* view = m_pView;
  if (!view) return;
  NQPlotGraph* master = view->GetMasterOverlayGraph();
  if (!master || master->m_nTraces == 0) return;
  // The master shows the peak labels of the graphs it borrows from, under their trace numbers.
  uint16_t t = 1;
  for (int i = 0; i < view->GetSlotCount(); ++i) {
    const NQPlotGraph* graph = view->GetViewTrace(i);
    if (view->GetSlotState(i) != NQPlotView::kFolded || !graph || !graph->m_pPeakLabels) continue;
    // The labels copied by an earlier call go first, so repeated updates do not pile up
    // duplicates.
    master->m_pPeakLabels->RemoveTrace(t);
    const uint16_t color = m_pSetup->OverlayAutoColor ? master->GetPlotColor(t) : graph->m_pSetup->PeakTextColor;
    VXPeakLabelElement record;
    for (int32_t k = 0; k < graph->m_pPeakLabels->GetCount(); ++k) {
      // Trace number and colour are changed on a copy, so the lending graph keeps its own labels
      // as they were.
      if (!graph->m_pPeakLabels->CopyAt(k, record)) continue;
      record.m_nTrace = t;
      record.m_nColor = color;
      master->m_pPeakLabels->AddCopy(record);
    }
    ++t;
  }
  UpdateOverlayScaling();
  for (int i = 0; i < view->GetSlotCount(); ++i) {
    NQPlotGraph* graph = view->GetViewTrace(i);
    if (view->GetSlotState(i) != NQPlotView::kMaster || !graph) continue;
    view->SaveNonOverlayTitle();
    view->BuildOverlayTitle();
    // The engine is called directly: UpdateGraph on an overlaid master would lead back into this
    // method.
    graph->UpdateGraphEngine();
    break;
  }
}

// --- layout -------------------------------------------------------------------------------------------------------

double NQPlotGraph::TitleTop() const { return m_pKit ? m_pKit->objectRect(m_hTitle).top() : 0.0; }

double NQPlotGraph::TitleLineHeight() const {
  if (!m_pKit) return 0.0;
  const NQPlotSetup& s = *m_pSetup;
  const chart::Font font =
      MakeFont(s.GraphTitleFont, s.GraphTitleSize, s.GraphTitleBold, s.GraphTitleItal, s.GraphTitleUnder);
  return m_pKit->textSize("", font).height();
}

// Gives left, right, top and bottom edges as fractions, in that order. At a text scale of 1, a
// width of 800 with margins of 60 and 40 gives 0.075 and 0.95. In a small window the values can
// leave 0 to 1 or cross, so callers must fit them before use.
void NQPlotGraph::MarginFractions(double (&v)[4]) const {
  const double w = std::max(m_pKit->width(), 1), h = std::max(m_pKit->height(), 1);
  // The side and bottom margins hold axis titles and numbers: they grow with the text of a page laid out for
  // printing and come back when the window's own layout returns.
  const double text = m_pKit->textScale();
  v[0] = text * m_nLeftMargin / w;
  v[1] = 1 - text * m_nRightMargin / w;
  v[2] = m_nTopMargin / h;
  v[3] = 1 - text * m_nBottomMargin / h;
}

void NQPlotGraph::CheckAxisLabels() {
  if (!m_bVisible || !m_pKit) return;
  double v[4];
  MarginFractions(v);
  const double extent[2] = {double(std::max(m_pKit->width(), 1)), double(std::max(m_pKit->height(), 1))};
  // Index 0 is the horizontal pair and 2 the vertical one, and i / 2 picks the matching extent. A
  // pair that does not fit is shrunk from its raw values, not from the substituted ones, so the
  // proportion of the two margins is kept.
  for (int i : {0, 2}) {
    const double from = InsideGraph(v[i]), to = InsideGraph(v[i + 1]);
    if (SpanFits(from, to, extent[i / 2])) {
      v[i] = from;
      v[i + 1] = to;
    } else {
      ShrinkMargins(v[i], v[i + 1], extent[i / 2]);
    }
  }
  NQPlotSetup& s = *m_pSetup;
  // Must stay in the order of MarginFractions, since the two arrays are compared by index.
  double* stored[4] = {&s.PlotAreaX1, &s.PlotAreaX2, &s.PlotAreaY1, &s.PlotAreaY2};
  bool changed = false, heightChanged = false;
  for (int i = 0; i < 4; ++i) {
    if (v[i] != *stored[i]) {
      *stored[i] = v[i];
      changed = true;
      heightChanged = heightChanged || i >= 2;
    }
  }
  if (changed) SetPlotPos(s.PlotAreaX1, s.PlotAreaX2, s.PlotAreaY1, s.PlotAreaY2);
  // The number of left axis labels depends on the plot's height, so a change of width alone does
  // not recount them.
  if (heightChanged) UpdateLYAxisLabels();
}

// Callers have checked m_pKit. The bottom edge is worked out afresh from its margin, so a lower
// top makes the plot shorter instead of sliding it down.
void NQPlotGraph::MovePlotTop(double top) {
  NQPlotSetup& s = *m_pSetup;
  const double h = std::max(m_pKit->height(), 1);
  double v[4];
  MarginFractions(v);
  s.PlotAreaY1 = top;
  s.PlotAreaY2 = InsideGraph(v[3]);
  // Too short for the title band and the bottom margin: the two share what the graph has.
  if (!SpanFits(s.PlotAreaY1, s.PlotAreaY2, h)) {
    s.PlotAreaY2 = v[3];
    ShrinkMargins(s.PlotAreaY1, s.PlotAreaY2, h);
  }
  SetPlotPos(s.PlotAreaX1, s.PlotAreaX2, s.PlotAreaY1, s.PlotAreaY2);
  // As many left-axis numbers as the plot's new height holds: numbers counted for the height the plot had on the
  // way here (before a band for the peak labels was made) would stay until the next range change.
  UpdateLYAxisLabels();
}

void NQPlotGraph::CheckPlotGraphHeight(const char* label) {
  if (!m_bVisible || !m_pKit) return;
  // Puts the plot area back to its plain margins first; the band for the labels is then measured
  // from there.
  CheckAxisLabels();
  NQPlotSetup& s = *m_pSetup;
  // Positions are compared as whole hundredths of the height, rounded to the nearest by the added
  // 0.005, so tiny differences do not move the plot.
  const int32_t titleBottom = int32_t((TitleTop() + TitleLineHeight() + 0.005) * 100);
  const int32_t plotTop = int32_t((s.PlotAreaY1 + 0.005) * 100);
  const VXGraphPeakLabelList* pool = m_pPeakLabelPool.get();
  if (label && *label && pool && pool->GetCount() > 0) {
    // The band takes the widest label: its height, or for turned labels its length across the window's height.
    const chart::Font font = m_pKit->font(pool->GetTextObject(0));
    const QSizeF size = m_pKit->textSize(QString::fromUtf8(label), font);
    const double w = std::max(m_pKit->width(), 1), h = std::max(m_pKit->height(), 1);
    // Sizes are fractions of the window, so a turned label's length must change its base from
    // width to height: 0.05 of 800 pixels is 40 pixels, or 0.1 of a height of 400.
    const double extent = font.angle != 0 ? size.width() * w / h : size.height();
    const int32_t height = std::max(int32_t(std::ceil(extent * 100)), 1);
    // With the title ending at 6 and a label height of 0.042, rounded up to 5, the plot starts at
    // 6 + 5 + 3 = 14 hundredths, or 0.14.
    if (plotTop - titleBottom != height + 3) MovePlotTop((titleBottom + height + 3) * double(0.01f));
    return;
  }
  if (pool && pool->GetCurrent() != -1) return;  // labels shown: their band stays
  // Without labels a plot top up to 3 hundredths below the title is left alone; otherwise it is
  // put exactly 3 below.
  if (plotTop < titleBottom || plotTop > titleBottom + 3) MovePlotTop((titleBottom + 3) * double(0.01f));
}

// The pixel rectangle is kept until the window size or the choice of top changes. Its top is the
// plot's own edge, or the bottom of the title line when fromTitle is set.
void NQPlotGraph::CalcGraphRegion(int fromTitle) {
  if (!m_pKit) return;
  const int32_t w = m_pKit->width(), h = m_pKit->height();
  if (fromTitle == m_bRegionTitle && h == m_nRegionHeight && w == m_nRegionWidth) return;
  const NQPlotSetup& s = *m_pSetup;
  const double top = fromTitle ? h * (TitleTop() + TitleLineHeight()) : h * s.PlotAreaY1;
  // Adding 0.5 rounds to the nearest pixel. A QRect made from two points includes both corners, so
  // its width is one more than their difference.
  m_rcPlotRegion = QRect(QPoint(int(w * s.PlotAreaX1 + 0.5), int(top + 0.5)),
                         QPoint(int(w * s.PlotAreaX2 + 0.5), int(h * s.PlotAreaY2 + 0.5)));
  m_bRegionTitle = fromTitle;
  m_nRegionHeight = h;
  m_nRegionWidth = w;
}
