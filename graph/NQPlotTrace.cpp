#include "graph/NQPlotTrace.h"

#include <algorithm>

#include "graph/NQDataSet.h"
#include "graph/NQPlotGraph.h"
#include "graph/NQPlotSetup.h"

NQPlotTrace::NQPlotTrace(NQPlotGraph* graph, uint16_t traceIndex)
    : m_pGraph(graph),
      m_nTraceIndex(traceIndex),
      m_pData(new NQDataSet),
      m_pDisplayX(new double[kDisplayPoints]()),
      m_pDisplayY(new double[kDisplayPoints]()) {}

NQPlotTrace::~NQPlotTrace() {
  if (m_bOwnsData) delete m_pData;
}

void NQPlotTrace::AttachDataSet(NQBaseData* data, bool owned) {
  if (m_bOwnsData && m_pData != data) delete m_pData;
  m_pData = data;
  m_bOwnsData = owned ? 1 : 0;
}

NQBaseData* NQPlotTrace::DetachDataSet() {
  NQBaseData* data = m_pData;
  m_pData = nullptr;
  m_bOwnsData = 1;
  return data;
}

void NQPlotTrace::NormCoord(double*, double* y) const {
  if (y) *y = *y * m_rScale + m_rSecondOffset + m_rOffset;
}

int NQPlotTrace::UpdateTraceData(double xFrom, double xTo, int redraw) {
  if (!m_pData) return 0;
  NQPlotSetup& setup = m_pGraph->Setup();
  m_pData->CompressData(xFrom, xTo, kDisplayPoints, m_pDisplayX.get(), m_pDisplayY.get(), &m_nDisplayCount,
                        &m_rDisplayYMin, &m_rDisplayYMax, setup.AutoScaleMode, setup.CompressionMode);
  if (m_nDisplayCount == 0) {
    if (setup.AutoScaleMode != 2) {
      setup.YMin = 0.0;
      setup.YMax = 100.0;
    }
    return 0;
  }
  if (setup.AutoScaleMode != 2) {
    setup.YMax = m_rScale * m_rDisplayYMax + m_rOffset;
    setup.YMin = m_rScale * m_rDisplayYMin + m_rOffset;
    if (setup.AutoScaleMode == 3) {
      setup.AbsYDispMin = setup.YMin * double(0.999999f);
      setup.AbsYDispMax = setup.YMax;
    } else if (!setup.ZeroBaseline) {
      setup.AbsYDispMin = setup.PctYDispMin * 0.01 * (setup.YMax - setup.YMin) + setup.YMin;
      setup.AbsYDispMax = setup.PctYDispMax * 0.01 * (setup.YMax - setup.YMin) + setup.YMin;
    } else {
      setup.AbsYDispMin = setup.PctYDispMin * 0.01 * setup.YMax;
      setup.AbsYDispMax = setup.PctYDispMax * 0.01 * setup.YMax;
    }
  }
  if (m_rScale != 1.0 || m_rOffset != 0.0) {
    m_rDisplayYMin = m_rDisplayYMin * m_rScale + m_rOffset;
    m_rDisplayYMax = m_rDisplayYMax * m_rScale + m_rOffset;
    for (uint32_t i = 0; i < m_nDisplayCount; ++i) m_pDisplayY[i] = m_pDisplayY[i] * m_rScale + m_rOffset;
  }
  // The kit always draws every display point: the rest repeat the last one and so draw nothing more.
  std::fill(m_pDisplayX.get() + m_nDisplayCount, m_pDisplayX.get() + kDisplayPoints, m_pDisplayX[m_nDisplayCount - 1]);
  std::fill(m_pDisplayY.get() + m_nDisplayCount, m_pDisplayY.get() + kDisplayPoints, m_pDisplayY[m_nDisplayCount - 1]);
  if (redraw) m_pGraph->TraceDataChanged(m_nTraceIndex);
  return 1;
}
