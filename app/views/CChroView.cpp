/*
 * Keeps the chromatogram graphs, the trace source and the document on one X-axis unit.
 * Construction builds the page and registers the command handlers; OnInitialUpdate then adopts the
 * source's unit, loads each graph and marks the view initialised. From then on a unit change goes
 * through SetXAxisUnit into SwitchXAxisUnits, which converts the data first and redraws
 * afterwards. Both paths share m_nXAxisUnit, which the axis titles, the peak list and the menu
 * check marks also follow.
 */
#include "app/views/CChroView.h"

#include "app/document/CKorvaneDoc.h"
#include "app/document/DocChroAxis.h"
#include "app/views/CNQChroGraph.h"
#include "app/views/logic/ViewCommandRules.h"
#include "graph/NQPlotGraph.h"

#include <cfloat>

CChroView::CChroView(ViewTraceSource& source, bool automatedProcessing, QWidget* parent)
    : TracePlotView(false, source, automatedProcessing, parent) {
  // Runs in this body because virtual calls made while the base constructor runs do not reach this
  // class's overrides, such as MakeGraph.
  BuildPage();
  RegisterProcessingCommands();
  RegisterPeakDetection();
  RegisterChannelCommands();
  RegisterAxisCommands();
  RegisterLabelCommands();
}

NQPlotGraph* CChroView::MakeGraph(uint16_t traces, const NQPlotSetup* setup) {
  return new CNQChroGraph(this, traces, setup);
}

void CChroView::OnInitialUpdate() {
  // An early return leaves m_bInitialised false, so a later SetXAxisUnit only stores its unit and
  // converts nothing.
  if (automated_ || !GetDocument()) return;
  m_nXAxisUnit = source_.XAxisUnit();
  // The document's chromatograms and user labels in this view's unit.
  if (CKorvaneDoc* doc = Doc()) ShowChroInXAxisUnit(*doc, m_nXAxisUnit == 0 ? TRUE : FALSE);
  ApplyViewSetup();
  const int n = source_.TraceCount();
  for (int i = 0; i < count_; ++i) {
    NQPlotGraph* g = Graph(i);
    if (!g) continue;
    if (i == slots_->rememberedActive()) SetActiveTrace(i);
    // Graphs past the trace count are hidden, yet still set up and loaded like the others.
    g->SetVisible(i < n, FALSE);
    g->ShowLeftYAxis(TRUE, TRUE, "% Intensity");
    source_.ChangeXAxisUnits(i, m_nXAxisUnit);
    // A graph's plot traces start hidden; every one is shown here so loaded data is drawn.
    for (int j = 0; j < g->GetTraceCount(); ++j) {
      g->SetXRange(0.0, 1000.0, FALSE);
      g->ShowPlotTrace(TRUE, static_cast<uint16_t>(j));
    }
    LoadGraph(i);
    UpdatePeakLabels(i);
  }
  // With no traces the argument is -1, which matches no graph, so every title stays blank.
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
  // DBL_MAX as the stored start means no stored range, and the graph keeps the range it has.
  if (g->IsVisible() && data.storedStart != DBL_MAX) {
    const double end = korvane::views::RoundUpAxisEnd(data.storedEnd);
    double lo = 0.0, hi = 0.0;
    g->GetXRange(&lo, &hi);
    // Only the upper end is compared. With a rounded end of 30 and a current high of 1000 the
    // range becomes 0 to 30; if the high is 30 already, the range is left alone even when its low
    // end is not 0.
    if (end != -DBL_MAX && end != hi) g->SetXRange(0.0, end, TRUE);
  }
}

void CChroView::SetXAxisTitles(int last) {
  for (int i = 0; i < count_; ++i) {
    NQPlotGraph* g = Graph(i);
    if (!g) continue;
    g->ShowXAxis(TRUE, TRUE, i == last ? XAxisTitle().c_str() : "");
    g->SetXAxisCounts(m_nXAxisUnit != 0);
  }
}

void CChroView::SetXAxisUnit(int unit, bool keepSegments) {
  if (unit != 0 && unit != 1) return;
  m_nXAxisUnit = unit;
  if (m_bInitialised) SwitchXAxisUnits(keepSegments);
}

double CChroView::LastX(int slot) const {
  if (CKorvaneDoc* doc = Doc()) {
    const int n = doc->GetChroTraceSize(slot);
    return n > 0 ? doc->GetChroXVal(slot, n - 1) : 0.0;
  }
  const ViewTraceData data = source_.Trace(slot);
  return data.x.empty() ? 0.0 : data.x.back();
}

void CChroView::SwitchXAxisUnits(bool keepSegments) {
  const int a = GetActiveTraceIndex(FALSE);
  if (!IsSlot(a)) return;
  const bool time = m_nXAxisUnit == 0;
  // The widest visible trace, measured in the old unit, gives every graph's new full range.
  int widest = a;
  // Traces ending at 1.0 or below never replace the active slot as the widest. For visible ends of
  // 10, 30 and 20, slot 1 is chosen; on a tie the lower slot stays.
  double maximum = 1.0;
  for (int i = 0; i < count_; ++i) {
    if (!IsTraceVisible(i) || source_.PointCount(i) == 0) continue;
    const double v = korvane::views::RoundUpAxisEnd(LastX(i));
    if (v > maximum) {
      maximum = v;
      widest = i;
    }
  }
  CKorvaneDoc* doc = Doc();
  // Has to follow the measuring loop, which reads x values in the old unit, and precede the second
  // LastX call, which reads the same slot's end in the new one.
  if (doc) ShowChroInXAxisUnit(*doc, time ? TRUE : FALSE, !keepSegments);
  for (int i = 0; i < count_; ++i) source_.ChangeXAxisUnits(i, m_nXAxisUnit);
  const double end = korvane::views::RoundUpAxisEnd(LastX(widest));
  // Turns on the peak flag of the new unit and leaves the other flag as it was.
  if (doc) {
    (time ? doc->m_ChroSettings.PeakTime : doc->m_ChroSettings.PeakSpecNum) = TRUE;
    // The document's unit follows the axis, so a restore that carries no unit (a background, graphic settings)
    // gives the view back the unit it shows rather than the one it was opened in.
    doc->m_ChroSettings.XAxisUnit = m_nXAxisUnit;
  }
  SetXAxisTitles(GetLastVisibleGraph());
  for (int i = 0; i < count_; ++i)
    if (NQPlotGraph* g = Graph(i)) g->SetXRange(0.0, end, FALSE);
  UpdateSlot(count_);
  // The peak list shows times or spectrum numbers as the axis does.
  UpdateOutputPeakList();
}

void CChroView::RegisterAxisCommands() {
  using korvane::ui::CmdUI;
  // The handlers below capture this lambda by value, since they outlive the function.
  const auto record = [this](bool time) {
    RecordMacroLines(time ? std::vector<std::string>{"\t' Display chromatogram trace in retention time",
                                                     "\tActiveDocument.ChroView.XAxisUnits = kvChroXAxisTime"}
                          : std::vector<std::string>{"\t' Display chromatogram trace in spectrum number",
                                                     "\tActiveDocument.ChroView.XAxisUnits = kvChroXAxisSpecNum"});
  };
  onCommand(kSpectrumNumberAxis, [this, record] {
    // Choosing the unit already shown skips the conversion, but the macro lines are still
    // recorded.
    if (m_nXAxisUnit == 0) SetXAxisUnit(1, false);
    record(false);
  });
  onCommand(kTimeAxis, [this, record] {
    if (m_nXAxisUnit == 1) SetXAxisUnit(0, false);
    record(true);
  });
  onCommand(kToggleAxis, [this] { SetXAxisUnit(m_nXAxisUnit == 0 ? 1 : 0, false); });
  // The peak tools and the user-label list hold x values of the shown unit.
  const auto free = [this] { return !chroTools_.peakDetect && !chroTools_.userLabels; };
  onUpdate(kSpectrumNumberAxis, [this, free](CmdUI& ui) {
    ui.Enable(free());
    ui.SetCheck(m_nXAxisUnit == 1);
  });
  onUpdate(kToggleAxis, [this, free](CmdUI& ui) {
    ui.Enable(free());
    ui.SetCheck(m_nXAxisUnit == 1);
  });
  onUpdate(kTimeAxis, [this, free](CmdUI& ui) {
    CKorvaneDoc* doc = Doc();
    const unsigned storage = doc ? doc->GetStorageType() : 0;
    // Without a document the storage type counts as 0, so only an open peak-detection or
    // user-label tool disables the command.
    ui.Enable(free() && storage != 5 && storage != 8);
    ui.SetCheck(m_nXAxisUnit == 0);
  });
}

// The slot number is not needed: SetXAxisTitles goes over all graphs, blanking the old title as it
// sets the new one.
void CChroView::NewSlotOpened(int, int lastVisible) { SetXAxisTitles(lastVisible); }

void CChroView::ShowGraphXAxis(int i, BOOL show, BOOL labels, const std::string& title) {
  if (NQPlotGraph* g = Graph(i)) g->ShowXAxis(show, labels, title.c_str());
}
