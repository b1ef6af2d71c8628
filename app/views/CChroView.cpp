#include "app/views/CChroView.h"

#include "app/views/CNQChroGraph.h"
#include "graph/NQPlotGraph.h"

#include <cfloat>

CChroView::CChroView(ViewTraceSource& source, bool automatedProcessing, QWidget* parent)
    : TracePlotView(false, source, automatedProcessing, parent) {
  BuildPage();
  RegisterProcessingCommands();
}

NQPlotGraph* CChroView::MakeGraph(uint16_t traces, const NQPlotSetup* setup) {
  return new CNQChroGraph(this, traces, setup);
}

void CChroView::OnInitialUpdate() {
  if (automated_ || !GetDocument()) return;
  m_nXAxisUnit = source_.XAxisUnit();
  ApplyViewSetup();
  const int n = source_.TraceCount();
  for (int i = 0; i < count_; ++i) {
    NQPlotGraph* g = Graph(i);
    if (!g) continue;
    if (i == slots_->rememberedActive()) SetActiveTrace(i);
    g->SetVisible(i < n, FALSE);
    g->ShowLeftYAxis(TRUE, TRUE, "% Intensity");
    source_.ChangeXAxisUnits(i, m_nXAxisUnit);
    for (int j = 0; j < g->GetTraceCount(); ++j) g->SetXRange(0.0, 1000.0, FALSE);
    LoadGraph(i);
    UpdatePeakLabels(i);
  }
  SetXAxisTitles(n - 1);
  NQPlotView::UpdatePage();
  m_bInitialised = true;
  UpdateOutputPeakList();
}

void CChroView::LoadGraph(int n) {
  NQPlotGraph* g = Graph(n);
  if (!g) return;
  const ViewTraceData data = source_.Trace(n);
  g->ForceDataToZeroBaseline(data.zeroBaseline ? 1 : 0);
  g->ShowPlotTitle(TRUE, data.title.c_str());
  SetData(*g, data);
  if (g->IsVisible() && data.storedStart != DBL_MAX) {
    const double end = korvane::views::RoundUpAxisEnd(data.storedEnd);
    double lo = 0.0, hi = 0.0;
    g->GetXRange(&lo, &hi);
    if (end != -DBL_MAX && end != hi) g->SetXRange(0.0, end, TRUE);
  }
}

void CChroView::SetXAxisTitles(int last) {
  for (int i = 0; i < count_; ++i) {
    NQPlotGraph* g = Graph(i);
    if (!g) continue;
    g->ShowXAxis(TRUE, TRUE, i == last ? XAxisTitle().c_str() : "");
  }
}

void CChroView::SetXAxisUnits(BOOL time) {
  const int unit = time ? 0 : 1;
  if (m_bInitialised)
    SetXAxisUnit(unit);
  else
    m_nXAxisUnit = unit;
}

void CChroView::SetXAxisUnit(int unit) {
  if (unit != 0 && unit != 1) return;
  m_nXAxisUnit = unit;
  for (int i = 0; i < count_; ++i) {
    source_.ChangeXAxisUnits(i, unit);
    if (IsTraceVisible(i)) LoadGraph(i);
  }
  SetXAxisTitles(GetLastVisibleGraph());
  NQPlotView::UpdatePage();
}

void CChroView::NewSlotOpened(int, int lastVisible) { SetXAxisTitles(lastVisible); }

void CChroView::ShowGraphXAxis(int i, BOOL show, BOOL labels, const std::string& title) {
  if (NQPlotGraph* g = Graph(i)) g->ShowXAxis(show, labels, title.c_str());
}
