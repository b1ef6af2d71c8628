#include "graph/NQPlotGraph.h"

#include <algorithm>

#include <cmath>

#include "graph/AxisLabelRules.h"
#include "graph/NQBaseData.h"
#include "graph/NQPlotTrace.h"
#include "graph/VXDataCursors.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/PageWidget.h"
#include "platform/chart/Palette.h"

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
      m_nGraphID(graphId),
      m_pPage(page) {
  m_pSetup->Graph = this;
  if (page) {
    m_pKit = page->addGraph(QRectF(x1, y1, x2 - x1, y2 - y1));
  } else {
    m_pOwnKit = std::make_unique<chart::GraphWidget>();
    m_pKit = m_pOwnKit.get();
  }
  NQPlotSetup& s = *m_pSetup;
  s.PctYDispMin = 0;
  s.PctYDispMax = 100;
  s.AbsYDispMin = 0;
  s.AbsYDispMax = 100;
  s.YMin = 0;
  s.YMax = 100;
  m_pKit->setBackground(s.GraphBckgrnd);
  m_pKit->setPlotBackground(s.PlotBckgrnd);
  m_pKit->setPlotArea(QRectF(s.PlotAreaX1, s.PlotAreaY1, s.PlotAreaX2 - s.PlotAreaX1, s.PlotAreaY2 - s.PlotAreaY1));
  m_pKit->setDefaultLineStyle(s.PlotStyle, s.AxisWidth == 0 ? 1 : s.AxisWidth, s.AxisColor);
  for (const chart::Axis a : {chart::Axis::X, chart::Axis::LeftY, chart::Axis::RightY}) {
    m_pKit->updateAxis(a, [&](chart::GraphWidget::AxisSettings& axis) {
      axis.color = s.AxisColor;
      axis.gridColor = s.AxisColor;
      axis.grid = s.GridOn != 0 && a != chart::Axis::RightY;
      axis.labelsVisible = s.AxisLabelsOn != 0;
    });
  }
  m_pKit->updateAxis(chart::Axis::X, [&](auto& axis) { axis.visible = s.XAxisOn != 0; });
  m_pKit->updateAxis(chart::Axis::LeftY, [&](auto& axis) {
    axis.visible = s.LeftYAxisOn != 0;
    axis.tickSpacing = 10.0;
  });
  m_pKit->updateAxis(chart::Axis::RightY, [&](auto& axis) { axis.visible = s.RightYAxisOn != 0; });
  m_pKit->setAxisRange(chart::Axis::HiddenX, s.XMin, s.XMax);
  m_pKit->setAxisRange(chart::Axis::LeftY, 1.0, 666.0);
  m_ppTraces.resize(m_nTraces);
  for (uint16_t i = 0; i < m_nTraces; ++i) m_ppTraces[i] = std::make_unique<NQPlotTrace>(this, i);
  ShowXRange(s.XMin, s.XMax);
  m_pDataCursors = std::make_unique<VXDataCursors>(this);
  BuildGraphObjects();
}

NQPlotGraph::~NQPlotGraph() {
  m_ppTraces.clear();  // their plots leave the kit graph first
  m_pDataCursors.reset();
  if (m_pPage && m_pKit && m_pOwnKit == nullptr) m_pPage->removeGraph(m_pKit);
}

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

void NQPlotGraph::SetGraphData(const double* x, const double* y, uint32_t count, double yMin, double yMax,
                               int32_t trace) {
  if (trace < 0) return;
  if (NQBaseData* data = GetDataSet(uint16_t(trace))) data->SetData(x, y, count, yMin, yMax);
}

void NQPlotGraph::ShowXRange(double a, double b) {
  if (!m_pKit) return;
  const NQPlotSetup& s = *m_pSetup;
  m_pKit->setAxisRange(chart::Axis::X, a, b);
  m_pKit->updateAxis(chart::Axis::X, [&](auto& axis) {
    axis.tickSpacing = (b - a) / 5.0;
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
  m_pKit->axisRange(chart::Axis::X, xmin, xmax);
  NQPlotSetup& s = *m_pSetup;
  if (s.AutoScaleMode != 2) {
    s.YMin = 0.0;
    s.YMax = 100.0;
  }
  const uint16_t count = m_bOverlaid ? m_nTraces : 1;
  for (uint16_t i = 0; i < count; ++i) {
    NQPlotTrace* t = m_ppTraces[i].get();
    if (!t || !t->IsVisible()) continue;
    if (t->UpdateTraceData(xmin, xmax, redraw))
      AdjustPeakLabelPosition(t->DisplayX(), t->DisplayY(), t->DisplayCount(), i);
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
  const double span = m_pSetup->YMax - m_pSetup->YMin;
  UpdatePlot(0);
  if (!m_pKit) return;
  m_pKit->setAxisRange(chart::Axis::LeftY, m_pSetup->PctYDispMin, m_pSetup->PctYDispMax);
  UpdateLYAxisLabels();
  if (m_pSetup->PeakLabelOn) PlacePeakObjects(span);
  m_pKit->update();
  UpdatePeakLabels();
}

void NQPlotGraph::UpdateGraph() {
  if (!m_bVisible && !m_bOverlaid) return;
  UpdateGraphEngine();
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

int32_t NQPlotGraph::CalcMaxVertLabels() const {
  if (!m_pKit) return 1;
  const chart::Font font = m_pKit->font(m_pKit->tickLabelObject(chart::Axis::LeftY));
  const int32_t h = std::max(int32_t(100.0 * m_pKit->textSize("", font).height()), 1);
  const double band = m_pSetup->PlotAreaY2 - m_pSetup->PlotAreaY1 + double(0.005f);
  const int32_t labels = int32_t(band * 100.0) / h;
  return labels == 0 ? 1 : labels;
}

int32_t NQPlotGraph::CalcTickRange(double min, double max, double* step, int32_t* even) const {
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
  const double spacing = s.ZeroBaseline ? (std::trunc(std::trunc(top) / 1000.0) + 1.0) * 1000.0 : top - bottom;
  m_pKit->updateAxis(chart::Axis::RightY, [&](auto& axis) {
    axis.lastLabel = QString::fromStdString(m_szRYTopLabel);
    axis.tickSpacing = spacing;
  });
}

void NQPlotGraph::DataCursorLocationChange(uint16_t, double) {}

void NQPlotGraph::ShowDataCursor(int show, uint16_t type) {
  static constexpr uint16_t kShownByType[5] = {1, 4, 1 | 4, 1 | 2, 1 | 2 | 4};
  NQPlotSetup& s = *m_pSetup;
  if (type > 4 || (show == s.DataCursorOn && type == s.DataCursorType)) return;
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

int NQPlotGraph::GetDataCursorLocation(uint16_t cursors, double& value) const {
  if (cursors & 7) m_pDataCursors->GetLocation(cursors, value);
  return 1;
}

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
