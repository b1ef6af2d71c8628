#include "graph/NQPlotGraph.h"

#include <algorithm>

#include "graph/NQBaseData.h"
#include "graph/NQPlotTrace.h"

NQPlotGraph::NQPlotGraph(double x1, double x2, double y1, double y2, uint16_t traces, uint16_t peakObjects,
                         uint16_t texts, const NQPlotSetup* setup, uint32_t graphId)
    : m_pSetup(setup ? std::make_unique<NQPlotSetup>(*setup) : std::make_unique<NQPlotSetup>()),
      m_nTraces(traces == 0 ? 1 : std::min(traces, kMaxTraces)),
      m_nMaxPeakObjects(std::min(peakObjects, kMaxPeakObjects)),
      m_nMaxTexts(std::min(texts, kMaxTexts)),
      m_rX1(x1),
      m_rX2(x2),
      m_rY1(y1),
      m_rY2(y2),
      m_nGraphID(graphId) {
  m_pSetup->Graph = this;
  m_ppTraces.resize(m_nTraces);
  for (uint16_t i = 0; i < m_nTraces; ++i) m_ppTraces[i] = std::make_unique<NQPlotTrace>(this, i);
}

NQPlotGraph::~NQPlotGraph() = default;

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
