// The spectrum view's processing commands and the messages of its processing tools.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocTypes.h"
#include "app/processing/ui/ProcessingToolWindows.h"
#include "app/views/CSpecView.h"
#include "app/views/PickTexts.h"
#include "app/views/ViewEnvironment.h"
#include "app/views/ViewPrompts.h"
#include "app/views/logic/ViewCommandRules.h"
#include "data/analysis/CTrace.h"
#include "data/analysis/AnalysisRecords.h"
#include "graph/NQPlotGraph.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"

using korvane::ui::ask;
using korvane::ui::Message;
using korvane::views::Environment;
using korvane::views::OpenDialogTool;

using korvane::views::kNoActiveTrace;

bool CSpecView::ProfileCommandEnabled() {
  CKorvaneDoc* doc = Doc();
  const int a = GetActiveTraceIndex(FALSE);
  if (!doc || !IsSlot(a)) return true;
  return !doc->IsSpecCentroid(a) && !PeakDetectionSheetOpen();
}

void CSpecView::RegisterProcessingCommands() {
  SpecProcessingTools& t = specTools_;
  auto profileRule = [this](korvane::ui::CmdUI& ui) { ui.Enable(ProfileCommandEnabled()); };
  // Items offered only with the new features on: removed from the menu being shown.
  auto hiddenRule = [](korvane::ui::CmdUI& ui) { korvane::views::RemoveWithoutNewFeatures(ui); };

  RegisterSmoothing(kSmoothing, t.smoothing);
  onUpdate(kSmoothing, profileRule);
  RegisterBaselineOffset(kBaselineOffset, t.baselineOffset,
                         [](CKorvaneDoc& doc, int src, int dst) { return doc.OffsetSpecBaseline(src, dst); });
  onUpdate(kBaselineOffset, profileRule);

  // ---- Operations at once ----
  auto atOnce = [this](UINT id, BOOL (CKorvaneDoc::*operation)(int, int), const char* failure, bool needsSource,
                       bool waitCursor) {
    onCommand(id, [this, operation, failure, needsSource, waitCursor] {
      CKorvaneDoc* doc = Doc();
      if (!doc) return;
      const int src = GetActiveTraceIndex(FALSE);
      if (!IsSlot(src)) {
        if (needsSource) ask(kNoActiveTrace);
        return;
      }
      if (waitCursor) doc->host().BeginWaitCursor();
      const StepOutcome outcome = RunStep(
          src, [&](int dst) { return (doc->*operation)(src, dst); }, failure ? failure : "");
      if (waitCursor) doc->host().EndWaitCursor();
      (void)outcome;
    });
  };
  atOnce(kBaselineCorrection, &CKorvaneDoc::CorrectSpecBaseline, "Baseline Correction Failed!", false, true);
  atOnce(kCentroiding, &CKorvaneDoc::CentroidSpectrum, "Centroiding Failed!", true, false);
  onUpdate(kCentroiding, profileRule);
  // The commands below report their failures themselves (the document's messages).
  auto silent = [this](UINT id, BOOL (CKorvaneDoc::*operation)(int, int)) {
    onCommand(id, [this, operation] {
      CKorvaneDoc* doc = Doc();
      const int src = GetActiveTraceIndex(FALSE);
      if (!doc || !IsSlot(src)) return;
      const int dst = GetActiveTraceIndex(TRUE);
      if (IsSlot(dst)) (doc->*operation)(src, dst);
    });
  };
  silent(kGaussFit, &CKorvaneDoc::GaussFitPeaks);
  silent(kSignalToNoisePeaks, &CKorvaneDoc::DetectPeaksBySignalToNoise);
  silent(kResolutionSmooth, &CKorvaneDoc::ResolutionSmoothSpectrum);
  silent(kDerivative, &CKorvaneDoc::DerivativeSpectrum);
  for (UINT id : {kGaussFit, kReducePeaks, kSignalToNoisePeaks, kResolutionSmooth, kNotchFilter, kDerivative})
    onUpdate(id, hiddenRule);
  RegisterModalFilters(kNoiseReduction, kNotchFilter);
  RegisterTwoValueStep(kReducePeaks, [](CKorvaneDoc& doc, int src, int dst, long largest, long window) {
    return doc.ReducePeaks(src, dst, largest, window);
  });

  // ---- Dual Spectral Trace Arithmetic ----
  onCommand(kDualArithmetic, [this] { OnDualArithmetic(); });
  onUpdate(kDualArithmetic, [this](korvane::ui::CmdUI& ui) { ui.Enable(DualArithmeticEnabled()); });

  // ---- Noise Filter/Smooth ----
  onCommand(kNoiseFilterSmooth, [this, &t] {
    CKorvaneDoc* doc = Doc();
    if (!doc || t.noiseFilter) return;
    const SpecViewSettings& s = doc->m_SpecSettings;
    const int a = GetActiveTraceIndex(FALSE);
    auto d = std::make_unique<CNoiseFilterDlg>();
    d->setTraceIndex(a);
    d->m_method = s.NoiseReductionType;
    d->m_width = s.SmoothFilterWidth;
    d->m_correlation = s.KPXCoeffFactor;
    d->m_stdev = s.NoiseReductionStdev;
    d->m_hidden = 1;
    if (Environment().peakDetectType != 0) {
      d->m_resolution = s.SmoothResolution;
      d->m_resolutionEditable = 1;
    } else if (IsSlot(a)) {
      VXPeakTableList list;
      doc->GetSpecPeakTableList(a, list);
      d->m_resolution = list.GetResolution();
    }
    OpenDialogTool<CNoiseFilterWnd>(t.noiseFilter, std::move(d), this, handle(), Environment().toolWindows);
  });
  onUpdate(kNoiseFilterSmooth, profileRule);
  on(CNoiseFilterDlg::kMessage, [this, &t](const Message& m) -> LRESULT {
    CNoiseFilterDlg* d = t.noiseFilter.get();
    if (!d) return 0;
    CKorvaneDoc* doc = Doc();
    if (!doc) {
      t.noiseFilter.Close();
      return 0;
    }
    SpecViewSettings& s = doc->m_SpecSettings;
    const int method = d->m_method;
    const bool known = method == CNoiseFilterDlg::kGaussianSmooth || method == CNoiseFilterDlg::kNoiseFilter ||
                       method == CNoiseFilterDlg::kNoiseRemoval;
    if (m.wParam == 1) {
      const int src = d->traceIndex();
      const int dst = GetActiveTraceIndex(TRUE);
      if (IsSlot(src) && IsSlot(dst)) {
        switch (method) {
          case CNoiseFilterDlg::kGaussianSmooth:
            if (!doc->SmoothSpectrum(src, dst, 0, d->m_width)) StepFailed(src, dst, "Smoothing Failed!");
            break;
          case CNoiseFilterDlg::kNoiseFilter:
            if (!doc->NoiseFilterSpectrum(src, dst, d->m_hidden, d->m_correlation))
              StepFailed(src, dst, "Noise Reduction Failed!");
            break;
          case CNoiseFilterDlg::kNoiseRemoval:
            if (!doc->ReduceSpecNoise(src, dst, d->m_stdev)) StepFailed(src, dst, "Noise Thresholding Failed!");
            break;
          default:
            if (Environment().peakDetectType != 0) s.SmoothResolution = d->m_resolution;
            doc->ResolutionSmoothSpectrum(src, dst);
        }
      }
    }
    s.NoiseReductionType = method;
    if (known) {
      s.SmoothFilterWidth = d->m_width;
      s.KPXCoeffFactor = d->m_correlation;
      s.NoiseReductionStdev = d->m_stdev;
    }
    t.noiseFilter.Close();
    return 0;
  });

  RegisterAdvancedBaseline(kAdvancedBaseline, t.advBaseline);

  // ---- Truncate Spectrum ----
  onCommand(kTruncate, [this, &t] {
    if (!Doc() || t.truncate) return;
    auto d = std::make_unique<CTruncateSpectrumDlg>();
    d->setTraceIndex(GetActiveTraceIndex(FALSE));
    d->m_start = 0.0;
    d->m_end = 0.0;
    OpenDialogTool<CTruncateSpectrumWnd>(t.truncate, std::move(d), this, handle(), Environment().toolWindows);
  });
  on(CTruncateSpectrumDlg::kMessage, [this, &t](const Message& m) -> LRESULT {
    CTruncateSpectrumDlg* d = t.truncate.get();
    if (!d) return 0;
    CKorvaneDoc* doc = Doc();
    if (m.wParam == 1 && doc) {
      const int src = d->traceIndex();
      const int dst = GetActiveTraceIndex(TRUE);
      if (IsSlot(dst) && !doc->TruncateSpectrum(src, dst, d->m_start, d->m_end))
        StepFailed(src, dst, "Spec Trace Truncation Failed!");
    }
    t.truncate.Close();
    return 0;
  });

  // ---- Automatic saturation correction ----
  onCommand(kSaturationOn, [this] {
    if (CKorvaneDoc* doc = Doc()) doc->SetTDCSaturationCorrection(TRUE);
  });
  onCommand(kSaturationOff, [this] {
    CKorvaneDoc* doc = Doc();
    if (!doc) return;
    if (ask("Disabling saturation correction could affect mass accuracy. Do you still want to disable?",
            korvane::ui::MB_YESNO, korvane::ui::IDYES) == korvane::ui::IDYES)
      doc->SetTDCSaturationCorrection(FALSE);
  });
  for (UINT id : {kSaturationOn, kSaturationOff}) {
    onUpdate(id, [this, id](korvane::ui::CmdUI& ui) {
      CKorvaneDoc* doc = Doc();
      const unsigned kind = doc ? doc->GetStorageType() : 0;
      if (!doc || kind == 5 || kind == 8) {
        ui.Enable(false);
        return;
      }
      const bool on = doc->GetTDCSaturationCorrection() != FALSE;
      ui.Enable(!doc->GetResultFileKind().IsResultFile());
      ui.SetCheck(id == kSaturationOn ? (on ? 1 : 0) : (on ? 0 : 1));
    });
  }

  // ---- Add and Subtract Spectra ----
  onCommand(kAddSubtractSpectra, [this, &t] {
    CKorvaneDoc* doc = Doc();
    if (!doc || t.addSubtract) return;
    auto d = std::make_unique<CAddSubtractSpectraDlg>();
    d->m_mode = doc->m_ChroSettings.CombineSumMode;
    d->m_spectrumCount = [this] { return SpectrumCount(); };
    OpenDialogTool<CAddSubtractSpectraWnd>(t.addSubtract, std::move(d), this, handle(), Environment().toolWindows);
  });
  onUpdate(kAddSubtractSpectra, [this](korvane::ui::CmdUI& ui) {
    CKorvaneDoc* doc = Doc();
    ui.Enable(doc && doc->GetNumSpectra(1) >= 2 && doc->GetStorageType() != 6 &&
              !doc->GetResultFileKind().IsResultFile());
  });
  on(CAddSubtractSpectraDlg::kMessage, [this, &t](const Message& m) -> LRESULT {
    CAddSubtractSpectraDlg* d = t.addSubtract.get();
    if (!d) return 0;
    if (m.wParam == 1 && Doc() && !CombineSpectra(*d)) return 0;  // a failed combination keeps the tool
    t.addSubtract.Close();
    return 0;
  });

  RegisterHistoryCommands(kFirstHistoryItem, kRemoveHistory);
}

int CSpecView::SpectrumCount() {
  CKorvaneDoc* doc = Doc();
  if (!doc) return 0;
  const int a = GetActiveTraceIndex(FALSE);
  const bool absorbance = IsSlot(a) && (doc->SpecTrace(a).GetTraceType() & TRACE_ABSORBANCE) != 0;
  return static_cast<int>(doc->GetNumSpectra(absorbance ? 0 : 1));
}

bool CSpecView::CombineSpectra(const CAddSubtractSpectraDlg& d) {
  CKorvaneDoc* doc = Doc();
  doc->m_ChroSettings.CombineSumMode = d.m_mode;
  const int src = doc->GetActiveSpecTrace(FALSE);
  const int dst = doc->GetActiveSpecTrace(TRUE);
  DWORD filter = 0;
  BOOL absorbance = FALSE;
  if (ChroViewPort* chro = doc->FindChroView()) {
    const int a = chro->GetActiveTraceIndex(FALSE);
    if (CKorvaneDoc::IsTraceIndex(a)) {
      filter = doc->GetChroEventFilter(a);
      absorbance = (doc->ChroTrace(a).GetTraceType() & TRACE_ABSORBANCE) ? TRUE : FALSE;
    }
  } else if (CKorvaneDoc::IsTraceIndex(src)) {
    absorbance = (doc->SpecTrace(src).GetTraceType() & TRACE_ABSORBANCE) ? TRUE : FALSE;
  }
  if (!IsSlot(dst)) return true;
  CopyXRange(src, dst);
  double low = 0.0, high = 0.0;
  doc->GetSpectrumAcqRange(absorbance ? 0 : 1, low, high);
  doc->SetSpecAcqRange(dst, low, high);
  std::vector<RangeInt> sum, background;
  for (const SpectrumRange& r : d.m_add) sum.push_back(RangeInt{r.start, r.end});
  for (const SpectrumRange& r : d.m_subtract) background.push_back(RangeInt{r.start, r.end});
  if (doc->CombineSpectra(dst, sum.data(), static_cast<int>(sum.size()), background.data(),
                          static_cast<int>(background.size()), doc->m_ChroSettings.CombineSumMode, filter,
                          doc->m_ChroSettings.CombineMergeWindow, absorbance))
    return true;
  StepFailed(src, dst, "Spectrum Combination Failed!");
  return false;
}

BOOL CSpecView::MultiChargeDeconv(int source, int destination, float inLow, float inHigh, float outLow, float outHigh,
                                  float outStep, float adduct) {
  CKorvaneDoc* doc = Document();
  if (!doc || !CKorvaneDoc::IsTraceIndex(source) || !CKorvaneDoc::IsTraceIndex(destination)) return FALSE;
  const BOOL done = DeconvoluteAndRecord(source, destination, inLow, inHigh, outLow, outHigh, outStep, adduct);
  if (!done)
    korvane::ui::ask(korvane::views::kDeconvolutionFailed, korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
  return done;
}

bool CSpecView::DualArithmeticEnabled() {
  CKorvaneDoc* doc = Doc();
  const int a = GetActiveTraceIndex(FALSE);
  if (!doc || NumVisibleGraph() < 2 || !IsSlot(a) || !IsSlot(a + 1)) return false;
  auto used = [&](int i) { return doc->GetSpecTraceTitle(i) != kTraceNotUsedTitle; };
  auto mass = [&](int i) { return (doc->SpecTrace(i).GetTraceType() & TRACE_MASS) != 0; };
  auto centroid = [&](int i) { return doc->IsSpecCentroid(i) != FALSE; };
  return used(a) && used(a + 1) && mass(a) == mass(a + 1) && centroid(a) == centroid(a + 1);
}

void CSpecView::OnDualArithmetic() {
  CKorvaneDoc* doc = Doc();
  if (!doc) return;
  const int a = GetActiveTraceIndex(FALSE);
  const int b = a + 1;
  // The result needs a slot of its own after the two operands.
  if (NumVisibleGraph() < 2 || !IsSlot(a) || b + 1 >= count_) {
    ask("Must have at least two traces to perform the operation and have one trace available for operation");
    return;
  }
  SpecViewSettings& s = doc->m_SpecSettings;
  CDualTraceArithmeticDlg dlg(Environment().newFeaturesEnabled);
  dlg.m_tolerancePpm = s.DualSpecOpTolerancePPM;
  dlg.m_toleranceDa = s.DualSpecOpToleranceDa;
  dlg.m_toleranceType = s.DualSpecOpToleranceType;
  dlg.m_placement = s.DualSpecOpDestTraceType;
  dlg.m_operation = "Add";
  dlg.m_firstTrace = a;
  if (korvane::views::RunModal(dlg, [&] { return std::make_unique<CDualTraceArithmeticWnd>(dlg, this); }) !=
      korvane::ui::IDOK)
    return;
  int result = a;
  if (dlg.m_placement != 1) {
    if (!IsTraceVisible(b + 1)) {
      SetActiveTrace(b);
      AddTrace();
    }
    result = b + 1;
    SetActiveTrace(result);
  }
  s.DualSpecOpTolerancePPM = dlg.m_tolerancePpm;
  s.DualSpecOpToleranceDa = dlg.m_toleranceDa;
  s.DualSpecOpToleranceType = dlg.m_toleranceType;
  s.DualSpecOpDestTraceType = dlg.m_placement;
  doc->DualTraceArithmetic(a, b, result, korvane::views::DualOperationCode(dlg.m_operation));
}
