#include "app/document/CKorvaneDoc.h"
#include "app/views/TracePlotView.h"
#include "app/views/ViewEnvironment.h"
#include "graph/NQPlotGraph.h"
#include "app/processing/logic/ProcHistoryDialogs.h"
#include "app/processing/ui/PromptWindows.h"
#include "platform/ui/core/MessageBox.h"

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
