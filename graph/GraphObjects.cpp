#include "graph/GraphObjects.h"

#include "graph/NQPlotGraph.h"
#include "graph/NQPlotTrace.h"
#include "platform/chart/DataSet.h"
#include "platform/chart/GraphWidget.h"
#include "platform/ui/Services.h"

namespace {

constexpr uint16_t kPeakTextAlignment = 6;
constexpr int kPeakTextSize = 6;

int g_nDragMode = 3;

chart::GraphWidget* KitOf(const GraphObject* owner) {
  return owner && owner->Graph() ? owner->Graph()->Kit() : nullptr;
}

void Own(chart::GraphWidget* kit, uint16_t object, GraphObject* owner) {
  if (chart::Descriptor* d = kit->descriptor(object)) {
    d->owner = owner;
    d->flags = 1;
  }
}

}  // namespace

void GraphObject::MMove(uint16_t, double, double) {}
void GraphObject::MLBDown(uint16_t, double, double) {}
void GraphObject::MLBUp(uint16_t, double, double) {}
void GraphObject::MLBDblClick(uint16_t, double, double) {}
void GraphObject::MRBDown(uint16_t, double, double) {}
void GraphObject::MRBUp(uint16_t, double, double) {}
void GraphObject::MRBDblClick(uint16_t, double, double) {}

// --- PlotAxis ---------------------------------------------------------------------------------------------------

PlotAxis::PlotAxis(NQPlotGraph* graph)
    : m_pGraph(graph),
      m_nLabelColor(graph ? graph->Setup().AxisLabelColor : NQPlotSetupFields().AxisLabelColor),
      m_nTitleColor(graph ? graph->Setup().AxisTitleColor : NQPlotSetupFields().AxisTitleColor) {}

void PlotAxis::SetTitle(const char* title) { m_strTitle = title ? title : ""; }

// --- PeakLine ---------------------------------------------------------------------------------------------------

PeakLine::PeakLine(GraphObject* owner, uint16_t width) : m_pOwner(owner), m_nWidth(width) { CreateLine(); }

PeakLine::~PeakLine() {
  if (!m_hLine) return;  // a loaded line has no kit line, and its owner may be gone before it
  if (chart::GraphWidget* kit = KitOf(m_pOwner)) kit->deleteObject(m_hLine);
}

void PeakLine::CreateLine() {
  chart::GraphWidget* kit = KitOf(m_pOwner);
  if (!kit) return;
  if (m_hLine) kit->deleteObject(m_hLine);
  kit->setDefaultLineStyle(0, m_nWidth, m_pOwner->Graph()->Setup().AxisColor);
  m_hLine = kit->addLine(chart::Axis::X, chart::Axis::LeftY, m_rX1, m_rY1, m_rX2, m_rY2);
  Own(kit, m_hLine, m_pOwner);
}

void PeakLine::SetPosition(double x1, double x2, double y1, double y2) {
  m_rX1 = x1, m_rX2 = x2, m_rY1 = y1, m_rY2 = y2;
  if (chart::GraphWidget* kit = KitOf(m_pOwner)) kit->moveObject(m_hLine, x1, y1, x2, y2);
}

void PeakLine::GetPosition(double& x1, double& x2, double& y1, double& y2) const {
  x1 = m_rX1, x2 = m_rX2, y1 = m_rY1, y2 = m_rY2;
}

// --- PeakLabel --------------------------------------------------------------------------------------------------

PeakLabel::PeakLabel(GraphObject* owner) : m_pOwner(owner) { CreateLabel(); }

PeakLabel::~PeakLabel() {
  if (!m_hText) return;  // a loaded label has no kit text, and its owner may be gone before it
  if (chart::GraphWidget* kit = KitOf(m_pOwner)) kit->deleteObject(m_hText);
}

void PeakLabel::CreateLabel() {
  chart::GraphWidget* kit = KitOf(m_pOwner);
  if (!kit) return;
  if (m_hText) kit->deleteObject(m_hText);
  chart::Font font;
  font.size = kPeakTextSize;
  kit->setDefaultText(m_pOwner->Graph()->Setup().PeakTextColor, font);
  m_hText = kit->addText(chart::Axis::X, chart::Axis::LeftY, QString(), m_rX, m_rY, kPeakTextAlignment);
  kit->showObject(m_hText, false);
  Own(kit, m_hText, m_pOwner);
}

void PeakLabel::SetLabel(const char* text) {
  if (chart::GraphWidget* kit = KitOf(m_pOwner)) kit->setText(m_hText, QString::fromLatin1(text ? text : ""));
}

void PeakLabel::SetPosition(double x, double y) {
  m_rX = x, m_rY = y;
  if (chart::GraphWidget* kit = KitOf(m_pOwner)) kit->moveObject(m_hText, x, y, 0.0, 0.0);
}

void PeakLabel::GetPosition(double& x, double& y) const { x = m_rX, y = m_rY; }

// --- PeakObject -------------------------------------------------------------------------------------------------

int PeakObject::DragMode() { return g_nDragMode; }

PeakObject::PeakObject(NQPlotGraph* graph)
    : GraphObject(graph),
      m_pLeftBound(std::make_unique<PeakLine>(this, 5)),
      m_pRightBound(std::make_unique<PeakLine>(this, 5)),
      m_pBaseline(std::make_unique<PeakLine>(this, 1)),
      m_pLabel(std::make_unique<PeakLabel>(this)) {
  FreePeakObj();
}

PeakObject::~PeakObject() {
  if (m_pPeak) m_pPeak->m_pPeakObj = nullptr;
}

void PeakObject::CreatePeakObj() {
  m_pLeftBound->CreateLine();
  m_pRightBound->CreateLine();
  m_pBaseline->CreateLine();
  m_pLabel->CreateLabel();
}

void PeakObject::FreePeakObj() {
  m_bFree = 1;
  if (m_pPeak && m_pPeak->m_pPeakObj == this) m_pPeak->m_pPeakObj = nullptr;
  m_pPeak = nullptr;
  m_nTraceIndex = 0;
  ShowPeakObj(0, 0);
}

void PeakObject::ShowPeakObj(int show, int showLines) {
  chart::GraphWidget* kit = KitOf(this);
  if (!kit) return;
  const bool lines = show && showLines;
  kit->showObject(m_pLeftBound->m_hLine, lines);
  kit->showObject(m_pRightBound->m_hLine, lines);
  kit->showObject(m_pBaseline->m_hLine, lines);
  kit->showObject(m_pLabel->m_hText, show != 0);
}

// The lines a press or release involves take the line colour (the baseline, a bound, or all three for the
// label); the label's text always takes the text colour.
void PeakObject::Recolor(uint16_t object, uint16_t lineColor, uint16_t textColor) {
  chart::GraphWidget* kit = KitOf(this);
  if (!kit) return;
  if (object == m_pBaseline->m_hLine || object == m_pLeftBound->m_hLine || object == m_pRightBound->m_hLine) {
    kit->setLineColor(object, lineColor);
  } else if (object == m_pLabel->m_hText) {
    for (const PeakLine* line : {m_pLeftBound.get(), m_pRightBound.get(), m_pBaseline.get()})
      kit->setLineColor(line->m_hLine, lineColor);
  }
  kit->setLineColor(m_pLabel->m_hText, textColor);
}

void PeakObject::MLBDown(uint16_t object, double x, double) {
  chart::GraphWidget* kit = KitOf(this);
  if (!kit) return;
  const uint16_t select = m_pGraph->Setup().PeakSelectColor;
  if (object == m_pBaseline->m_hLine) {
    const double x1 = m_pBaseline->m_rX1, x2 = m_pBaseline->m_rX2;
    if (x < x1 * 0.67 + x2 * 0.33)
      g_nDragMode = 1;
    else if (x > x2 * 0.67 + x1 * 0.33)
      g_nDragMode = 2;
    else
      g_nDragMode = 3;
    m_pGraph->SetDragCursor(Qt::SizeVerCursor);
  } else if (object == m_pLeftBound->m_hLine || object == m_pRightBound->m_hLine) {
    m_pGraph->SetDragCursor(Qt::SizeHorCursor);
  }
  Recolor(object, select, select);
}

bool PeakObject::MoveBound(bool left, double x, double y) {
  chart::GraphWidget* kit = KitOf(this);
  const NQPlotTrace* trace = m_pGraph->GetTrace(m_nTraceIndex);
  if (!kit || !trace) return false;
  chart::GraphWidget::NearestPoint nearest;
  if (!kit->nearestPoint(kit->pixelPosition(x, y, chart::Axis::X, chart::Axis::LeftY), nearest)) return false;
  if (nearest.data != trace->KitData()) return false;
  const double px = nearest.data->x()[nearest.index], py = nearest.data->y()[nearest.index];
  PeakLine& bound = left ? *m_pLeftBound : *m_pRightBound;
  bound.SetPosition(x, x, bound.m_rY1, bound.m_rY2);
  PeakLine& base = *m_pBaseline;
  if (left)
    base.SetPosition(px, base.m_rX2, py, base.m_rY2);
  else
    base.SetPosition(base.m_rX1, px, base.m_rY1, py);
  return true;
}

void PeakObject::MMove(uint16_t object, double x, double y) {
  chart::GraphWidget* kit = KitOf(this);
  if (!kit) return;
  if (object == m_pLeftBound->m_hLine || object == m_pRightBound->m_hLine) {
    const bool left = object == m_pLeftBound->m_hLine;
    // A bound may not reach or cross the other one.
    if (left ? !(x < m_pRightBound->m_rX1) : !(x > m_pLeftBound->m_rX1)) {
      korvane::ui::MessageBeep(UINT(-1));
      return;
    }
    MoveBound(left, x, y);
  } else if (object == m_pBaseline->m_hLine) {
    PeakLine& base = *m_pBaseline;
    if (g_nDragMode == 1) {
      base.SetPosition(x, base.m_rX2, y, base.m_rY2);
      m_pLeftBound->SetPosition(x, x, m_pLeftBound->m_rY1, m_pLeftBound->m_rY2);
    } else if (g_nDragMode == 2) {
      base.SetPosition(base.m_rX1, x, base.m_rY1, y);
      m_pRightBound->SetPosition(x, x, m_pRightBound->m_rY1, m_pRightBound->m_rY2);
    }
  } else if (object == m_pLabel->m_hText) {
    kit->moveObject(m_pLabel->m_hText, x, y, 0.0, 0.0);  // the stored position stays
  }
}

void PeakObject::MLBUp(uint16_t object, double x, double y) {
  const NQPlotSetup& setup = m_pGraph->Setup();
  Recolor(object, setup.AxisColor, setup.PeakTextColor);
  if (!m_pPeak) return;
  NQRealPoint point{x, y};
  uint16_t trace = 0;
  if (!m_pGraph->TraceCoord(&point.x, &point.y, &trace)) return;
  if (object == m_pLeftBound->m_hLine)
    m_pPeak->ModLeftEdge(point);
  else if (object == m_pRightBound->m_hLine)
    m_pPeak->ModRightEdge(point);
  else if (object == m_pBaseline->m_hLine && g_nDragMode == 1)
    m_pPeak->ModLeftBase(point);
  else if (object == m_pBaseline->m_hLine && g_nDragMode == 2)
    m_pPeak->ModRightBase(point);
}

// --- stored forms -----------------------------------------------------------------------------------------------

namespace {

template <class T>
serial::ArchiveObject* Make() {
  return new T(nullptr);
}

// Lines and labels name their owner, which may be any graph object, and a new owner may name a new graph.
void RegisterOwners(serial::Archive& ar) {
  ar.Register(NQPlotGraph::kArchiveClass);
  ar.Register(GraphObject::kArchiveClass);
  ar.Register(PeakObject::kArchiveClass);
}

}  // namespace

const serial::ArchiveClass GraphObject::kArchiveClass{"GraphObject", 100, [] {
  return static_cast<serial::ArchiveObject*>(new GraphObject(nullptr));
}};
const serial::ArchiveClass PlotAxis::kArchiveClass{"PlotAxis", 100, Make<PlotAxis>};
const serial::ArchiveClass PeakLine::kArchiveClass{"PeakLine", 100, [] {
  return static_cast<serial::ArchiveObject*>(new PeakLine(nullptr, 0));
}};
const serial::ArchiveClass PeakLabel::kArchiveClass{"PeakLabel", 100, Make<PeakLabel>};
const serial::ArchiveClass PeakObject::kArchiveClass{"PeakObject", 100, Make<PeakObject>};

void GraphObject::Serialize(serial::Archive& ar) {
  if (ar.IsLoading()) ar.Register(NQPlotGraph::kArchiveClass);
  NQPlotGraph* graph = m_pGraph;
  ar.Reference(graph);
  if (ar.IsLoading() && ar.ok()) m_pGraph = graph;
}

void PlotAxis::Serialize(serial::Archive& ar) {
  if (ar.IsLoading()) ar.Register(NQPlotGraph::kArchiveClass);
  NQPlotGraph* graph = m_pGraph;
  uint16_t labelColor = m_nLabelColor, titleColor = m_nTitleColor;
  std::string title = m_strTitle;
  ar.Reference(graph);
  ar.U16(labelColor);
  ar.U16(titleColor);
  if (title.size() > UINT16_MAX) return ar.Fail("an axis title longer than its stored length can say");
  uint16_t length = static_cast<uint16_t>(title.size());
  ar.U16(length);
  ar.Chars(title, length);
  if (ar.IsLoading() && ar.ok()) {
    m_pGraph = graph;
    m_nLabelColor = labelColor;
    m_nTitleColor = titleColor;
    m_strTitle = std::move(title);
  }
}

void PeakLine::Serialize(serial::Archive& ar) {
  if (ar.IsLoading()) {
    if (m_hLine) return ar.Fail("a line a graph draws is not loaded into");
    RegisterOwners(ar);
  }
  GraphObject* owner = m_pOwner;
  uint16_t width = m_nWidth;
  double x1 = m_rX1, x2 = m_rX2, y1 = m_rY1, y2 = m_rY2;
  ar.Reference(owner);
  ar.U16(width);
  for (double* v : {&x1, &x2, &y1, &y2}) ar.F64(*v);
  if (ar.IsLoading() && ar.ok()) {
    m_pOwner = owner;
    m_nWidth = width;
    m_rX1 = x1, m_rX2 = x2, m_rY1 = y1, m_rY2 = y2;
  }
}

void PeakLabel::Serialize(serial::Archive& ar) {
  if (ar.IsLoading()) {
    if (m_hText) return ar.Fail("a label a graph draws is not loaded into");
    RegisterOwners(ar);
  }
  GraphObject* owner = m_pOwner;
  double x = m_rX, y = m_rY;
  ar.Reference(owner);
  ar.F64(x);
  ar.F64(y);
  if (ar.IsLoading() && ar.ok()) {
    m_pOwner = owner;
    m_rX = x, m_rY = y;
  }
}

void PeakObject::Serialize(serial::Archive& ar) {
  if (ar.IsStoring()) {
    GraphObject::Serialize(ar);
    ar.U16(m_nTraceIndex);
    ar.I32(m_bFree);
    for (const PeakLine* line : {m_pLeftBound.get(), m_pRightBound.get(), m_pBaseline.get()}) ar.WriteObject(line);
    ar.WriteObject(m_pLabel.get());
    return;
  }
  if (m_pLeftBound->m_hLine || m_pRightBound->m_hLine || m_pBaseline->m_hLine || m_pLabel->m_hText)
    return ar.Fail("a peak marker a graph draws is not loaded into");
  ar.Register(NQPlotGraph::kArchiveClass);
  ar.Register(PeakLine::kArchiveClass);
  ar.Register(PeakLabel::kArchiveClass);
  NQPlotGraph* graph = m_pGraph;
  uint16_t trace = m_nTraceIndex;
  int32_t isFree = m_bFree;
  ar.Reference(graph);
  ar.U16(trace);
  ar.I32(isFree);
  std::unique_ptr<PeakLine> left = ar.ReadOwnedObject<PeakLine>();
  std::unique_ptr<PeakLine> right = ar.ReadOwnedObject<PeakLine>();
  std::unique_ptr<PeakLine> base = ar.ReadOwnedObject<PeakLine>();
  std::unique_ptr<PeakLabel> label = ar.ReadOwnedObject<PeakLabel>();
  if (ar.ok() && !(left && right && base && label)) ar.Fail("a peak marker without its lines and label");
  if (!ar.ok()) {
    ar.Keep(std::move(left));
    ar.Keep(std::move(right));
    ar.Keep(std::move(base));
    ar.Keep(std::move(label));
    return;
  }
  m_pGraph = graph;
  m_nTraceIndex = trace;
  m_bFree = isFree;
  m_pLeftBound = std::move(left);
  m_pRightBound = std::move(right);
  m_pBaseline = std::move(base);
  m_pLabel = std::move(label);
  if (m_pPeak && m_pPeak->m_pPeakObj == this) m_pPeak->m_pPeakObj = nullptr;
  m_pPeak = nullptr;
}

// --- peak records -----------------------------------------------------------------------------------------------

NQPeakBase::~NQPeakBase() {
  if (m_pPeakObj) m_pPeakObj->FreePeakObj();
}

int NQGraphPeak::SetLabel(const char* label) {
  m_bHasLabel = label != nullptr;
  m_strLabel = label ? label : "";
  return 1;
}
