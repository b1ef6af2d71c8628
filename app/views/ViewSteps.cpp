/*
 * Runs the processing commands of both plot views and the dialogs in front of them, with spectrum_
 * choosing between the document's spectrum and chromatogram calls and settings. A step reads a
 * source slot, takes its destination from GetActiveTraceIndex(TRUE) and leaves the work to the
 * document. The filters ask in a modal prompt first, while the three tools stay open beside the
 * view: opening one stores the source slot and the current settings in its dialog, and a later
 * message to the view starts the step. The hooks in Environment are shared by all views.
 */
#include "app/document/CKorvaneDoc.h"
#include "app/views/TracePlotView.h"
#include "app/views/PickTexts.h"
#include "app/views/ViewEnvironment.h"
#include "app/views/ViewPrompts.h"
#include "app/views/ViewSteps.h"
#include "app/views/logic/CalculatorMacros.h"
#include "peakutil/ui/logic/VXSigToNoiseDlg.h"
#include "platform/core/Crt.h"
#include "graph/NQPlotGraph.h"
#include "app/processing/logic/ProcHistoryDialogs.h"
#include "app/processing/ui/PromptWindows.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/WaitScope.h"
#include "app/processing/ui/ProcessingToolWindows.h"
#include "app/views/ViewEnvironment.h"

namespace korvane::views {

// The static local is built on the first call, so hooks can be set however early. The reference is
// to the one object all callers share.
ViewEnvironment& Environment() {
  static ViewEnvironment environment;
  return environment;
}

// A runModal hook replaces the whole run and gets the window factory uncalled. Otherwise w keeps
// the window alive until DoModal has returned; it looks unused, but without it the dialog would
// run with no window.
int RunModal(korvane::ui::DialogBase& dialog, const std::function<std::unique_ptr<QWidget>()>& window) {
  if (Environment().runModal) return Environment().runModal(dialog, window);
  std::unique_ptr<QWidget> w = window ? window() : nullptr;
  return dialog.DoModal();
}

}  // namespace korvane::views

CKorvaneDoc* TracePlotView::Doc() const { return dynamic_cast<CKorvaneDoc*>(GetDocument()); }

// A destination other than the source is hidden again and the source made active, which takes back
// the choice of slot. When the step worked in place there is nothing to put back.
void TracePlotView::StepFailed(int src, int dst, std::string_view message) {
  if (dst != src) {
    ShowTrace(dst, FALSE);
    SetActiveTrace(src);
  }
  korvane::ui::ask(message, korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
}

// An invalid slot ends the run without a message, leaving that to the caller; only a failed
// operation goes through StepFailed. dstOut is written before dst is checked, so it may hold an
// index that is no slot.
TracePlotView::StepOutcome TracePlotView::RunStep(int src, const std::function<BOOL(int dst)>& operation,
                                                  std::string_view failure, int* dstOut) {
  if (!IsSlot(src)) return StepOutcome::invalidTrace;
  const int dst = GetActiveTraceIndex(TRUE);
  if (dstOut) *dstOut = dst;
  if (!IsSlot(dst)) return StepOutcome::invalidTrace;
  if (operation(dst)) return StepOutcome::done;
  StepFailed(src, dst, failure);
  return StepOutcome::failed;
}

void TracePlotView::RecordMacroLines(const std::vector<std::string>& lines) {
  if (CKorvaneDoc* doc = Doc()) doc->RecordMacroLines(lines);
}

void TracePlotView::RunSignalToNoise(int trace, const VXSigToNoiseDlg& d) {
  CKorvaneDoc* doc = Doc();
  if (!doc) return;
  // 1 stands for the spectrum here, the reverse of the number CopyPeaks hands to
  // CopyPeaksToClipboard.
  const int kind = spectrum_ ? 1 : 0;
  const double start = d.GetBaselineStart(), end = d.GetBaselineEnd();
  const bool manual = d.m_method != "Auto";
  const bool ranged = !(start == 0.0 && end == 0.0);
  const bool typedLevel = manual && d.IsBaselineTyped(), typedNoise = manual && d.IsNoiseTyped();
  RecordMacroLines(korvane::views::SignalToNoiseMacroLines(spectrum_ ? "SpecView" : "ChroView", !manual || !ranged,
                                                           d.m_peakX, start, end));
  // Manual without a range or a typed value has nothing to work from, so it is calculated like
  // Auto.
  if (!manual || (!ranged && !typedLevel && !typedNoise)) {
    doc->CalcSignalToNoise(kind, trace, d.m_peakX, 0.0, 0.0, TRUE);
    return;
  }
  // What was not typed comes from the range at full precision (the fields show it rounded), or without a range
  // from the estimate.
  double level = 0.0, noise = 0.0;
  // Example: with a range and only the baseline typed as 5, ComputeBaseline fills level and noise,
  // then the 5 replaces level and the computed noise stays.
  if (!typedLevel || !typedNoise) {
    if (!ranged) {
      doc->EstimatePeakBaseline(kind, trace, d.m_peakX, level, noise);
    } else if (!doc->ComputeBaseline(kind, trace, start, end, 2, level, noise)) {
      doc->ShowResultLine(StringPrintf(korvane::views::kSignalToNoiseNoBaseline,
                                       spectrum_ ? "spectrum" : "chromatogram", d.m_peakX, start, end));
      return;
    }
  }
  if (typedLevel) level = d.m_baseline;
  if (typedNoise) noise = d.m_rmsNoise;
  doc->CalcSignalToNoise(kind, trace, d.m_peakX, level, noise, FALSE);
}

void TracePlotView::UpdateSlot(int slot) {
  // Both values are OR-ed into one number, so the slot index must not overlap viewBit().
  OnUpdate(this, static_cast<LPARAM>(viewBit() | static_cast<uint32_t>(slot)), nullptr);
}

void TracePlotView::RegisterHistoryCommands(UINT firstItem, UINT removeHistory) {
  auto titles = [this]() -> const std::vector<std::string>* {
    CKorvaneDoc* doc = Doc();
    if (!doc) return nullptr;
    return spectrum_ ? doc->GetSpecHistoryTitles() : doc->GetChroHistoryTitles();
  };
  onUpdate(firstItem, [this, titles](korvane::ui::CmdUI& ui) {
    CKorvaneDoc* doc = Doc();
    CKorvaneDoc::UpdateHistoryMenu(doc && doc->IsHistoryEnabled() ? titles() : nullptr, ui);
  });
  onCommandRange(firstItem, firstItem + 5, [this, titles, firstItem](UINT id) {
    CKorvaneDoc* doc = Doc();
    if (!doc) return;
    const int dst = GetActiveTraceIndex(TRUE);
    if (!IsSlot(dst)) {
      if (!spectrum_) korvane::ui::ask(korvane::views::kNoActiveChroTrace);
      return;
    }
    const std::vector<std::string>* list = titles();
    const size_t k = id - firstItem;
    // The range holds six ids whatever the list's length, so an id past its end or with an empty
    // title does nothing.
    if (!list || k >= list->size() || (*list)[k].empty()) return;
    const std::string title = (*list)[k];
    const BOOL ok = spectrum_ ? doc->RestoreSpecHistoryTrace(title.c_str(), 0, dst)
                              : doc->RestoreChroHistoryTrace(title.c_str(), 0, dst);
    if (ok) UpdateSlot(dst);
  });
  onCommand(removeHistory, [this, titles] {
    CKorvaneDoc* doc = Doc();
    if (!doc || !titles()) return;
    // Copied so that removals cannot disturb the lists compared and looped over below. The dialog
    // edits chosen through the pointer and leaves in it the titles to remove.
    const std::vector<std::string> all = *titles();
    std::vector<std::string> chosen = all;
    CRemoveHistoryDlg dlg;
    dlg.m_pTitles = &chosen;
    if (korvane::views::RunModal(dlg, [&] { return std::make_unique<CRemoveHistoryWnd>(dlg, this); }) !=
        korvane::ui::IDOK)
      return;
    auto remove = [&](const char* title) { spectrum_ ? doc->RemoveSpecHistory(title) : doc->RemoveChroHistory(title); };
    // Choosing all titles becomes one call with a null title: 3 of 3 gives that single call, 2 of
    // 3 one call for each title.
    if (chosen.size() == all.size()) {
      remove(nullptr);
      return;
    }
    for (const std::string& title : chosen) remove(title.c_str());
  });
  onCommand(kHistoryOptionsCommand, [this] {
    CKorvaneDoc* doc = Doc();
    if (!doc) return;
    CProcHistoryOptionsDlg dlg(doc->GetHistoryOptions());
    if (korvane::views::RunModal(dlg, [&] { return std::make_unique<CProcHistoryOptionsWnd>(dlg, this); }) ==
        korvane::ui::IDOK)
      doc->SetHistoryOptions(dlg.GetOptions());
  });
}

void TracePlotView::RegisterModalFilters(UINT noiseReduction, UINT notchFilter) {
  onCommand(noiseReduction, [this] {
    CKorvaneDoc* doc = Doc();
    const int src = GetActiveTraceIndex(FALSE);
    if (!doc || !IsSlot(src)) return;
    const std::optional<double> stdev = korvane::views::AskNoiseReduction(this);
    if (!stdev) return;
    // The destination is picked only after OK, since picking may activate another slot, and a
    // Cancel must leave the slots alone. The source had to be read before that, while it was still
    // active.
    const int dst = GetActiveTraceIndex(TRUE);
    if (!IsSlot(dst)) return;
    spectrum_ ? doc->ReduceSpecNoise(src, dst, *stdev) : doc->ReduceChroNoise(src, dst, *stdev);
  });
  RegisterTwoValueStep(notchFilter, [this](CKorvaneDoc& doc, int src, int dst, long low, long high) {
    return spectrum_ ? doc.NotchFilterSpectrum(src, dst, low, high) : doc.NotchFilterChromatogram(src, dst, low, high);
  });
}

void TracePlotView::RegisterTwoValueStep(UINT command,
                                         std::function<BOOL(CKorvaneDoc& doc, int src, int dst, long, long)> step) {
  // step is captured by value, because the handler outlives this call. The prompt is the notch
  // filter's, whatever the step does with the two values.
  onCommand(command, [this, step] {
    CKorvaneDoc* doc = Doc();
    const int src = GetActiveTraceIndex(FALSE);
    if (!doc || !IsSlot(src)) return;
    const std::optional<std::pair<long, long>> values = korvane::views::AskNotchFilter(this);
    if (!values) return;
    const int dst = GetActiveTraceIndex(TRUE);
    if (IsSlot(dst)) step(*doc, src, dst, values->first, values->second);
  });
}

void TracePlotView::RegisterAdvancedBaseline(UINT command, korvane::views::Tool<CAdvBaselineDlg>& tool) {
  struct Params {
    float* degree;
    float* flex;
    int32_t* width;
  };
  auto params = [this](CKorvaneDoc& doc) {
    if (spectrum_) {
      SpecViewSettings& s = doc.m_SpecSettings;
      return Params{&s.KPXBaselineDegree, &s.KPXBaselineFlex, &s.KPXBaselinePeakWidth};
    }
    ChroViewSettings& s = doc.m_ChroSettings;
    return Params{&s.KPXBaselineDegree, &s.KPXBaselineFlex, &s.KPXBaselinePeakWidth};
  };
  onCommand(command, [this, &tool, params] {
    CKorvaneDoc* doc = Doc();
    if (!doc || tool) return;
    const Params p = params(*doc);
    auto d = std::make_unique<CAdvBaselineDlg>();
    d->setTraceIndex(GetActiveTraceIndex(FALSE));
    d->m_degree = *p.degree;
    d->m_flexibility = *p.flex;
    d->m_peakWidth = *p.width;
    korvane::views::OpenDialogTool<CAdvBaselineWnd>(tool, std::move(d), this, handle(),
                                                    korvane::views::Environment().toolWindows);
  });
  on(CAdvBaselineDlg::kMessage, [this, &tool, params](const korvane::ui::Message& m) -> LRESULT {
    CAdvBaselineDlg* d = tool.get();
    if (!d) return 0;
    CKorvaneDoc* doc = Doc();
    // kCancel closes the tool, 1 applies its values and anything else is ignored. Without a
    // document it closes as well.
    if (!doc || m.wParam == static_cast<WPARAM>(CAdvBaselineDlg::kCancel)) {
      tool.Close();
      return 0;
    }
    if (m.wParam != 1) return 0;
    const int src = d->traceIndex();
    const int dst = GetActiveTraceIndex(TRUE);
    const Params p = params(*doc);
    // The document's call takes only the two slots, so the dialog's values reach it through the
    // settings. The old ones are saved first and put back if the correction fails.
    const float degree = *p.degree, flex = *p.flex;
    const int32_t width = *p.width;
    *p.degree = d->m_degree;
    *p.flex = d->m_flexibility;
    *p.width = d->m_peakWidth;
    if (!IsSlot(src) || !IsSlot(dst)) return 0;  // the tool stays, its values kept, for another trace
    BOOL ok = FALSE;
    {
      // The enclosing block ends the wait before a failure box can open.
      korvane::ui::WaitScope wait;
      ok = spectrum_ ? doc->AdvancedCorrectSpecBaseline(src, dst) : doc->AdvancedCorrectChroBaseline(src, dst);
    }
    if (!ok) {
      *p.degree = degree;
      *p.flex = flex;
      *p.width = width;
      korvane::ui::ask(
          spectrum_ ? "Spec Advanced Baseline Correction Failed!" : "Chro Advanced Baseline Correction Failed!",
          korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
    }
    tool.Close();
    return 0;
  });
}

void TracePlotView::RegisterSmoothing(UINT command, korvane::views::Tool<CSmoothingDlg>& tool) {
  struct Params {
    int32_t* type;
    int32_t* width;
  };
  auto params = [this](CKorvaneDoc& doc) {
    if (spectrum_) return Params{&doc.m_SpecSettings.SmoothFilterType, &doc.m_SpecSettings.SmoothFilterWidth};
    return Params{&doc.m_ChroSettings.SmoothFilterType, &doc.m_ChroSettings.SmoothFilterWidth};
  };
  onCommand(command, [this, &tool, params] {
    CKorvaneDoc* doc = Doc();
    if (!doc || tool) return;
    const int a = GetActiveTraceIndex(FALSE);
    if (!IsSlot(a)) {
      korvane::ui::ask(spectrum_ ? korvane::views::kNoActiveTrace : korvane::views::kNoActiveChroTrace);
      return;
    }
    const Params p = params(*doc);
    auto d = std::make_unique<CSmoothingDlg>();
    d->setTraceIndex(a);
    d->m_method = *p.type;
    d->m_width = *p.width;
    korvane::views::OpenDialogTool<CSmoothingWnd>(tool, std::move(d), this, handle(),
                                                  korvane::views::Environment().toolWindows);
  });
  on(CSmoothingDlg::kMessage, [this, &tool, params](const korvane::ui::Message& m) -> LRESULT {
    CSmoothingDlg* d = tool.get();
    if (!d) return 0;
    CKorvaneDoc* doc = Doc();
    if (m.wParam == 1 && doc) {
      const Params p = params(*doc);
      auto keep = [&] {
        *p.type = d->m_method;
        *p.width = d->m_width;
      };
      // The chromatogram view keeps the typed values even if the checks below refuse; the spectrum
      // view keeps them only once smoothing was tried, whether or not it worked.
      if (!spectrum_) keep();
      const int src = d->traceIndex();
      // The trace needs more points than the width: at width 5, 5 points are refused and 6 pass.
      // IsSlot comes first so that no size is asked for an invalid index.
      if (!IsSlot(src) || (spectrum_ ? doc->GetSpecTraceSize(src) : doc->GetChroTraceSize(src)) <= d->m_width) {
        korvane::ui::ask("Smooth cannot be done with data size smaller than filter width");
        return 0;
      }
      const int dst = GetActiveTraceIndex(TRUE);
      if (!IsSlot(dst)) return 0;
      const BOOL ok = spectrum_ ? doc->SmoothSpectrum(src, dst, d->m_method, d->m_width)
                                : doc->SmoothChromatogram(src, dst, d->m_method, d->m_width);
      if (!ok) StepFailed(src, dst, "Smoothing Failed!");
      if (spectrum_) keep();
    }
    tool.Close();
    return 0;
  });
}

void TracePlotView::RegisterBaselineOffset(UINT command, korvane::views::Tool<CBaselineOffsetDlg>& tool,
                                           std::function<BOOL(CKorvaneDoc& doc, int src, int dst)> offset) {
  // The return type is spelled out as a reference: with a deduced one the lambda would return a
  // copy, and the writes below would miss the document.
  auto block = [this](CKorvaneDoc& doc) -> BaselineOffsetSettings& {
    return spectrum_ ? doc.m_SpecSettings.BaselineOffset : doc.m_ChroSettings.BaselineOffset;
  };
  onCommand(command, [this, &tool, block] {
    CKorvaneDoc* doc = Doc();
    if (!doc || tool) return;
    const int a = GetActiveTraceIndex(FALSE);
    if (!IsSlot(a)) {
      // The spectrum view's command does nothing without a trace.
      if (!spectrum_) korvane::ui::ask(korvane::views::kNoActiveChroTrace);
      return;
    }
    auto d = std::make_unique<CBaselineOffsetDlg>();
    d->setTraceIndex(a);
    d->m_block = korvane::views::ToBlock(block(*doc));
    korvane::views::OpenDialogTool<CBaselineOffsetWnd>(tool, std::move(d), this, handle(),
                                                       korvane::views::Environment().toolWindows);
  });
  on(CBaselineOffsetDlg::kMessage, [this, &tool, block, offset](const korvane::ui::Message& m) -> LRESULT {
    CBaselineOffsetDlg* d = tool.get();
    if (!d) return 0;
    CKorvaneDoc* doc = Doc();
    if (m.wParam == 1 && doc) {
      const int src = d->traceIndex();
      const int dst = GetActiveTraceIndex(TRUE);
      if (IsSlot(dst)) {  // a destination one past the slots would write outside the traces
        BaselineOffsetSettings& settings = block(*doc);
        // This has to be a value copy, as FromBlock overwrites the settings next. offset is handed
        // no values of its own, only the document and the slots, so the settings must be in place
        // before it runs; on failure the old ones return before the message box opens.
        const BaselineOffsetSettings kept = settings;
        korvane::views::FromBlock(d->m_block, settings);
        if (!offset(*doc, src, dst)) {
          settings = kept;
          StepFailed(src, dst, "Background Subtraction Failed!");
        }
      }
    }
    tool.Close();
    return 0;
  });
}
