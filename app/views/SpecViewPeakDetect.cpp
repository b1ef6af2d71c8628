// The spectrum view's peak-detection sheets: the trace's own sheet, with its threshold and range cursors on the
// graphs, and the detector sheets of the signal-processing and toolkit engines. Each edits copies of the slots'
// peak-table lists; Apply and OK hand the changed ones to the document, which detects again.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocTypes.h"
#include "app/processing/ui/SPLPeakDetectSheetWnd.h"
#include "app/views/CSpecView.h"
#include "app/views/PickTexts.h"
#include "app/views/ViewEnvironment.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "graph/NQPlotGraph.h"
#include "peakutil/ui/PeakDetectSheetWnd.h"
#include "peakutil/ui/logic/PeakDetectSheet.h"
#include "platform/ui/core/MessageBox.h"

#include <vector>

using korvane::ui::IDCANCEL;
using korvane::ui::IDOK;
using korvane::ui::Message;

namespace {

constexpr WPARAM kApplyNow = 0x3021;
// The sheet's cursor requests.
constexpr WPARAM kShowThreshold = 24137, kShowBounds = 24138, kShowThresholdOnly = 24139, kRelativeMode = 24179,
                 kAbsoluteMode = 24180, kTraceSwitched = 24195, kResolutionToggled = 24206;

}  // namespace

// Both detector engines share one handler, and the lambda supplies the engine number because each
// engine has its own message. The trace's own sheet reports through a separate message and
// handler.
void CSpecView::RegisterPeakDetection() {
  onCommand(kPeakDetection, [this] {
    // The engine is read at each command, so a change of the setting takes effect at the next
    // opening. Values other than 1 and 2 lead to the trace's own sheet.
    const int engine = korvane::views::Environment().peakDetectType;
    if (engine == 1 || engine == 2)
      OpenDetectorSheet(engine);
    else
      OpenPeakDetectSheet();
  });
  onUpdate(kPeakDetection, [this](korvane::ui::CmdUI& ui) {
    // Only an open sheet of engine 0 greys the command. For the other engines it stays enabled,
    // and OpenDetectorSheet itself ignores a second request.
    const bool busy = korvane::views::Environment().peakDetectType == 0 && Document() &&
                      IsSlot(GetActiveTraceIndex(FALSE)) && m_pPeakDetectSheet;
    ui.Enable(!busy);
  });
  on(PeakDetectSheet::kOwnerMessage, [this](const Message& m) { return OnPeakDetectMessage(m); });
  on(SPLPeakDetectSheet::kEngine1Message, [this](const Message& m) { return OnDetectorSheetMessage(1, m); });
  on(SPLPeakDetectSheet::kEngine2Message, [this](const Message& m) { return OnDetectorSheetMessage(2, m); });
}

// Used when the sheet opens and again after each applied slot, so the copy matches the document
// before further edits. The slot must be a valid index, as it is not checked here.
void CSpecView::FillSheetList(CKorvaneDoc& doc, int slot) {
  doc.GetSpecPeakTableList(slot, sheetLists_[static_cast<size_t>(slot)]);
  // Only what the sheet writes back counts as changed.
  sheetLists_[static_cast<size_t>(slot)].ForceSettingChange(0);
}

void CSpecView::OpenPeakDetectSheet() {
  if (m_pIntMassCalibDlg) {
    korvane::ui::ask(korvane::views::kCloseManualCalibration);
    return;
  }
  const int a = GetActiveTraceIndex(FALSE);
  if (!IsSlot(a)) {
    korvane::ui::ask(korvane::views::kNoActiveTrace);
    return;
  }
  CKorvaneDoc* doc = Document();
  if (!doc || m_pPeakDetectSheet) return;
  const SpecViewSettings& s = doc->m_SpecSettings;
  // The first callable builds the sheet with its optional window, the second prepares the graphs
  // and creates it. A false result from the second means that the opening failed.
  m_pPeakDetectSheet.OpenIfEmpty(
      [&] {
        auto sheet = std::make_unique<PeakDetectSheet>(handle());
        for (int i = 0; i < count_; ++i) {
          FillSheetList(*doc, i);
          // The sheet gets pointers into the view's own lists, so its edits show up directly in
          // sheetLists_, where Apply looks for changes. These lists must stay in place for as long
          // as the sheet is open.
          sheet->m_pSourceLists[static_cast<size_t>(i)] = &sheetLists_[static_cast<size_t>(i)];
        }
        sheet->m_binSize = doc->GetBinSize();
        doc->GetSpectrumAcqRange(WRAPPER_MS_DATA, sheet->m_acqRangeLow, sheet->m_acqRangeHigh);
        sheet->m_activeTrace = a;
        sheet->SetDA(a, doc->GetSpecLinearFactor(a));
        sheet->m_displayPrecision = s.GlobalPeaks.decimals;
        sheet->m_linkAllTraces = s.GlobalPeaks.linkPeakSettings;
        sheet->m_globalRelThreshold = s.GlobalPeaks.bpIntensityPercent;
        sheet->m_globalPctPeakArea = s.GlobalPeaks.bpAreaPercent;
        sheet->m_dlgSetup = s.PeakDlgState;
        std::unique_ptr<QWidget> window;
        if (korvane::views::Environment().toolWindows) window = std::make_unique<PeakDetectSheetWnd>(*sheet, this);
        return std::pair{std::move(sheet), std::move(window)};
      },
      [&](PeakDetectSheet& sheet) {
        for (int i = 0; i < count_; ++i) {
          if (NQPlotGraph* graph = Graph(i)) {
            // The modes are saved before they are changed, so that closing can put back what the
            // user had. A failed creation restores them right away, because ClosePeakDetectSheet
            // will not run for a sheet that never opened.
            graph->SaveDataCursorMode();
            graph->SetDataCursorDisplayMode(4, 1);
            graph->SetDataCursorDisplayMode(2, 0);
          }
        }
        if (sheet.Create(handle())) return true;
        RestoreCursorModes();
        return false;
      });
}

void CSpecView::RestoreCursorModes() {
  for (int i = 0; i < count_; ++i)
    if (NQPlotGraph* graph = Graph(i)) graph->RestoreDataCursorMode();
}

// Gives the graphs that a cursor request applies to: those of all slots when the traces are
// linked, otherwise the active one. Slots without a graph are left out, so the result can be empty
// and callers need no null test.
std::vector<NQPlotGraph*> CSpecView::SheetGraphs(const PeakDetectSheet& sheet) {
  std::vector<NQPlotGraph*> graphs;
  if (sheet.m_linkAllTraces) {
    for (int i = 0; i < count_; ++i)
      if (NQPlotGraph* graph = Graph(i)) graphs.push_back(graph);
  } else if (NQPlotGraph* graph = IsSlot(sheet.m_activeTrace) ? Graph(sheet.m_activeTrace) : nullptr) {
    graphs.push_back(graph);
  }
  return graphs;
}

// An absolute threshold already is a y value. A relative one is a percentage of the graph's full y
// range, counted from its lower end: with a range of 200 to 1200 and 25 percent, the cursor goes
// to 200 + 1000 * 25 * 0.01 = 450.
double CSpecView::SheetThresholdY(const PeakDetectSheet& sheet, NQPlotGraph& graph, bool relative) {
  if (!relative) return sheet.m_editAbsThreshold;
  double low = 0, high = 0;
  graph.GetGraphMaxYRange(low, high);
  return low + (high - low) * sheet.m_editRelThreshold * 0.01;
}

LRESULT CSpecView::OnPeakDetectMessage(const Message& m) {
  PeakDetectSheet* sheet = m_pPeakDetectSheet.get();
  if (!sheet) return 0;
  // Mode and visibility come from the sheet's stored setup. The two mode requests below go by the
  // message code instead.
  const bool relative = sheet->m_dlgSetup.GetYCursorMode() == 1;
  const BOOL shown = sheet->m_dlgSetup.GetCursorShow();
  switch (m.wParam) {
    case IDOK:
    case kApplyNow:
      if (CKorvaneDoc* doc = Document()) {
        // The shared settings are stored before the loop, so the detections and view updates it
        // starts already find them in the document.
        GlobalPeakSettingsFromSheet(*doc, *sheet);
        for (int i = 0; i < count_; ++i) {
          VXPeakTableList& list = sheetLists_[static_cast<size_t>(i)];
          // Untouched slots are skipped, which spares them a new detection. For a changed one the
          // order matters: store the list, detect with it, tell the views, then read the result
          // back so that the next Apply starts with no pending change.
          if (!list.SettingsChanged()) continue;
          doc->SetSpecPeakTableList(i, list);
          doc->DetectSpecPeaks(i);
          // The slot number is packed into the hint beside the spectrum flag, so a view can tell
          // which slot changed.
          doc->UpdateAllViews(nullptr, static_cast<LPARAM>(HINT_SPECTRUM | static_cast<uint32_t>(i)));
          FillSheetList(*doc, i);
        }
      }
      if (m.wParam == IDOK) ClosePeakDetectSheet();
      break;
    case IDCANCEL:
      ClosePeakDetectSheet();
      break;
    case kShowThreshold:
      // The position is worked out for each graph separately, because the same percentage falls on
      // a different y value in each graph's range.
      for (NQPlotGraph* graph : SheetGraphs(*sheet)) {
        graph->ShowDataCursor(static_cast<int>(m.lParam), 1);
        graph->SetDataCursorDisplayMode(4, relative ? 1 : 0);
        graph->SetDataCursorLocation(4, SheetThresholdY(*sheet, *graph, relative));
      }
      break;
    // The cursors are bits of a mask: 1 and 2 are the range's start and end, 4 is the threshold.
    // The bounds request therefore passes 1 + 2 = 3, and the other request passes 4.
    case kShowBounds:
    case kShowThresholdOnly:
      for (NQPlotGraph* graph : SheetGraphs(*sheet))
        graph->ShowDataCursor(static_cast<int>(m.lParam), m.wParam == kShowBounds ? 3 : 4);
      break;
    case kRelativeMode:
    case kAbsoluteMode: {
      const bool toRelative = m.wParam == kRelativeMode;
      for (NQPlotGraph* graph : SheetGraphs(*sheet)) {
        graph->SetDataCursorDisplayMode(4, toRelative ? 1 : 0);
        graph->SetDataCursorLocation(4, SheetThresholdY(*sheet, *graph, toRelative));
      }
      break;
    }
    // All three positions are set whichever cursor is shown, so that one made visible later
    // already stands at the new trace's values.
    case kTraceSwitched: {
      const bool resolution = sheet->GetUseResolution() != FALSE;
      for (NQPlotGraph* graph : SheetGraphs(*sheet)) {
        graph->ShowDataCursor(shown, resolution ? 1 : 4);
        graph->SetDataCursorLocation(4, SheetThresholdY(*sheet, *graph, relative));
        graph->SetDataCursorLocation(1, sheet->m_rangeStart);
        graph->SetDataCursorLocation(2, sheet->m_rangeEnd);
      }
      break;
    }
    // When the sheet stops using resolution, the threshold cursor appears whatever the stored show
    // flag says. When it starts using it, cursor 1 follows that flag.
    case kResolutionToggled: {
      const bool resolution = sheet->GetUseResolution() != FALSE;
      for (NQPlotGraph* graph : SheetGraphs(*sheet))
        graph->ShowDataCursor(resolution ? shown : TRUE, resolution ? 1 : 4);
      break;
    }
    default:
      break;
  }
  return 0;
}

// Writes back what OpenPeakDetectSheet loaded from the same settings, apart from the decimals,
// which the sheet only displays and the peak-label tool edits.
void CSpecView::GlobalPeakSettingsFromSheet(CKorvaneDoc& doc, const PeakDetectSheet& sheet) {
  SpecViewSettings& s = doc.m_SpecSettings;
  s.PeakDlgState = sheet.m_dlgSetup;
  s.GlobalPeaks.linkPeakSettings = sheet.m_linkAllTraces;
  s.GlobalPeaks.bpIntensityPercent = sheet.m_globalRelThreshold;
  s.GlobalPeaks.bpAreaPercent = sheet.m_globalPctPeakArea;
}

void CSpecView::ClosePeakDetectSheet() {
  m_pPeakDetectSheet.Close();
  RestoreCursorModes();
}

// One body serves both engines by binding tool to the matching member. Unlike the trace's own
// sheet, this one leaves the graphs' cursors alone and works on copies it keeps itself.
void CSpecView::OpenDetectorSheet(int engine) {
  korvane::views::Tool<SPLPeakDetectSheet>& tool = engine == 1 ? m_pSPLSheet : m_pZTSheet;
  const int a = GetActiveTraceIndex(FALSE);
  if (!IsSlot(a)) {
    korvane::ui::ask(korvane::views::kNoActiveTrace);
    return;
  }
  CKorvaneDoc* doc = Document();
  if (!doc || tool) return;
  SPLPeakDetectSheet* sheet = tool.OpenIfEmpty(
      [&] {
        auto s = std::make_unique<SPLPeakDetectSheet>(engine);
        std::unique_ptr<QWidget> window;
        if (korvane::views::Environment().toolWindows) window = std::make_unique<SPLPeakDetectSheetWnd>(*s, this);
        return std::pair{std::move(s), std::move(window)};
      },
      [&](SPLPeakDetectSheet& s) { return s.Create(handle()); });
  // Nothing is loaded unless the sheet was really created. The order below is lists first, then
  // the engine's settings.
  if (!sheet) return;
  // These lists are local, so the pointers lent to TakeCopies are good only until this function
  // returns.
  std::vector<VXPeakTableList> lists(static_cast<size_t>(count_));
  for (int i = 0; i < count_; ++i) doc->GetSpecPeakTableList(i, lists[static_cast<size_t>(i)]);
  sheet->TakeCopies(count_, [&](int slot) { return &lists[static_cast<size_t>(slot)]; });
  if (engine == 1) {
    sheet->Load(doc->m_SpecSettings.SPLPeaks);
  } else {
    const CToolkitPeakSettings& t = doc->m_SpecSettings.ToolkitPeaks;
    // The sheet has its own settings type, so the document's three values are passed in the order
    // of its fields. The message handler converts them back by name.
    sheet->Load(ToolkitPeakSettings{t.ZTPeakCentroidPct, t.ZTPeakSNThreshold, t.resolutions});
  }
}

LRESULT CSpecView::OnDetectorSheetMessage(int engine, const Message& m) {
  korvane::views::Tool<SPLPeakDetectSheet>& tool = engine == 1 ? m_pSPLSheet : m_pZTSheet;
  SPLPeakDetectSheet* sheet = tool.get();
  if (!sheet) return 0;
  CKorvaneDoc* doc = Document();
  if (doc && (m.wParam == IDOK || m.wParam == SPLPeakDetectSheet::kApplyNow)) {
    if (engine == 1) {
      sheet->Save(doc->m_SpecSettings.SPLPeaks);
    } else {
      ToolkitPeakSettings saved;
      sheet->Save(saved);
      CToolkitPeakSettings& t = doc->m_SpecSettings.ToolkitPeaks;
      t.ZTPeakCentroidPct = saved.centroidPercent;
      t.ZTPeakSNThreshold = saved.snThreshold;
      t.resolutions = saved.resolutionPoints;
    }
    // The engine's settings were stored above, so each detection runs with the new ones in place.
    // Slots outside the view's range are skipped before the document is touched.
    for (int i : sheet->ChangedSlots()) {
      if (!IsSlot(i)) continue;
      doc->SetSpecPeakTableList(i, *sheet->Copy(i));
      doc->DetectSpecPeaks(i);
      doc->UpdateAllViews(nullptr, static_cast<LPARAM>(HINT_SPECTRUM | static_cast<uint32_t>(i)));
      // Detection may alter the stored list, so it is read again and handed to the sheet, whose
      // next Apply then builds on what the document now holds.
      VXPeakTableList fresh;
      doc->GetSpecPeakTableList(i, fresh);
      sheet->RefreshCopy(i, fresh);
    }
  }
  // OK and Cancel close the sheet even when there is no document to save to. Apply leaves it open.
  if (m.wParam == IDOK || m.wParam == IDCANCEL) tool.Close();
  return 0;
}
