/*
 * Sets up the spectrum graphs and fills them from the trace source. OnInitialUpdate gives each
 * graph provisional titles and the acquisition range, then LoadGraph replaces them with what the
 * trace itself calls for: axis title, baseline rule, X range and plot type. Tools are registered
 * during construction and closed first on destruction.
 */
#include "app/views/CSpecView.h"

#include "app/views/CNQSpecGraph.h"
#include "data/calculators/ui/logic/CProteinFragmCalcDlg.h"
#include "peakutil/ui/logic/PeakDetectSheet.h"

#include <cfloat>
#include <cmath>

CSpecView::CSpecView(ViewTraceSource& source, bool automatedProcessing, QWidget* parent)
    : TracePlotView(true, source, automatedProcessing, parent), plotTypes_(8) {
  BuildPage();
  InstallCalibration();
  RegisterProcessingCommands();
  RegisterPeakDetection();
  RegisterCalculatorCommands();
  RegisterPeakTools();
  RegisterElemTools();
  RegisterChargeTools();
  RegisterPeakModeling();
}

// A destructor's body runs before its members are destroyed, so sheetLists_ still exists while the
// sheets close.
CSpecView::~CSpecView() { tools_.CloseAll(); }

NQPlotGraph* CSpecView::MakeGraph(uint16_t traces, const NQPlotSetup* setup) {
  return new CNQSpecGraph(this, traces, setup);
}

void CSpecView::OnInitialUpdate() {
  if (automated_ || !GetDocument()) return;
  ApplyViewSetup();
  const int n = source_.TraceCount();
  double low = 0.0, high = 0.0;
  source_.AcquisitionRange(low, high);
  for (int i = 0; i < count_; ++i) {
    NQPlotGraph* g = Graph(i);
    if (!g) continue;
    if (i == slots_->rememberedActive()) SetActiveTrace(i);
    g->SetVisible(i < n, FALSE);
    g->ShowXAxis(TRUE, TRUE, "Mass (m/z)");
    g->ShowLeftYAxis(TRUE, TRUE, "% Intensity");
    g->SetYFullScale(100.0);
    // A graph's plot traces start hidden; every one is shown here so loaded data is drawn.
    for (int j = 0; j < g->GetTraceCount(); ++j) {
      // Widens to whole numbers: 99.6 to 1500.2 becomes 99 to 1501.
      g->SetXRange(std::floor(low), std::ceil(high), FALSE);
      g->ShowPlotTrace(TRUE, static_cast<uint16_t>(j));
    }
    LoadGraph(i);
    UpdatePeakLabels(i);
  }
  NQPlotView::UpdatePage();
}

void CSpecView::LoadGraph(int n) {
  NQPlotGraph* g = Graph(n);
  if (!g) return;
  const ViewTraceData data = source_.Trace(n);
  g->ShowPlotTitle(TRUE, data.title.c_str());
  // Absorbance is tested first, so it decides the title even if zeroCharge is set too.
  g->ShowXAxis(TRUE, TRUE, data.absorbance ? "Wavelength (nm)" : data.zeroCharge ? "Mass" : "Mass (m/z)");
  g->ForceDataToZeroBaseline(data.absorbance ? 0 : 1);
  SetData(*g, data);
  double start = data.storedStart, end = data.storedEnd;
  // A stored start of DBL_MAX means no stored range; both ends then come from the acquisition
  // range.
  if (start == DBL_MAX) source_.AcquisitionRange(start, end);
  start = std::floor(start);
  end = std::ceil(end);
  double lo = 0.0, hi = 0.0;
  g->GetXRange(&lo, &hi);
  // An empty or reversed range, such as 0 to 0, is not applied and the graph keeps its current
  // one.
  if ((lo != start || hi != end) && start < end) g->SetXRange(start, end, FALSE);
  // The choice depends on the slot, on whether the data is centroided and on the type now drawn;
  // the graph is touched only when the result differs.
  const int type = plotTypes_.TypeFor(n, data.centroid, g->GetPlotType(0));
  if (type != g->GetPlotType(0)) g->SetPlotType(static_cast<uint16_t>(type), 0);
}

void CSpecView::ZoomTraceX(int n, double low, double high) {
  // Automated processing leaves the graphs as they are, as it does for the updates.
  if (automated_ || source_.AutomatedProcessing()) return;
  if (NQPlotGraph* g = Graph(n)) g->ZoomGraph(low, high);
}

void CSpecView::NewSlotOpened(int slot, int) {
  if (NQPlotGraph* g = Graph(slot)) g->ShowXAxis(TRUE, TRUE, "Mass (m/z)");
  // The new slot is the active one now: an open peak-detection sheet goes on with it.
  RetargetPeakDetect();
}
