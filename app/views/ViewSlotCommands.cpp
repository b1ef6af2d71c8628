// The slot commands both plot views share, with their macro lines.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocTypes.h"
#include "app/processing/logic/SpectrumSelectionDlgs.h"
#include "app/processing/ui/ProcessingToolWindows.h"
#include "app/views/PickTexts.h"
#include "app/views/TracePlotView.h"
#include "app/views/ViewEnvironment.h"
#include "app/views/logic/ViewCommandRules.h"
#include "graph/NQPlotGraph.h"
#include "peakutil/ui/logic/VXUserLabelEntryDlg.h"
#include "platform/ui/core/MessageBox.h"

using korvane::ui::CmdUI;
namespace views = korvane::views;

// The handlers look up the document, the active slot and the graphs afresh on each run, since
// slots move and the document can be absent between two commands.
void TracePlotView::RegisterSlotCommands() {
  // A trace can be added only while a slot lies behind the last visible one: with 8 slots the last
  // visible index may be at most 6. Overlay and blow-up mode rule it out as well.
  const auto pageFree = [this] {
    return GetLastVisibleGraph() < count_ - 1 && !AreGraphsOverlaid() && !InBlowUpMode();
  };
  const auto stacked = [this](CmdUI& ui) { ui.Enable(!AreGraphsOverlaid() && !InBlowUpMode()); };

  onCommand(views::ID_ADD_TRACE, [this] {
    AddTrace();
    if (spectrum_) NQPlotView::UpdatePage();
    RecordMacroLines(views::SlotCommandMacroLines(views::ID_ADD_TRACE, spectrum_));
  });
  onUpdate(views::ID_ADD_TRACE, [pageFree](CmdUI& ui) { ui.Enable(pageFree()); });

  onCommand(views::ID_REMOVE_TRACE, [this] { RemoveActiveTrace(); });
  // The last visible graph stays.
  onUpdate(views::ID_REMOVE_TRACE, [this](CmdUI& ui) { ui.Enable(NumVisibleGraph() >= 2); });

  onCommand(views::ID_DUPLICATE_TRACE, [this] { DuplicateActiveTrace(); });
  onUpdate(views::ID_DUPLICATE_TRACE, [pageFree](CmdUI& ui) { ui.Enable(pageFree()); });

  onCommand(views::ID_REMOVE_INACTIVE, [this] {
    if (!Doc()) return;
    const int a = GetActiveTraceIndex(FALSE);
    if (!IsSlot(a)) return;  // nothing to keep
    // The loop below spares slot 0 only, so the active trace has to be moved there first. If it is
    // in slot 0 already there is nothing to move.
    if (a != 0) {
      MoveTrace(a, 0, a);
      SetActiveTrace(0);
    }
    for (int s = 1; s < count_; ++s)
      if (IsTraceVisible(s)) ClearTrace(s);
    // The argument is the index of the last slot still in use: 0 here, last - 1 in
    // RemoveActiveTrace, n - 1 in SplitTrace.
    SlotsRemoved(0);
    if (spectrum_) SetActiveTrace(0);
    NQPlotView::UpdatePage();
    RecordMacroLines(views::SlotCommandMacroLines(views::ID_REMOVE_INACTIVE, spectrum_));
  });
  onUpdate(views::ID_REMOVE_INACTIVE, [this](CmdUI& ui) { ui.Enable(NumVisibleGraph() >= 2 && !InBlowUpMode()); });

  // The first id means two parts and each id after it one more, so the ids of the range must stay
  // consecutive and ascending.
  onCommandRange(views::ID_SPLIT_TWO, views::ID_SPLIT_FOUR,
                 [this](UINT id) { SplitTrace(static_cast<int>(id - views::ID_SPLIT_TWO) + 2); });
  onUpdateRange(views::ID_SPLIT_TWO, views::ID_SPLIT_FOUR, stacked);

  // The base view toggles; the lines say what it is now.
  onCommand(views::ID_OVERLAY, [this] {
    if (GetActiveGraph()) OverlayGraphs(!NQPlotView::AreGraphsOverlaid());
    RecordMacroLines(views::SlotCommandMacroLines(views::ID_OVERLAY, spectrum_, NQPlotView::AreGraphsOverlaid()));
  });

  onCommand(views::ID_LINK_TRACES, [this] {
    const int a = GetActiveTraceIndex(FALSE);
    if (!IsSlot(a)) {
      if (!spectrum_) korvane::ui::ask(korvane::views::kNoActiveChroTrace);
      return;
    }
    LinkTraces(!IsLinked(a));
  });
  onUpdate(views::ID_LINK_TRACES, [this](CmdUI& ui) {
    ui.Enable(true);
    ui.SetCheck(IsLinked(GetActiveTraceIndex(FALSE)) ? 1 : 0);
  });

  onCommand(views::ID_LINK_VIEW, [this] { SetViewLinkMode(!GetViewLinkMode()); });
  onUpdate(views::ID_LINK_VIEW, [this](CmdUI& ui) {
    ui.Enable(true);
    ui.SetCheck(GetViewLinkMode() ? 1 : 0);
  });

  onCommand(views::ID_REPLACE_MODE, [this] {
    CKorvaneDoc* doc = Doc();
    if (!doc) return;
    // The reference writes straight into the document's settings. Mode 0 becomes 1 and any other
    // value becomes 0; the menu item is checked for 0.
    int& mode = spectrum_ ? doc->m_SpecSettings.TraceReplaceMode : doc->m_ChroSettings.TraceReplaceMode;
    mode = mode == 0 ? 1 : 0;
    RecordMacroLines(views::SlotCommandMacroLines(views::ID_REPLACE_MODE, spectrum_, mode));
  });
  onUpdate(views::ID_REPLACE_MODE, [this](CmdUI& ui) {
    CKorvaneDoc* doc = Doc();
    ui.Enable(doc != nullptr);
    if (doc)
      ui.SetCheck((spectrum_ ? doc->m_SpecSettings.TraceReplaceMode : doc->m_ChroSettings.TraceReplaceMode) == 0);
  });

  // This id is chosen once, at registration, so spectrum_ must have its final value before this
  // method runs. The handlers read spectrum_ again each time.
  const UINT select = spectrum_ ? kSelectSpecTraces : kSelectChroTraces;
  onCommand(select, [this] {
    CKorvaneDoc* doc = Doc();
    const int a = GetActiveTraceIndex(FALSE);
    if (!doc || !IsSlot(a)) return;
    int& mode = spectrum_ ? doc->m_SpecSettings.TraceReplaceMode : doc->m_ChroSettings.TraceReplaceMode;
    CDisplayTraceDlg dlg;
    dlg.m_replaceMode = mode;
    for (int i = 0; i < count_ && i < 8; ++i) {
      dlg.m_visible[i] = IsTraceVisible(i) ? 1 : 0;
      dlg.m_titles[i] = spectrum_ ? doc->GetSpecTraceTitle(i) : doc->GetChroTraceTitle(i);
    }
    if (korvane::views::RunModal(dlg, [&] { return std::make_unique<CDisplayTraceWnd>(dlg, this); }) !=
        korvane::ui::IDOK)
      return;
    mode = dlg.m_replaceMode;
    // It starts out all false and the loops stop at 8, so a slot from index 8 on would count as
    // unchecked and be emptied.
    std::vector<bool> shown(static_cast<size_t>(count_));
    for (int i = 0; i < count_ && i < 8; ++i) shown[static_cast<size_t>(i)] = dlg.m_visible[i] != 0;
    ShowSelectedTraces(shown);
  });
  onUpdate(select, stacked);

  // F1: the program's help at the view's own page; a failure is told to the person where the help is shown.
  onCommand(kHelpCommand, [this] { ShowHelp(spectrum_ ? 0x20083 : 0x20082); });
  on(korvane::ui::WM_HELP,
     [this](const korvane::ui::Message&) -> LRESULT { return ShowHelp(spectrum_ ? 0x20083 : 0x20082) ? TRUE : FALSE; });
  // The Help button of the user-label entry dialog the user-label tool opens.
  on(VXUserLabelEntryDlg::WM_ENTRY_HELP, [this](const korvane::ui::Message& m) -> LRESULT {
    if (m.wParam != kHelpCommand) return FALSE;
    return ShowHelp(spectrum_ ? 0x30008 : 0x30007) ? TRUE : FALSE;
  });

  // The active graph's own dialogs; Graphic Options waits while the peak-detection tool is open.
  onCommand(kGraphOptions, [this] {
    if (NQPlotGraph* g = GetActiveGraph()) g->ShowGraphOptions(spectrum_ ? "Spectrum" : "Chromatogram");
  });
  onUpdate(kGraphOptions, [this](CmdUI& ui) { ui.Enable(!IsPeakDetectionOpen()); });
  onCommand(kXRange, [this] {
    if (NQPlotGraph* g = GetActiveGraph()) g->OnConfigXAxis();
  });
  onCommand(kYRange, [this] {
    if (NQPlotGraph* g = GetActiveGraph()) g->OnConfigYAxis();
  });
}

// Closes the gap by moving each later slot down one: with slots 0 to 3 visible and 1 active, 2
// goes to 1, 3 to 2, and slot 3 is cleared. It needs two visible graphs, which the command's
// update handler sees to; with one, SlotsRemoved would be passed -1.
bool TracePlotView::RemoveActiveTrace() {
  const int last = GetLastVisibleGraph();
  const int a = GetActiveTraceIndex(FALSE);
  if (!IsSlot(a)) {
    korvane::ui::ask("Can not remove the trace");
    return false;
  }
  if (AreGraphsOverlaid()) UndoOverlay();
  for (int s = a; s < last; ++s) MoveTrace(s + 1, s, s + 1);
  ClearTrace(last);
  if (a > 0) SetActiveTrace(a - 1);
  SlotsRemoved(last - 1);
  NQPlotView::UpdatePage();
  RecordMacroLines(views::SlotCommandMacroLines(views::ID_REMOVE_TRACE, spectrum_));
  return true;
}

bool TracePlotView::DuplicateActiveTrace() {
  const int a = GetActiveTraceIndex(FALSE);
  if (a < 0 || a > count_ - 2 || PointCount(a) == 0) {
    korvane::ui::ask("No data to duplicate from active trace");
    return false;
  }
  AddTrace();
  const int b = GetActiveTraceIndex(FALSE);
  // Whether AddTrace worked is read from the active index: unchanged means no slot was opened.
  if (b == a) {
    korvane::ui::ask("All spec traces are occupied. Remove one of them and do again.");
    return false;
  }
  MoveTrace(a, b, a);  // the copy keeps the active graph's setup and zoom
  if (spectrum_)
    NQPlotView::UpdatePage();
  else
    SlotsRemoved(GetLastVisibleGraph());
  RecordMacroLines(views::SlotCommandMacroLines(views::ID_DUPLICATE_TRACE, spectrum_));
  return true;
}

// Sets the mode on hidden graphs too, so a slot shown later agrees with the rest. Only visible
// ones are redrawn, and only on linking, when their zoom range is updated.
void TracePlotView::LinkTraces(bool link) {
  for (int i = 0; i < count_; ++i) {
    NQPlotGraph* g = Graph(i);
    if (!g) continue;
    g->SetLinkMode(link ? 1 : 0);
    if (link && g->IsVisible()) {
      g->UpdateZoomRange();
      g->UpdateGraph();
    }
  }
  RecordMacroLines(views::SlotCommandMacroLines(views::ID_LINK_TRACES, spectrum_, link ? 1 : 0));
}

// Brings the active trace to slot 0, cuts its x range into n equal parts and gives each of the
// first n slots a copy zoomed to one part. The spectrum view divides the current range, the
// chromatogram view the full range. n must lie between 2 and count_.
bool TracePlotView::SplitTrace(int n) {
  if (n <= 1 || n > count_) return false;
  const int a = GetActiveTraceIndex(FALSE);
  if (spectrum_) {
    NQPlotGraph* active = Graph(a);
    if (!active) return false;
    const bool linked = active->IsLinked() != 0;
    if (a > 0) MoveTrace(a, 0, a);
    const int visible = NumVisibleGraph();
    for (int s = 0; s < visible; ++s) {
      if (s >= n) ClearTrace(s);
      if (linked) Graph(s)->SetLinkMode(0);
    }
    double lo = 0, hi = 0;
    Graph(0)->GetCurXRange(&lo, &hi);
    // A range of 100 to 400 in 3 parts gives w = 100 and the windows 100-200, 200-300 and 300-400.
    const double w = (hi - lo) / n;
    Graph(0)->ZoomGraph(lo, lo + w);
    for (int i = 1; i < n; ++i) {
      if (i > visible - 1) SetVisible(i, true, false);
      MoveTrace(0, i, 0);
      // The zoom must follow the move, because the moved trace arrives with slot 0's own zoom, the
      // first part.
      Graph(i)->ZoomGraph(lo + i * w, lo + (i + 1) * w);
    }
    SetActiveTrace(0);
    NQPlotView::UpdatePage();
  } else {
    CKorvaneDoc* doc = Doc();
    NQPlotGraph* active = Graph(a);
    if (!doc) return false;
    double lo = 0, hi = 0;
    if (active) active->GetXRange(&lo, &hi);
    // The null test stands first, so the document is not asked to copy for a missing graph. A
    // failed copy counts as no data.
    if (!active || !doc->CopyChroTrace(a, 0)) {
      korvane::ui::ask("No data to divide from active trace");
      return false;
    }
    if (a > 0) MoveTrace(a, 0, a);
    for (int s = 0; s < count_; ++s) {
      NQPlotGraph* g = Graph(s);
      g->ShowGraph(s < n ? 1 : 0);
      g->SetLinkMode(0);
      g->ShowXAxis(TRUE, TRUE, "");
    }
    const double w = (hi - lo) / n;
    Graph(0)->ZoomGraph(lo, lo + w);
    for (int i = 1; i < n; ++i) {
      doc->CopyChroTrace(0, i);
      Graph(i)->ShowGraph(1);
      MoveTrace(0, i, 0);
      Graph(i)->ZoomGraph(lo + i * w, lo + (i + 1) * w);
    }
    SlotsRemoved(n - 1);
    SetActiveTrace(0);
    UpdateSlot(count_);
  }
  // Every split is recorded under the first id, with n carrying the number of parts.
  RecordMacroLines(views::SlotCommandMacroLines(views::ID_SPLIT_TWO, spectrum_, n));
  return true;
}

void TracePlotView::ShowSelectedTraces(const std::vector<bool>& shown) {
  if (AreGraphsOverlaid()) UndoOverlay();
  int a = GetActiveTraceIndex(FALSE);
  const bool linked = IsLinked(a);
  const int last = GetLastVisibleGraph();
  a = GetActiveTraceIndex(FALSE);
  const auto checked = [&](int s) { return s < static_cast<int>(shown.size()) && shown[static_cast<size_t>(s)]; };
  // The leading checked slots stay; those beyond the page open.
  int u = 0;
  for (; u < count_ && checked(u); ++u)
    if (u > last) OpenNewTrace(u, a, linked);
  // The checked slots after the first unchecked one move up behind it; the rest empty.
  if (u < count_ - 1) {
    // Example: with 4 slots and 0, 2 and 3 checked, u is 1; slot 2 moves to 1 and 3 to 2, p ends
    // at 3 and slot 3 is cleared. p stays below j, so no checked trace is overwritten before it
    // has moved.
    int p = u;
    for (int j = u + 1; j < count_; ++j) {
      if (!checked(j)) continue;
      // An empty target takes its graph setup from the active slot, a filled one from the moved
      // trace.
      MoveTrace(j, p, PointCount(p) == 0 ? a : j);
      ++p;
    }
    for (int s = p; s < count_; ++s) ClearTrace(s);
  } else if (u == count_ - 1) {
    ClearTrace(u);
  }
  SetActiveTrace(GetLastVisibleGraph());
  if (!spectrum_) SlotsRemoved(GetLastVisibleGraph());
  NQPlotView::UpdatePage();
}

// False when no help hook is set, as well as when the hook reports failure.
bool TracePlotView::ShowHelp(UINT context) {
  const auto& show = korvane::views::Environment().showHelp;
  return show && show(context);
}
