#include "app/document/CKorvaneDoc.h"
#include "app/views/TracePlotView.h"
#include "app/views/ViewEnvironment.h"
#include "app/views/ViewPrompts.h"
#include "graph/NQPlotGraph.h"
#include "app/processing/logic/ProcHistoryDialogs.h"
#include "app/processing/ui/PromptWindows.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/WaitScope.h"
#include "app/processing/ui/ProcessingToolWindows.h"
#include "app/views/ViewEnvironment.h"

namespace korvane::views {

ViewEnvironment& Environment() {
  static ViewEnvironment environment;
  return environment;
}

int RunModal(korvane::ui::DialogBase& dialog, const std::function<std::unique_ptr<QWidget>()>& window) {
  if (Environment().runModal) return Environment().runModal(dialog, window);
  std::unique_ptr<QWidget> w = window ? window() : nullptr;
  return dialog.DoModal();
}

}  // namespace korvane::views

CKorvaneDoc* TracePlotView::Doc() const { return dynamic_cast<CKorvaneDoc*>(GetDocument()); }

void TracePlotView::StepFailed(int src, int dst, std::string_view message) {
  if (dst != src) {
    ShowTrace(dst, FALSE);
    SetActiveTrace(src);
  }
  korvane::ui::ask(message, korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
}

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

void TracePlotView::UpdateSlot(int slot) {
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
      if (!spectrum_) korvane::ui::ask("You must select an active chromatogram trace");
      return;
    }
    const std::vector<std::string>* list = titles();
    const size_t k = id - firstItem;
    if (!list || k >= list->size() || (*list)[k].empty()) return;
    const std::string title = (*list)[k];
    const BOOL ok = spectrum_ ? doc->RestoreSpecHistoryTrace(title.c_str(), 0, dst)
                              : doc->RestoreChroHistoryTrace(title.c_str(), 0, dst);
    if (ok) UpdateSlot(dst);
  });
  onCommand(removeHistory, [this, titles] {
    CKorvaneDoc* doc = Doc();
    if (!doc || !titles()) return;
    const std::vector<std::string> all = *titles();
    std::vector<std::string> chosen = all;
    CRemoveHistoryDlg dlg;
    dlg.m_pTitles = &chosen;
    if (korvane::views::RunModal(dlg, [&] { return std::make_unique<CRemoveHistoryWnd>(dlg, this); }) !=
        korvane::ui::IDOK)
      return;
    auto remove = [&](const char* title) { spectrum_ ? doc->RemoveSpecHistory(title) : doc->RemoveChroHistory(title); };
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
    const int dst = GetActiveTraceIndex(TRUE);
    if (!IsSlot(dst)) return;
    spectrum_ ? doc->ReduceSpecNoise(src, dst, *stdev) : doc->ReduceChroNoise(src, dst, *stdev);
  });
  onCommand(notchFilter, [this] {
    CKorvaneDoc* doc = Doc();
    const int src = GetActiveTraceIndex(FALSE);
    if (!doc || !IsSlot(src)) return;
    const std::optional<std::pair<long, long>> sizes = korvane::views::AskNotchFilter(this);
    if (!sizes) return;
    const int dst = GetActiveTraceIndex(TRUE);
    if (!IsSlot(dst)) return;
    spectrum_ ? doc->NotchFilterSpectrum(src, dst, sizes->first, sizes->second)
              : doc->NotchFilterChromatogram(src, dst, sizes->first, sizes->second);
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
    if (!doc || m.wParam == static_cast<WPARAM>(CAdvBaselineDlg::kCancel)) {
      tool.Close();
      return 0;
    }
    if (m.wParam != 1) return 0;
    const int src = d->traceIndex();
    const int dst = GetActiveTraceIndex(TRUE);
    const Params p = params(*doc);
    const float degree = *p.degree, flex = *p.flex;
    const int32_t width = *p.width;
    *p.degree = d->m_degree;
    *p.flex = d->m_flexibility;
    *p.width = d->m_peakWidth;
    if (!IsSlot(src) || !IsSlot(dst)) return 0;  // the tool stays, its values kept, for another trace
    BOOL ok = FALSE;
    {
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
