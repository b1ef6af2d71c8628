// The processing-command frame, macro and result lines, and the processing history.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocRules.h"
#include "app/processing/settings/CProcHistoryOptions.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"

#include <cfloat>
#include <memory>
#include <optional>

namespace {

template <class Trace>
void CopyArrays(const Trace& trace, std::vector<double>& x, std::vector<double>& y) {
  const int n = trace.GetArraySize();
  x.resize(n);
  y.resize(n);
  for (int i = 0; i < n; ++i) {
    x[i] = trace.GetXVal(i);
    y[i] = trace.GetYVal(i);
  }
}

}  // namespace

template <class Trace>
bool CKorvaneDoc::PrepareStep(const ProcessingStep& step, Trace* traces) {
  if (!IsTraceIndex(step.source) || !IsTraceIndex(step.destination)) return false;
  if (step.destination != step.source) traces[step.destination] = traces[step.source];
  return true;
}

BOOL CKorvaneDoc::RunSpecProcessing(const ProcessingStep& step, const TraceWork& work) {
  std::optional<DocWaitCursor> wait;
  if (step.waitCursor) wait.emplace(host_);
  RecordMacroLines(step.macroFirst);
  if (!PrepareStep(step, m_SpecTraces)) return FALSE;
  const int dst = step.destination;
  CSpecTrace& trace = m_SpecTraces[dst];
  std::vector<double> x, y;
  CopyArrays(trace, x, y);
  const size_t n = y.size();
  if (!work(x, y) || y.size() != n) return FALSE;
  if (n > 0 && !trace.SetYdataPointsArr(y.data(), static_cast<int>(n))) return FALSE;
  if (!step.suffix.empty()) trace.AppendTitle(step.suffix);
  DetectSpecPeaks(dst);
  if (SpecViewPort* view = FindSpecView()) view->CopyXRange(step.source, dst);
  UpdateAllViews(nullptr, HINT_SPECTRUM + dst);
  AddSpecTraceToHistory(dst);
  RecordMacroLines(step.macroOnSuccess);
  return TRUE;
}

BOOL CKorvaneDoc::RunChroProcessing(const ProcessingStep& step, const TraceWork& work) {
  std::optional<DocWaitCursor> wait;
  if (step.waitCursor) wait.emplace(host_);
  RecordMacroLines(step.macroFirst);
  if (!PrepareStep(step, m_ChroTraces)) return FALSE;
  const int dst = step.destination;
  CChroTrace& trace = m_ChroTraces[dst];
  std::vector<double> x, y;
  CopyArrays(trace, x, y);
  const size_t n = y.size();
  if (!work(x, y) || y.size() != n) return FALSE;
  if (n > 0 && !trace.SetYdataPointsArr(y.data(), static_cast<int>(n))) return FALSE;
  if (!step.suffix.empty()) trace.AppendTitle(step.suffix);
  DetectChroPeaks(dst);
  UpdateAllViews(nullptr, HINT_CHROMATOGRAM + dst);
  AddChroTraceToHistory(dst);
  RecordMacroLines(step.macroOnSuccess);
  return TRUE;
}

void CKorvaneDoc::RecordMacroLine(const std::string& line) { host_.RecordMacroLine(line); }

void CKorvaneDoc::RecordMacroLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) host_.RecordMacroLine(line);
}

void CKorvaneDoc::ShowResultPane() {
  if (DocOutputBar* bar = host_.OutputBar()) {
    bar->ActivateTab(0);
    bar->ShowOutputBar(TRUE, FALSE);
  }
}

void CKorvaneDoc::ShowResultLine(const std::string& line) {
  ShowResultPane();
  if (DocOutputBar* bar = host_.OutputBar()) bar->WriteToActivePane(line + " <<" + GetTitleText() + ">>");
}

// ---- history ----

BOOL CKorvaneDoc::IsHistoryEnabled() const { return host_.GetProcHistoryOptions().enableState == 1; }

CProcHistoryOptions CKorvaneDoc::GetHistoryOptions() const { return host_.GetProcHistoryOptions(); }

void CKorvaneDoc::SetHistoryOptions(const CProcHistoryOptions& options) { host_.SetProcHistoryOptions(options); }

void CKorvaneDoc::ReportHistoryFull(bool spectrum) {
  bool& shown = spectrum ? specHistoryFullShown_ : chroHistoryFullShown_;
  if (shown) return;
  shown = true;
  korvane::ui::ask(kTraceListFullMessage, korvane::ui::MB_OK | korvane::ui::MB_ICONINFORMATION);
}

namespace {

// Update into a list; a full list refuses a new title (the caller tells the user once).
template <class List, class Trace>
BOOL StoreInHistory(List& list, Trace& trace, bool& full) {
  full = false;
  const std::string title = trace.GetTraceTitle();
  const bool known = list.Find(title.c_str()) != nullptr;
  if (!known && list.GetSize() >= CTraceList::kMaxTraces) {
    full = true;
    return FALSE;
  }
  return list.Update(&trace);
}

}  // namespace

BOOL CKorvaneDoc::AddChroTraceToHistory(int trace) {
  if (!IsTraceIndex(trace)) return FALSE;
  if (!m_bHistoryEnabled || !IsHistoryEnabled()) return TRUE;
  if (m_ChroTraces[trace].GetArraySize() == 0) return FALSE;
  LoadPendingHistory();
  bool full = false;
  const BOOL stored = StoreInHistory(m_ChroHistory, m_ChroTraces[trace], full);
  if (full) ReportHistoryFull(false);
  return stored;
}

BOOL CKorvaneDoc::AddSpecTraceToHistory(int trace) {
  if (!IsTraceIndex(trace)) return FALSE;
  if (!m_bHistoryEnabled || !IsHistoryEnabled()) return TRUE;
  if (m_SpecTraces[trace].GetArraySize() == 0) return FALSE;
  LoadPendingHistory();
  bool full = false;
  const BOOL stored = StoreInHistory(m_SpecHistory, m_SpecTraces[trace], full);
  if (full) ReportHistoryFull(true);
  return stored;
}

namespace {

// A stored trace whose full x range was never set takes the range of its data.
void FillOrigRange(CTrace& trace) {
  double low = 0.0, high = 0.0;
  trace.GetOrigXRange(low, high);
  if (low == DBL_MAX && high == -DBL_MAX) {
    trace.GetTraceXRange(low, high);
    trace.SetOrigXRange(low, high);
  }
}

}  // namespace

BOOL CKorvaneDoc::RestoreChroHistoryTrace(const char* title, int settingsTrace, int trace) {
  if (!title || !IsTraceIndex(trace) || (settingsTrace != -1 && !IsTraceIndex(settingsTrace))) return FALSE;
  LoadPendingHistory();
  CChroTrace restored;
  if (!m_ChroHistory.GetTrace(title, &restored)) return FALSE;
  FillOrigRange(restored);
  if (settingsTrace != -1) restored.SetPeakTableList(m_ChroTraces[settingsTrace].m_peakResults);
  m_ChroTraces[trace] = restored;
  m_ChroTraces[trace].SetStorageTitle(title);
  DetectChroPeaks(trace);
  return TRUE;
}

BOOL CKorvaneDoc::RestoreSpecHistoryTrace(const char* title, int settingsTrace, int trace) {
  if (!title || !IsTraceIndex(trace) || (settingsTrace != -1 && !IsTraceIndex(settingsTrace))) return FALSE;
  LoadPendingHistory();
  CSpecTrace restored;
  if (!m_SpecHistory.GetTrace(title, &restored)) return FALSE;
  FillOrigRange(restored);
  if (settingsTrace != -1) restored.SetPeakTableList(m_SpecTraces[settingsTrace].m_peakResults);
  CSpecTrace& target = m_SpecTraces[trace];
  target = restored;
  target.SetStorageTitle(title);

  // The calibration is rebuilt from the file's engine and the context kept with the trace; without an engine or a
  // context the trace keeps none.
  std::unique_ptr<VXAnalysisCalEngine> engine(GetCurrentCalEngine());
  std::string context;
  if (engine && target.GetCalibContext(context) && !context.empty() && engine->ReadCalContext(context))
    target.SetCalibEngine(engine.get());
  else
    target.SetCalibEngine(nullptr);

  DetectSpecPeaks(trace);
  UpdateAllViews(nullptr, HINT_SPECTRUM + trace);
  return TRUE;
}

void CKorvaneDoc::RemoveChroHistory(const char* title) {
  LoadPendingHistory();
  if (!title)
    m_ChroHistory.DeleteAll(TRUE);
  else
    m_ChroHistory.DeleteItem(std::vector<std::string>{title});
}

void CKorvaneDoc::RemoveSpecHistory(const char* title) {
  LoadPendingHistory();
  if (!title)
    m_SpecHistory.DeleteAll(TRUE);
  else
    m_SpecHistory.DeleteItem(std::vector<std::string>{title});
}

void CKorvaneDoc::UpdateHistoryMenu(const std::vector<std::string>* titles, korvane::ui::CmdUI& ui) {
  constexpr int kMaxItems = 6;
  korvane::ui::Menu* menu = ui.menu();
  const bool any = titles && !titles->empty();
  ui.Enable(any);
  if (!menu || ui.index() < 0 || ui.index() >= menu->count()) return;
  menu->enableAt(ui.index(), any);
  if (!any) return;
  korvane::ui::Menu* popup = menu->popupAt(ui.index());
  if (!popup) return;
  for (int k = 0; k < kMaxItems; ++k) {
    const int pos = popup->find(ui.id() + k);
    if (pos >= 0 && pos < popup->count() - 2) popup->removeAt(pos);
  }
  const int shown = std::min<int>(kMaxItems, static_cast<int>(titles->size()));
  for (int k = 0; k < shown; ++k) popup->insertAt(k, ui.id() + k, StringPrintf("&%d ", k + 1) + (*titles)[k]);
}

BOOL CKorvaneDoc::LoadProcessingHistory() {
  ReadHistoryLists();
  return TRUE;
}

void CKorvaneDoc::ReadHistoryLists() const {
  historyPending_ = false;
  if (!m_pAnalysis) return;
  const std::string path = m_pAnalysis->GetCurDocFileName();
  const int readOnly = m_pAnalysis->IsFileReadOnly(path.c_str());
  m_ChroHistory.LoadFromStorage(path, readOnly);
  if (VXStorage* storage = m_ChroHistory.GetStorage()) {
    if (m_SpecHistory.OpenStorage(storage, readOnly))
      m_SpecHistory.LoadFromStorage(std::string(), readOnly);
    else
      m_SpecHistory.LoadFromStorage(path, readOnly);
  } else {
    m_SpecHistory.LoadFromStorage(path, readOnly);
  }
}

namespace {

// Copies of a list's entries, oldest first.
template <class List, class Trace>
std::vector<std::unique_ptr<Trace>> TakeEntries(List& list) {
  std::vector<std::unique_ptr<Trace>> entries;
  const std::vector<std::string> titles = *list.GetTitles();
  for (auto it = titles.rbegin(); it != titles.rend(); ++it) {
    auto trace = std::make_unique<Trace>();
    if (list.GetTrace(*it, trace.get())) entries.push_back(std::move(trace));
  }
  return entries;
}

}  // namespace

BOOL CKorvaneDoc::SaveProcessingHistory() {
  // What the file holds is kept or deleted with what this session added: it must be read first.
  LoadPendingHistory();
  CProcHistoryOptions options = host_.GetProcHistoryOptions();
  const bool enabled = options.enableState == 1;
  const bool hasEntries = m_ChroHistory.GetSize() > 0 || m_SpecHistory.GetSize() > 0;
  const bool client = host_.IsAutomationClient();
  if (enabled && options.showDialog && hasEntries && !client) {
    bool dontShow = false;
    const std::string path = m_pAnalysis ? m_pAnalysis->GetCurDocFileName() : GetPathName();
    const int answer = dialogs_.AskProcessingHistory(path, dontShow);
    if (answer == korvane::ui::IDCANCEL) return FALSE;
    int action = options.actionOnClose;
    if (answer == korvane::ui::IDYES) action = 1;
    if (answer == korvane::ui::IDNO) action = 0;
    options.SetCloseAction(action, dontShow ? 0 : 1);
  }
  host_.SetProcHistoryOptions(options);

  const int action = options.actionOnClose;
  if (enabled && action == 1 && hasEntries && !client) {
    if (!m_ChroHistory.GetStorage() && !m_SpecHistory.GetStorage()) {
      // Loading empties the lists: keep what this session added and put it back after the load.
      auto chro = TakeEntries<CChroTraceList, CChroTrace>(m_ChroHistory);
      auto spec = TakeEntries<CSpecTraceList, CSpecTrace>(m_SpecHistory);
      LoadProcessingHistory();
      for (auto& trace : chro) m_ChroHistory.Update(trace.get());
      for (auto& trace : spec) m_SpecHistory.Update(trace.get());
    }
    m_SpecHistory.SaveToStorage();
    m_ChroHistory.SaveToStorage();
  } else if (!enabled || action == 0 || !hasEntries) {
    m_ChroHistory.DeleteAll(TRUE);
    m_SpecHistory.DeleteAll(TRUE);
    m_ChroHistory.DeleteStorage();
    m_SpecHistory.DeleteStorage();
  }
  return TRUE;
}
