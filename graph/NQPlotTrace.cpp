/*
 * Turns a trace's data into at most kDisplayPoints display points and has the kit draw them.
 * UpdateTraceData is the centre: it compresses the data for an X range, derives the setup's Y
 * limits, scales the points in place and tells the graph. The kit reads those same arrays, so they
 * must stay in place while a plot object exists, and each change to them is announced through
 * setPointers. The setters pass a look to the kit and remember it for the trace. Loading is meant
 * for a trace without a plot object.
 */
#include "graph/NQPlotTrace.h"

#include <algorithm>

#include "graph/NQDataSet.h"
#include "graph/NQPlotGraph.h"
#include "graph/NQPlotSetup.h"
#include "platform/chart/DataSet.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/Palette.h"

// The graph must already have its kit, as CreatePlot uses it unchecked. The arrays start zeroed
// because the kit is given their full length before any data is compressed. The trace owns its
// first, new data set.
NQPlotTrace::NQPlotTrace(NQPlotGraph* graph, uint16_t traceIndex)
    : m_pGraph(graph),
      m_nTraceIndex(traceIndex),
      m_pData(new NQDataSet),
      m_pDisplayX(new double[kDisplayPoints]()),
      m_pDisplayY(new double[kDisplayPoints]()) {
  const NQPlotSetup& setup = graph->Setup();
  m_nColor = setup.PlotColor;
  m_nPlotType = setup.PlotType;
  m_nLineStyle = setup.PlotStyle;
  CreatePlot();
}

// The plot object is tested first because a default-constructed trace has no graph to ask. The
// plot is deleted here, before the members holding its arrays are destroyed.
NQPlotTrace::~NQPlotTrace() {
  if (m_nPlotObject && m_pGraph->Kit()) m_pGraph->Kit()->deleteObject(m_nPlotObject);
  if (m_bOwnsData) delete m_pData;
}

void NQPlotTrace::CreatePlot() {
  chart::GraphWidget* kit = m_pGraph->Kit();
  // The kit reads the display arrays in place: all 5120 points, or none while nothing lies in the range.
  m_pKitData = std::make_shared<chart::DataSet>(m_pDisplayX.get(), m_pDisplayY.get(), kDisplayPoints);
  const NQPlotSetup& setup = m_pGraph->Setup();
  // A PlotWidth of 0 is drawn with width 1.
  kit->setDefaultLineStyle(m_nLineStyle, setup.PlotWidth == 0 ? 1 : setup.PlotWidth, m_nColor);
  m_nPlotObject = kit->addPlot(m_pKitData, chart::PlotType::Lines, chart::Axis::X, chart::Axis::RightY);
  if (chart::Descriptor* d = kit->descriptor(m_nPlotObject)) d->owner = this;
  // The setters return early without a plot object, so they can run only after addPlot. A new
  // trace has m_bVisible 0 and therefore starts hidden.
  SetPlotType(m_nPlotType);
  SetPlotColor(m_nColor);
  SetPlotStyle(m_nLineStyle);
  ShowTrace(m_bVisible);
}

void NQPlotTrace::ShowTrace(int show) {
  if (!m_nPlotObject || !m_pGraph->Kit()) return;
  m_bVisible = show;
  m_pGraph->Kit()->showObject(m_nPlotObject, show != 0);
}

void NQPlotTrace::SetPlotColor(uint16_t color) {
  if (!m_nPlotObject || !m_pGraph->Kit()) return;
  chart::GraphWidget* kit = m_pGraph->Kit();
  // The line takes a palette index and the area an RGB value. The colour is remembered only if the
  // kit accepted it for the line.
  if (kit->setLineColor(m_nPlotObject, color)) m_nColor = color;
  kit->setAreaColor(m_nPlotObject, chart::Palette::rgb(color));
  kit->redrawObject(m_nPlotObject);
}

uint16_t NQPlotTrace::GetPlotColor() const {
  return (m_nPlotObject && m_pGraph->Kit()) ? m_pGraph->Kit()->lineColor(m_nPlotObject) : 65535;
}

void NQPlotTrace::SetPlotStyle(uint16_t style) {
  if (m_nPlotObject && m_pGraph->Kit() && m_pGraph->Kit()->setLineStyle(m_nPlotObject, style)) {
    m_nLineStyle = style;
    m_pGraph->Kit()->redrawObject(m_nPlotObject);
  }
}

void NQPlotTrace::SetPlotType(uint16_t type) {
  // The range is checked before the cast, so that no number outside it becomes a PlotType.
  if (type < 3 || type > 6 || !m_nPlotObject || !m_pGraph->Kit()) return;
  if (m_pGraph->Kit()->setPlotType(m_nPlotObject, chart::PlotType(type))) {
    m_nPlotType = type;
    m_pGraph->Kit()->redrawObject(m_nPlotObject);
  }
}

void NQPlotTrace::BlowTrace(double factor) {
  if (factor < 0 || !m_pGraph || !m_pGraph->Kit()) return;
  double xmin = 0, xmax = 0;
  m_pGraph->Kit()->axisRange(chart::Axis::X, xmin, xmax);
  m_rBlowFactor = factor == 0 ? 1.0 : m_rBlowFactor * factor;
  UpdateTraceData(xmin, xmax, 1);
}

void NQPlotTrace::RedrawPlot() {
  if (m_nPlotObject && m_pGraph && m_pGraph->Kit()) m_pGraph->Kit()->redrawObject(m_nPlotObject);
}

// Attaching the same data again deletes nothing and only changes who owns it.
void NQPlotTrace::AttachDataSet(NQBaseData* data, bool owned) {
  if (m_bOwnsData && m_pData != data) delete m_pData;
  m_pData = data;
  m_bOwnsData = owned ? 1 : 0;
}

// Afterwards the ownership flag is 1 in either case, harmless with a null pointer. A caller that
// needs to know whether the data was lent must ask OwnsDataSet first.
NQBaseData* NQPlotTrace::DetachDataSet() {
  NQBaseData* data = m_pData;
  m_pData = nullptr;
  m_bOwnsData = 1;
  return data;
}

void NQPlotTrace::NormCoord(double*, double* y) const {
  if (y) *y = *y * m_rScale + m_rSecondOffset + m_rOffset;
}

// Returns 0 without data, without a graph or with no point in the range. AutoScaleMode 2 leaves
// the setup's Y range as it is.
int NQPlotTrace::UpdateTraceData(double xFrom, double xTo, int redraw) {
  if (!m_pData || !m_pGraph) return 0;
  NQPlotSetup& setup = m_pGraph->Setup();
  m_pData->CompressData(xFrom, xTo, kDisplayPoints, m_pDisplayX.get(), m_pDisplayY.get(), &m_nDisplayCount,
                        &m_rDisplayYMin, &m_rDisplayYMax, setup.AutoScaleMode, setup.CompressionMode);
  if (m_nDisplayCount == 0) {
    if (setup.AutoScaleMode != 2) {
      setup.YMin = 0.0;
      setup.YMax = 100.0;
    }
    // Nothing lies in the range: the kit must stop drawing the points the arrays kept from the data before.
    if (m_pKitData && m_pKitData->size() != 0) {
      // A size of 0 stops the drawing while the arrays stay allocated. The size test above keeps
      // repeated empty updates from notifying the graph again.
      m_pKitData->setPointers(m_pDisplayX.get(), m_pDisplayY.get(), 0);
      if (redraw) m_pGraph->TraceDataChanged(m_nTraceIndex);
    }
    return 0;
  }
  if (setup.AutoScaleMode != 2) {
    // The compressed extremes are still unscaled here, so the factor is applied by hand. Moving
    // this below the scaling step would apply it twice.
    setup.YMax = m_rScale * m_rDisplayYMax + m_rOffset;
    setup.YMin = m_rScale * m_rDisplayYMin + m_rOffset;
    if (setup.AutoScaleMode == 3) {
      // Puts the lower limit a hair under a positive YMin: 1000 gives about 999.999.
      setup.AbsYDispMin = setup.YMin * double(0.999999f);
      setup.AbsYDispMax = setup.YMax;
    } else if (!setup.ZeroBaseline) {
      // The percentages span YMin to YMax: with 20 and 120, 10 and 50 percent give 30 and 70.
      setup.AbsYDispMin = setup.PctYDispMin * 0.01 * (setup.YMax - setup.YMin) + setup.YMin;
      setup.AbsYDispMax = setup.PctYDispMax * 0.01 * (setup.YMax - setup.YMin) + setup.YMin;
    } else {
      // Here they count from zero: with YMax 120, 10 and 50 percent give 12 and 60.
      setup.AbsYDispMin = setup.PctYDispMin * 0.01 * setup.YMax;
      setup.AbsYDispMax = setup.PctYDispMax * 0.01 * setup.YMax;
    }
  }
  if (m_rScale != 1.0 || m_rOffset != 0.0) {
    m_rDisplayYMin = m_rDisplayYMin * m_rScale + m_rOffset;
    m_rDisplayYMax = m_rDisplayYMax * m_rScale + m_rOffset;
    // Scaling in place relies on CompressData having just written fresh points; a second pass over
    // the same points would scale them again.
    for (uint32_t i = 0; i < m_nDisplayCount; ++i) m_pDisplayY[i] = m_pDisplayY[i] * m_rScale + m_rOffset;
  }
  // The kit always draws every display point: the rest repeat the last one and so draw nothing more.
  std::fill(m_pDisplayX.get() + m_nDisplayCount, m_pDisplayX.get() + kDisplayPoints, m_pDisplayX[m_nDisplayCount - 1]);
  // Filling follows the scaling so that the repeated point is the scaled one. The index is valid
  // because a count of 0 has already returned.
  std::fill(m_pDisplayY.get() + m_nDisplayCount, m_pDisplayY.get() + kDisplayPoints, m_pDisplayY[m_nDisplayCount - 1]);
  // The display arrays changed in place: the kit's picture of them is stale whether or not it redraws now.
  if (m_pKitData) m_pKitData->setPointers(m_pDisplayX.get(), m_pDisplayY.get(), kDisplayPoints);
  if (redraw) m_pGraph->TraceDataChanged(m_nTraceIndex);
  return 1;
}

const serial::ArchiveClass NQPlotTrace::kArchiveClass{
    "NQPlotTrace", 100, [] { return static_cast<serial::ArchiveObject*>(new NQPlotTrace); }};

void NQPlotTrace::Serialize(serial::Archive& ar) {
  if (ar.IsLoading()) {
    ar.Register(NQPlotGraph::kArchiveClass);
    // The kit draws the display arrays in place; swapping them under it would leave it drawing freed memory.
    if (m_nPlotObject) return ar.Fail("a trace a graph draws is not loaded into");
  }
  NQPlotGraph* graph = m_pGraph;
  // Values pass through locals, so a load that fails midway leaves the trace unchanged.
  uint16_t index = m_nTraceIndex, reserved = m_nReserved, type = m_nPlotType, color = m_nColor, style = m_nLineStyle;
  double scale = m_rScale, blow = m_rBlowFactor, offset = m_rOffset, second = m_rSecondOffset;
  int32_t visible = m_bVisible;
  uint32_t count = m_nDisplayCount;
  ar.Reference(graph);
  ar.U16(index);
  ar.U16(reserved);
  ar.F64(scale);
  ar.F64(blow);
  ar.F64(offset);
  ar.F64(second);
  ar.I32(visible);
  ar.U16(type);
  ar.U16(color);
  ar.U16(style);
  ar.U32(count);
  // The stored points are display values with scale and offset already applied; loading does not
  // apply them again.
  if (ar.IsStoring()) {
    for (uint32_t i = 0; i < count; ++i) {
      ar.F64(m_pDisplayX[i]);
      ar.F64(m_pDisplayY[i]);
    }
    return;
  }
  // Checked before the loop, since a larger count from the stream would write past the new arrays.
  if (count > kDisplayPoints) return ar.Fail("a trace with more display points than a trace holds");
  std::unique_ptr<double[]> x(new double[kDisplayPoints + 1]()), y(new double[kDisplayPoints + 1]());
  for (uint32_t i = 0; i < count; ++i) {
    ar.F64(x[i]);
    ar.F64(y[i]);
  }
  if (!ar.ok()) return;
  m_pGraph = graph;
  m_nTraceIndex = index;
  m_nReserved = reserved;
  m_rScale = scale;
  m_rBlowFactor = blow;
  m_rOffset = offset;
  m_rSecondOffset = second;
  m_bVisible = visible;
  m_nPlotType = type;
  m_nColor = color;
  m_nLineStyle = style;
  m_nDisplayCount = count;
  m_pDisplayX = std::move(x);
  m_pDisplayY = std::move(y);
}
