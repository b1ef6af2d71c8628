// The spectrum view's protein calculator (command 5271 and the calculator's three messages) and the active spectrum
// the processing dialogs read through the view.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocTypes.h"
#include "app/views/CSpecView.h"
#include "app/views/ViewEnvironment.h"
#include "data/calculators/CalculatorMessages.h"
#include "data/calculators/ui/logic/CProteinFragmCalcDlg.h"
#include "graph/NQPlotGraph.h"
#include "peakutil/VXPeakTable.h"

using korvane::ui::Message;

void CSpecView::RegisterCalculatorCommands() {
  onCommand(kProteinCalculator, [this] { OnProteinCalculator(); });

  on(WM_PROTEINFRAGM_CLOSED, [this](const Message&) -> LRESULT {
    CProteinFragmCalcDlg* calc = m_pProteinCalc.get();
    if (!calc) return 0;
    // The settings outlive the calculator: the document keeps and saves them.
    if (CKorvaneDoc* doc = Document()) doc->m_SpecSettings.ProteinFragmCalc = *calc->GetSettingsStruct();
    // Closing comes last, because the settings pointer read above belongs to the calculator.
    m_pProteinCalc.Close();
    return 0;
  });
  on(WM_PROTEINFRAGM_LABELPEAKS, [this](const Message& m) -> LRESULT {
    CProteinFragmCalcDlg* calc = m_pProteinCalc.get();
    CKorvaneDoc* doc = Document();
    if (!calc || !doc) return 0;
    doc->MergeSpecUserLabels(calc->GetPeakLabelsList(), m.wParam != 0 ? TRUE : FALSE);
    // Display of user labels is switched on along with the merge, so the new labels are not hidden
    // by an earlier setting.
    doc->m_SpecSettings.GlobalPeaks.labelUser = 1;
    doc->MatchSpecUserLabels(-1);
    // Every slot, not only the traces in use: a trace past the last used one may hold labels too.
    doc->UpdateAllViews(nullptr, static_cast<LPARAM>(HINT_SPECTRUM | static_cast<uint32_t>(count_)));
    return 0;
  });
  on(WM_PROTEINFRAGM_GETPEAKTABLE, [this](const Message& m) -> LRESULT {
    CProteinFragmCalcDlg* calc = m_pProteinCalc.get();
    CKorvaneDoc* doc = Document();
    const int t = GetActiveTraceIndex(FALSE);
    // Only a request with wParam 0 is answered, and without an active trace the calculator keeps
    // the table it has.
    if (m.wParam != 0 || !calc || !doc || !IsSlot(t)) return 0;
    VXPeakTable table;
    doc->GetSpecPeakTable(t, table);
    calc->SetPeakTable(table, doc->m_SpecSettings.GlobalPeaks.topType);
    return 0;
  });
}

void CSpecView::OnProteinCalculator() {
  CKorvaneDoc* doc = Document();
  if (!doc) return;
  if (m_pProteinCalc) {
    m_pProteinCalc.BringForward();
    return;
  }
  // The first function makes the calculator and, where tool windows are in use, its window; the
  // second creates the dialog and reports whether that worked. The window stays null when the
  // environment offers none.
  m_pProteinCalc.OpenIfEmpty(
      [&] {
        auto calc = std::make_unique<CProteinFragmCalcDlg>(handle(), &doc->m_SpecSettings.ProteinFragmCalc);
        std::unique_ptr<QWidget> window;
        const korvane::views::ViewEnvironment& env = korvane::views::Environment();
        if (env.toolWindows && env.proteinCalculatorWindow) window = env.proteinCalculatorWindow(*calc, this);
        return std::pair{std::move(calc), std::move(window)};
      },
      [](CProteinFragmCalcDlg& calc) { return calc.Create() != FALSE; });
  m_pProteinCalc.BringForward();
}

// The span points into activeX_, so it is good only until the next call of this method. The X and
// Y methods keep separate copies, so asking for one does not invalidate the span of the other.
std::span<const double> CSpecView::ActiveSpectrumX() {
  const int t = GetActiveTraceIndex(FALSE);
  // An empty record replaces the old one when no trace is active, so the caller gets an empty span
  // and not stale points.
  activeX_ = IsSlot(t) ? source_.Trace(t) : ViewTraceData{};
  return {activeX_.X(), activeX_.Count()};
}

std::span<const double> CSpecView::ActiveSpectrumY() {
  const int t = GetActiveTraceIndex(FALSE);
  activeY_ = IsSlot(t) ? source_.Trace(t) : ViewTraceData{};
  return {activeY_.Y(), activeY_.Count()};
}
