// The chromatogram view's processing commands and the messages of its tools.
#include "app/document/CKorvaneDoc.h"
#include "app/processing/ui/ProcessingToolWindows.h"
#include "app/processing/ui/PromptWindows.h"
#include "app/views/CChroView.h"
#include "app/views/PickTexts.h"
#include "app/views/ViewEnvironment.h"
#include "app/views/logic/CalculatorMacros.h"
#include "app/views/logic/ViewCommandRules.h"
#include "app/views/ViewPrompts.h"
#include "data/analysis/AnalysisRecords.h"
#include "graph/NQPlotGraph.h"
#include "peakutil/ui/VXCalcWnds.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"

using korvane::ui::ask;
using korvane::ui::Message;
using korvane::views::Environment;
using korvane::views::OpenDialogTool;

using korvane::views::kNoActiveChroTrace;

// The usual pattern is a pair: the command builds a dialog object, fills it and hands it to a
// guarded tool, and the dialog's later message reads it back, does the work and closes the tool.
// The handlers run long after this method has returned, but t refers to the member chroTools_, so
// capturing it by reference stays valid as long as the view lives.
void CChroView::RegisterProcessingCommands() {
  ChroViewTools& t = chroTools_;

  RegisterSmoothing(kSmoothing, t.smoothing);
  RegisterBaselineOffset(kBaselineOffset, t.baselineOffset, [this](CKorvaneDoc& doc, int src, int dst) {
    return doc.OffsetChroBaseline(IsXAxisTime(), src, dst);
  });

  // ---- Baseline Correction, Noise Filter, Notch Filter: at once or after a modal dialog ----
  onCommand(kBaselineCorrection, [this] {
    CKorvaneDoc* doc = Doc();
    if (!doc) return;
    const int src = GetActiveTraceIndex(FALSE);
    // The lambda gets its destination from RunStep. It captures doc and src by reference, so it
    // must not be kept past this call.
    RunStep(
        src, [&](int dst) { return doc->CorrectChroBaseline(src, dst); }, "Baseline Correction Failed!");
  });
  RegisterModalFilters(kNoiseReduction, kNotchFilter);
  // Items offered only with the new features on: removed from the menu being shown.
  for (UINT id : {kNotchFilter, kAdvancedBaseline}) {
    onUpdate(id, [](korvane::ui::CmdUI& ui) { korvane::views::RemoveWithoutNewFeatures(ui); });
  }

  // ---- Noise Filter/Smooth ----
  onCommand(kNoiseFilterSmooth, [this, &t] {
    CKorvaneDoc* doc = Doc();
    // An open tool makes a repeated command a no-op, so edits in progress in the dialog are not
    // replaced by the stored settings.
    if (!doc || t.noiseFilter) return;
    const ChroViewSettings& s = doc->m_ChroSettings;
    auto d = std::make_unique<CNoiseFilterDlg>();
    d->setTraceIndex(GetActiveTraceIndex(FALSE));
    d->m_chromatogramOwner = true;
    d->m_method = s.NoiseReductionType;
    d->m_width = s.SmoothFilterWidth;
    d->m_correlation = s.KPXCoeffFactor;
    d->m_stdev = s.NoiseReductionStdev;
    d->m_hidden = 1;
    OpenDialogTool<CNoiseFilterWnd>(t.noiseFilter, std::move(d), this, handle(), Environment().toolWindows);
  });
  on(CNoiseFilterDlg::kMessage, [this, &t](const Message& m) -> LRESULT {
    CNoiseFilterDlg* d = t.noiseFilter.get();
    if (!d) return 0;
    CKorvaneDoc* doc = Doc();
    if (!doc) {
      t.noiseFilter.Close();
      return 0;
    }
    // Value 1 applies the filter; with any other value this block is skipped and only the settings
    // are stored.
    if (m.wParam == 1) {
      const int src = d->traceIndex();
      const int dst = GetActiveTraceIndex(TRUE);
      if (IsSlot(src) && IsSlot(dst)) {
        BOOL ok = FALSE;
        const char* failure = "Smoothing Failed!";
        // Each method reads its own parameter: the correlation for noise filtering, the deviation
        // for thresholding, and the width for smoothing, which also serves any method value
        // outside the two cases. The failure text is set along with the call, so it names the step
        // that was tried.
        switch (d->m_method) {
          case CNoiseFilterDlg::kNoiseFilter:
            failure = "Noise Reduction Failed!";
            ok = doc->NoiseFilterChromatogram(src, dst, d->m_hidden, d->m_correlation);
            break;
          case CNoiseFilterDlg::kNoiseRemoval:
            failure = "Noise Thresholding Failed!";
            ok = doc->ReduceChroNoise(src, dst, d->m_stdev);
            break;
          default:
            ok = doc->SmoothChromatogram(src, dst, 0, d->m_width);
        }
        if (!ok) StepFailed(src, dst, failure);
      }
    }
    // The settings follow the dialog whatever happened, Cancel included.
    ChroViewSettings& s = doc->m_ChroSettings;
    s.SmoothFilterWidth = d->m_width;
    s.NoiseReductionType = d->m_method;
    s.KPXCoeffFactor = d->m_correlation;
    s.NoiseReductionStdev = d->m_stdev;
    t.noiseFilter.Close();
    return 0;
  });

  // ---- Advanced Baseline Correction ----
  RegisterAdvancedBaseline(kAdvancedBaseline, t.advBaseline);

  // ---- Signal to noise ----
  onCommand(kSignalToNoise, [this, &t] {
    if (t.sigToNoise) return;
    if (!IsSlot(GetActiveTraceIndex(FALSE))) {
      ask(kNoActiveChroTrace);
      return;
    }
    auto d = std::make_unique<VXSigToNoiseDlg>();
    d->m_method = "Manual";
    // A trace picked for an earlier run must not carry over, so the calculation starts out on the
    // active trace.
    t.sigToNoiseTrace = -1;
    OpenDialogTool<VXSigToNoiseWnd>(t.sigToNoise, std::move(d), this, handle(), Environment().toolWindows);
  });
  on(korvane::ui::WM_USER + 16, [this, &t](const Message& m) -> LRESULT {
    VXSigToNoiseDlg* d = t.sigToNoise.get();
    if (!d) return 0;
    CKorvaneDoc* doc = Doc();
    if (m.wParam == 1 && doc) {
      // A picked trace wins over the active one: with sigToNoiseTrace at 2 and trace 0 active,
      // trace 2 is measured; at -1 it is trace 0.
      RunSignalToNoise(t.sigToNoiseTrace >= 0 ? t.sigToNoiseTrace : GetActiveTraceIndex(FALSE), *d);
    }
    t.sigToNoise.Close();
    t.sigToNoiseTrace = -1;
    return 0;
  });

  // ---- Insert Peak ----
  onCommand(kInsertPeak, [this, &t] {
    if (t.insertPeak || !Doc() || !IsSlot(GetActiveTraceIndex(FALSE))) return;
    OpenDialogTool<VXCentroidCalcWnd>(t.insertPeak, std::make_unique<VXCentroidCalcDlg>(), this, handle(),
                                      Environment().toolWindows);
  });
  on(VXCentroidCalcDlg::kCalculateMessage, [this, &t](const Message& m) -> LRESULT {
    VXCentroidCalcDlg* d = t.insertPeak.get();
    CKorvaneDoc* doc = Doc();
    const int a = GetActiveTraceIndex(FALSE);
    // The tool is left open after a calculation, so several peaks can be inserted in a row; the
    // handler for WM_USER + 19 closes it. The trace is looked up anew for each message, so the
    // peak goes to the one active at that moment.
    if (m.wParam != 1 || !d || !doc || !IsSlot(a)) return 0;
    doc->CalculateCentroid(0, a, d->m_leftEdge, d->m_rightEdge, true);
    doc->MatchChroUserLabels(a);
    UpdateSlot(count_);
    return 0;
  });
  on(korvane::ui::WM_USER + 19, [&t](const Message&) -> LRESULT {
    t.insertPeak.Close();
    return 0;
  });

  // ---- Event tag filtering ----
  onCommand(kEventFilter, [this, &t] {
    CKorvaneDoc* doc = Doc();
    if (!doc || t.eventFilter) return;
    const int a = GetActiveTraceIndex(FALSE);
    if (!IsSlot(a)) {
      ask(kNoActiveChroTrace);
      return;
    }
    auto d = std::make_unique<CChroEventFilterDlg>();
    d->setTraceIndex(a);
    d->m_filter = doc->GetChroEventFilter(a);
    d->m_availableMask = doc->GetAllChroEvents(a);
    d->m_injectionCount = doc->GetNumSegments();
    OpenDialogTool<CChroEventFilterWnd>(t.eventFilter, std::move(d), this, handle(), Environment().toolWindows);
  });
  onUpdate(kEventFilter, [this](korvane::ui::CmdUI& ui) {
    CKorvaneDoc* doc = Doc();
    const int a = GetActiveTraceIndex(FALSE);
    // A trace without event tags can still be filtered by segment, hence the second condition: one
    // segment is enough.
    ui.Enable(doc && IsSlot(a) && (doc->IsChroEvented(a) || doc->GetNumSegments() >= 1));
  });
  on(CChroEventFilterDlg::kMessage, [this, &t](const Message& m) -> LRESULT {
    CChroEventFilterDlg* d = t.eventFilter.get();
    if (!d) return 0;
    CKorvaneDoc* doc = Doc();
    if (m.wParam == 1 && doc) {
      const int a = d->traceIndex();
      const DWORD filter = d->m_filter;
      const int segment = d->m_injection;
      // The test comes before a destination is asked for, so a filter that matches nothing does
      // not touch any trace. Returning here skips Close, which leaves the dialog open for another
      // choice.
      if (!doc->IsEventAvailable(a, filter, static_cast<unsigned>(segment))) {
        ask("No chromatogram data matching selected filters !");
        return 0;
      }
      const int dst = GetActiveTraceIndex(TRUE);
      if (IsSlot(dst)) {
        if (!doc->FilterChroByEvent(a, dst, filter, segment)) {
          StepFailed(a, dst, "Chromatogram Event Filtering Failed!");
          return 0;
        }
        // The macro is recorded only after the filter succeeded; failed and cancelled runs leave
        // no lines.
        RecordMacroLines({"\t' Filter chromatogram with event tags and segment",
                          StringPrintf("\tActiveDocument.ChroView.FilterEvent %ld", static_cast<long>(filter)),
                          StringPrintf("\tActiveDocument.ChroView.FilterSegment %d", segment)});
      }
    }
    t.eventFilter.Close();
    return 0;
  });

  // ---- Add and Subtract Spectra ----
  onCommand(kAddSubtractSpectra, [this, &t] {
    CKorvaneDoc* doc = Doc();
    if (!doc || t.addSubtract) return;
    auto d = std::make_unique<CAddSubtractSpectraDlg>();
    d->m_mode = doc->m_ChroSettings.CombineSumMode;
    // The count is a callback, not a number, because the active trace and with it the spectrum
    // kind can change while the dialog is open; it gives 0 once the document is gone.
    d->m_spectrumCount = [this] {
      CKorvaneDoc* document = Doc();
      return document ? static_cast<int>(document->GetNumSpectra(ActiveSpectrumKind())) : 0;
    };
    OpenDialogTool<CAddSubtractSpectraWnd>(t.addSubtract, std::move(d), this, handle(), Environment().toolWindows);
  });
  onUpdate(kAddSubtractSpectra, [this](korvane::ui::CmdUI& ui) {
    CKorvaneDoc* doc = Doc();
    const unsigned storage = doc ? doc->GetStorageType() : 0;
    // Storage type 5 needs at least two spectra of kind 1, and type 6 is ruled out altogether.
    // With no document storage is 0, so the test stops at the comparison with 5 and doc is never
    // dereferenced.
    ui.Enable(!(storage == 5 && doc->GetNumSpectra(1) <= 1) && storage != 6);
  });
  on(CAddSubtractSpectraDlg::kMessage, [this, &t](const Message& m) -> LRESULT {
    CAddSubtractSpectraDlg* d = t.addSubtract.get();
    if (!d) return 0;
    if (m.wParam == 1 && Doc()) CombineSpectra(*d);
    t.addSubtract.Close();
    return 0;
  });

  RegisterHistoryCommands(kFirstHistoryItem, kRemoveHistory);
}

// Kind 0 goes with an absorbance trace and 1 with anything else, including no document or no
// active trace.
int CChroView::ActiveSpectrumKind() {
  CKorvaneDoc* doc = Doc();
  const int a = GetActiveTraceIndex(FALSE);
  if (!doc || !IsSlot(a)) return 1;
  return (doc->ChroTrace(a).GetTraceType() & TRACE_ABSORBANCE) ? 0 : 1;
}

// The caller must make sure there is a document, as the message handler does. The mode is stored
// before anything can fail, so the next dialog opens with it even if the combination does not work
// out.
void CChroView::CombineSpectra(const CAddSubtractSpectraDlg& d) {
  CKorvaneDoc* doc = Doc();
  doc->m_ChroSettings.CombineSumMode = d.m_mode;
  DWORD filter = 0;
  BOOL absorbance = FALSE;
  const int a = GetActiveTraceIndex(FALSE);
  if (IsSlot(a)) {
    filter = doc->GetChroEventFilter(a);
    absorbance = (doc->ChroTrace(a).GetTraceType() & TRACE_ABSORBANCE) ? TRUE : FALSE;
  }
  const int src = doc->GetActiveSpecTrace(FALSE);
  const int dst = doc->GetActiveSpecTrace(TRUE);
  if (!CKorvaneDoc::IsTraceIndex(dst)) return;
  SpecViewPort* spec = doc->FindSpecView();
  if (spec) spec->CopyXRange(src, dst);
  double low = 0.0, high = 0.0;
  doc->GetSpectrumAcqRange(absorbance ? 0 : 1, low, high);
  doc->SetSpecAcqRange(dst, low, high);
  std::vector<RangeInt> sum, background;
  for (const SpectrumRange& r : d.m_add) sum.push_back(RangeInt{r.start, r.end});
  for (const SpectrumRange& r : d.m_subtract) background.push_back(RangeInt{r.start, r.end});
  // At most 100 ranges of each sort are passed on; from 130 chosen ranges the first 100 are used
  // and the rest dropped.
  if (sum.size() > 100) sum.resize(100);
  if (background.size() > 100) background.resize(100);
  if (doc->CombineSpectra(dst, sum.data(), static_cast<int>(sum.size()), background.data(),
                          static_cast<int>(background.size()), d.m_mode, filter, doc->m_ChroSettings.CombineMergeWindow,
                          absorbance))
    return;
  // Only a failed combination gets this far. The destination is hidden and the source made active
  // again, but not when both are the same slot, since that would hide the spectrum the user
  // started from.
  if (dst != src && spec) {
    if (auto* view = dynamic_cast<TracePlotView*>(spec)) {
      view->ShowTrace(dst, FALSE);
      view->SetActiveTrace(src);
    }
  }
  ask("Spectrum Combination Failed!", korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
}
