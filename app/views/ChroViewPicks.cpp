// The chromatogram view's side of its graphs' mouse: a right box handed to the open tools (or combined into the
// spectrum view), a double click loading a spectrum, and the peak-detection dialog's cursors.
#include <algorithm>
#include <cfloat>
#include <optional>

#include "app/document/CKorvaneDoc.h"
#include "app/processing/logic/ChroProcessingDlgs.h"
#include "app/processing/logic/SignalProcessingDlgs.h"
#include "app/processing/logic/SpectrumSelectionDlgs.h"
#include "app/views/CChroView.h"
#include "app/views/CSpecView.h"
#include "app/views/GraphPicks.h"
#include "app/views/PickTexts.h"
#include "graph/NQPlotGraph.h"
#include "data/analysis/AnalysisRecords.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableElement.h"
#include "peakutil/ui/logic/CChroPkDetectSetupDlg.h"
#include "peakutil/ui/logic/VXCentroidCalcDlg.h"
#include "peakutil/ui/logic/VXSigToNoiseDlg.h"
#include "peakutil/ui/logic/VXUserLabelListDlg.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/WaitScope.h"

using korvane::views::PickAction;

// The cast gives null when there is no document or it is of another class, so callers test the
// result before using it.
CKorvaneDoc* CChroView::Document() const { return dynamic_cast<CKorvaneDoc*>(GetDocument()); }

// Collects plain, non-owning pointers to the tools, null for those that are closed. Take a fresh
// set for each mouse event and do not keep one, because closing a tool ends the pointer's use. The
// centroid target is the insertPeak tool.
CChroView::PickTargets CChroView::OpenPickTargets() const {
  PickTargets open;
  open.sigToNoise = chroTools_.sigToNoise.get();
  open.baselineOffset = chroTools_.baselineOffset.get();
  open.addSubtract = chroTools_.addSubtract.get();
  open.peakDetect = chroTools_.peakDetect.get();
  open.uvOffset = chroTools_.uvOffset.get();
  open.centroid = chroTools_.insertPeak.get();
  open.userLabels = chroTools_.userLabels.get();
  return open;
}

namespace {

constexpr int kChromatogram = 0;

void NoPeak() { korvane::ui::ask(korvane::views::kNoPeaksInRange, korvane::ui::MB_OK | korvane::ui::MB_ICONASTERISK); }

}  // namespace

// Turns a box into a spectrum index range and an x range on the active trace, looks for a peak
// inside it, and lets RouteChroPick name the steps to carry out. The box's y values are not used.
void CChroView::OnGraphPick(NQPlotGraph&, double x1, double, double x2, double) {
  CKorvaneDoc* doc = Document();
  if (!doc) return;
  const BOOL ms = doc->IsActiveTraceMS(1);
  const bool time = IsXAxisTime();
  // The trace first: nothing of it is read before it is known to be one of the view's.
  const int t = GetActiveTraceIndex(FALSE);
  // The slot must be within the view's count and also be an index the document accepts, since it
  // is used on both below.
  if (t < 0 || t >= count_ || !CKorvaneDoc::IsTraceIndex(t)) return;

  long first = 0, last = 0;
  double xa = x1, xb = x2;
  if (time) {
    first = doc->GetSpecIndexAtTime(ms, x1);
    last = doc->GetSpecIndexAtTime(ms, x2);
    // A negative index means no spectrum was found at that end, and the whole pick is dropped.
    if (first < 0 || last < 0) return;
    // The box may yield its ends in reverse, while the range text and the combination take the
    // lower index first.
    if (first > last) std::swap(first, last);
  } else {
    // Spectrum numbers count from 1; the trace's points are indexed like the spectra.
    if (!korvane::views::SpectrumIndexRange(x1, x2, long(doc->GetNumSpectra(ms)), first, last)) return;
    const long points = doc->ChroTrace(t).GetArraySize();
    if (points <= 0) return;
    // On a spectrum-number axis the picked numbers are turned into the x values of the trace's
    // points, because the peak search and the baseline calculation work on those. min and max put
    // the ends in order.
    xa = doc->GetChroXVal(t, int(korvane::views::PointIndexOfNumber(std::min(x1, x2), points)));
    xb = doc->GetChroXVal(t, int(korvane::views::PointIndexOfNumber(std::max(x1, x2), points)));
  }

  std::optional<VXPeakTableElement> peak;
  if (VXPeakTable* table = doc->ChroTrace(t).GetPeakTable(-1)) {
    // The element is copied, so the steps below do not depend on the table's storage while they
    // change dialogs or the document.
    if (const VXPeakTableElement* found = table->GetPeakInRange(xa, xb, 1, nullptr, 0)) peak = *found;
  }
  // Spectrum numbers are whole, so they are shown without decimals.
  const int decimals = time ? doc->m_ChroSettings.PeakDecimalPrec : 0;
  const std::string range = korvane::views::SpectrumRangeText(first, last);

  const PickTargets targets = OpenPickTargets();
  korvane::views::ChroPickTools open;
  open.sigToNoise = targets.sigToNoise;
  if (targets.sigToNoise) {
    // The field being edited decides whether the box supplies the peak or the baseline.
    open.sigToNoiseField = targets.sigToNoise->IsPeakEditActive() ? korvane::views::SigToNoiseField::Peak
                                                                  : korvane::views::SigToNoiseField::Baseline;
  }
  open.baselineOffset = targets.baselineOffset;
  // The baseline tool takes picks only while its method is 1.
  open.baselineWaiting = targets.baselineOffset && targets.baselineOffset->m_block.method == 1;
  open.addSubtract = targets.addSubtract;
  open.userLabels = targets.userLabels;
  open.userLabelEntry = targets.userLabels && targets.userLabels->GetEntryDialog();
  open.peakDetect = targets.peakDetect;
  open.uvOffset = targets.uvOffset;
  open.centroid = targets.centroid;
  auto* spec = doc->findView<SpecViewPort>();
  // The view is found through its interface; specView is null when another class implements it.
  // Combining needs just the interface, while the tool lookup and ShowTrace need the concrete
  // class.
  auto* specView = dynamic_cast<CSpecView*>(spec);
  open.specView = spec != nullptr;
  // The spectrum view's open Add/Subtract list takes the range instead of a combination.
  CAddSubtractSpectraDlg* specAddSubtract = specView ? specView->specTools().addSubtract.get() : nullptr;
  open.specAddSubtract = specAddSubtract != nullptr;

  // Peak steps dereference peak and tool steps dereference their target without testing, so
  // RouteChroPick must return them only for a found peak and an open tool.
  for (const PickAction step : korvane::views::RouteChroPick(open, peak.has_value())) {
    switch (step) {
      case PickAction::NoPeak:
        NoPeak();
        break;
      case PickAction::ChroSigToNoisePeak:
        // Remembers which trace the peak came from, as the active trace can change before the
        // dialog is finished.
        chroTools_.sigToNoiseTrace = t;
        targets.sigToNoise->SetChroPeakTime(peak->apexX);
        targets.sigToNoise->SetPeak(peak->apexX, time ? 5 : 0);
        // Moving on to the next field lets the following box fill the next value, since the
        // focused field steers the routing above.
        targets.sigToNoise->MoveToNextEdit();
        break;
      case PickAction::ChroSigToNoiseBaseline: {
        double level = 0, noise = 0;
        // When the baseline cannot be computed, the dialog keeps its values and its current field.
        if (!doc->ComputeBaseline(kChromatogram, t, xa, xb, 2, level, noise)) break;
        targets.sigToNoise->SetBaselineStart(xa);
        targets.sigToNoise->SetBaselineEnd(xb);
        targets.sigToNoise->SetBaseline(level, noise, 5);
        targets.sigToNoise->MoveToNextEdit();
        break;
      }
      case PickAction::ChroBaselinePoint: {
        // Set before the calculation, so the tool points at this trace even if no baseline
        // results.
        targets.baselineOffset->setTraceIndex(t);
        double level = 0, noise = 0;
        if (!doc->ComputeBaseline(kChromatogram, t, xa, xb, 0, level, noise)) break;
        // The point sits in the middle of the range: 2.0 to 3.0 gives 2.5.
        targets.baselineOffset->SetBaselinePoint(xa + (xb - xa) * 0.5, level, 6);
        targets.baselineOffset->FocusNextBaselineEdit();
        break;
      }
      case PickAction::ChroAddSubtractRange:
        targets.addSubtract->AppendRange(range);
        break;
      case PickAction::ChroUserLabelPeak:
        targets.userLabels->SetEditPeak(peak->apexX, decimals, 0);
        break;
      case PickAction::ChroPeakDetectRange: {
        CChroPkDetectSetupDlg& dlg = *targets.peakDetect;
        if (dlg.IsBPIActive()) {
          // The threshold is a percentage of the trace's maximum, taken from the peak's apex or,
          // with no peak, from the highest value in the box. An apex of 50 on a maximum of 200
          // gives 25. A maximum of 0 or less gives 0 instead of a division.
          const double value = peak ? peak->apexY : doc->GetDataMaxInRange(kChromatogram, t, x1, x2);
          const double max = doc->GetChroMaxY(t);
          dlg.SetBPI(max > 0 ? value / max * 100.0 : 0.0, decimals);
        }
        // The range is set whether or not the threshold field is active, and in the axis's own
        // units, hence x1 and x2 rather than xa and xb.
        dlg.SetXRange(x1, x2, decimals);
        break;
      }
      case PickAction::UVOffsetPeak:
        // Read by point index as a time, so the offset is right even when the axis shows spectrum
        // numbers.
        targets.uvOffset->SetPickedTime(doc->GetChroTimeXVal(t, int(peak->apexIndex)));
        break;
      case PickAction::ChroCentroidRange:
        targets.centroid->SetXRange(x1, x2, decimals);
        break;
      case PickAction::SpecViewAddSubtractRange:
        specAddSubtract->AppendRange(range);
        break;
      case PickAction::CombineSpectra: {
        // The active trace is noted before combining, so the failure path can tell whether the
        // destination was already showing.
        const int before = spec->GetActiveTraceIndex(FALSE), dest = spec->GetActiveTraceIndex(TRUE);
        // Without a valid destination trace the step ends quietly.
        if (!CKorvaneDoc::IsTraceIndex(dest)) break;
        const RangeInt sum{int(first), int(last)};
        const ChroViewSettings& s = doc->m_ChroSettings;
        if (!doc->CombineSpectra(dest, &sum, 1, nullptr, 0, s.CombineSumMode, doc->GetChroEventFilter(t),
                                 s.CombineMergeWindow, ms ? FALSE : TRUE)) {
          korvane::ui::ask(korvane::views::kCombinationFailed, korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
          if (dest != before && specView) specView->ShowTrace(dest, FALSE);
        }
        break;
      }
      default:
        break;
    }
  }
}

void CChroView::OnGraphDoubleClick(double x) {
  CKorvaneDoc* doc = Document();
  if (!doc) return;
  // Lives to the end of the function, so it covers whichever load runs below.
  korvane::ui::WaitScope wait;
  if (IsXAxisTime()) {
    doc->DisplaySpectrumAtTime(x);
  } else {
    doc->DisplaySpectrum(korvane::views::SpectrumIndexAtNumber(x));
  }
}

// Passes a dragged cursor to the open peak-detection dialog. cursors is a bit mask: 1 is the left
// bound, 2 the right and 4 the threshold, so 5 means threshold and left bound together.
void CChroView::OnDataCursorMoved(NQPlotGraph& graph, uint16_t cursors, double value) {
  CChroPkDetectSetupDlg* dlg = OpenPickTargets().peakDetect;
  CKorvaneDoc* doc = Document();
  if (!dlg || !doc) return;
  const int d = doc->m_ChroSettings.PeakDecimalPrec;
  const uint16_t mode = graph.GetDataCursorDisplayMode(4);
  if ((cursors & 4) && mode == 1) dlg->SetBPI(value, d);
  if (cursors & 3) {
    // If both bound bits are set, the left one is handled and the right one is ignored.
    const bool first = cursors & 1;
    // A bound the dialog refuses puts the cursor back to the value the dialog still holds. The
    // return also skips the linked threshold update below.
    if ((first ? dlg->SetLBound(value, d) : dlg->SetRBound(value, d)) != 1) {
      graph.SetDataCursorLocation(first ? 1 : 2, first ? dlg->GetActiveLBound() : dlg->GetActiveRBound());
      return;
    }
  }
  // With linked traces, a moved threshold is carried over to the other graphs.
  if (dlg->GetLinkingAllTrace() && (cursors & 4)) FollowThresholdCursor(*this, graph, cursors, value);
}
