// The chromatogram view's peak-detection dialog: opened over every slot's detection ranges, its threshold and range
// cursors drawn on the graphs, its ranges applied to the document's traces. The dialog sends its messages, so the
// view acts before the dialog goes on.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocTypes.h"
#include "app/views/CChroView.h"
#include "app/views/PickTexts.h"
#include "app/views/ViewEnvironment.h"
#include "graph/NQPlotGraph.h"
#include "peakutil/VXPeakTableList.h"
#include "peakutil/ui/VXPeakSetupWnds.h"
#include "peakutil/ui/logic/CChroPkDetectSetupDlg.h"
#include "platform/ui/core/MessageBox.h"

#include <vector>

using korvane::ui::Message;
using Detect = CChroPkDetectSetupDlg;

namespace {

// The threshold cursor sits at a percentage between the graph's lowest point (0 for a zero baseline) and its
// highest.
void PlaceThreshold(NQPlotGraph& graph, bool zeroBaseline, double percent) {
  double lo = 0, hi = 0;
  graph.GetGraphMaxYRange(lo, hi);
  const double base = zeroBaseline ? 0.0 : lo;
  // With a range of 20 to 220, 25 percent lands at 20 + 200 * 0.25 = 70; with a zero baseline it
  // lands at 220 * 0.25 = 55.
  graph.SetDataCursorLocation(4, base + (hi - base) * percent * 0.01);
}

}  // namespace

// Picks the slots a dialog setting reaches: all of them when linked, otherwise just the active
// one. With no active slot the result is empty, and the callers' loops do nothing.
std::vector<int> CChroView::PeakDetectSlots(bool linked) {
  std::vector<int> chosen;
  if (linked) {
    for (int i = 0; i < count_; ++i) chosen.push_back(i);
  } else if (const int a = GetActiveTraceIndex(FALSE); IsSlot(a)) {
    chosen.push_back(a);
  }
  return chosen;
}

// Puts the threshold cursor of one slot at the given percentage and, if bounds is set, moves the
// range cursors to the dialog's active bounds. It does nothing without a document, graph or open
// dialog.
void CChroView::PlaceDetectCursors(int slot, double percent, bool bounds) {
  CKorvaneDoc* doc = Doc();
  NQPlotGraph* graph = Graph(slot);
  Detect* dlg = chroTools_.peakDetect.get();
  if (!doc || !graph || !dlg) return;
  PlaceThreshold(*graph, doc->IsChroBaselineToZero(slot) != FALSE, percent);
  if (!bounds) return;
  // Cursor 1 is the left bound and cursor 2 the right; the threshold uses 4. OnDataCursorMoved
  // tests the same numbers as bits.
  graph->SetDataCursorLocation(1, dlg->GetActiveLBound());
  graph->SetDataCursorLocation(2, dlg->GetActiveRBound());
}

void CChroView::RegisterPeakDetection() {
  ChroViewTools& t = chroTools_;

  onCommand(kPeakDetection, [this, &t] {
    CKorvaneDoc* doc = Doc();
    if (!doc || t.peakDetect) return;
    const int a = GetActiveTraceIndex(FALSE);
    if (!IsSlot(a)) {
      korvane::ui::ask(korvane::views::kNoActiveChroTrace);
      return;
    }
    const ChroViewSettings& s = doc->m_ChroSettings;
    // Both lambdas capture locals by reference, so OpenIfEmpty has to finish with them before it
    // returns.
    t.peakDetect.OpenIfEmpty(
        [&] {
          auto d = std::make_unique<Detect>(handle());
          d->SetPrecision(s.PeakDecimalPrec);
          d->SetActiveTrace(a);
          d->SetLinkingAllTrace(s.LinkPeakSettings);
          std::unique_ptr<QWidget> window;
          // The window refers to the dialog object itself. Moving the unique_ptr afterwards is
          // fine, since the dialog stays at the same address. Without tool windows a null window
          // is returned.
          if (korvane::views::Environment().toolWindows) window = std::make_unique<CChroPkDetectSetupWnd>(*d, this);
          return std::pair{std::move(d), std::move(window)};
        },
        [&](Detect& d) {
          // Every slot is prepared, not only the active one, because linking can be switched on
          // while the dialog is open.
          for (int i = 0; i < count_; ++i) {
            VXPeakTableList list;
            doc->GetChroPeakTableList(i, list);
            const int points = doc->GetChroTraceSize(i);
            // An empty trace has no first or last point to read, so its default range becomes 0 to
            // 0.
            const double first = points > 0 ? doc->GetChroXVal(i, 0) : 0.0;
            const double last = points > 0 ? doc->GetChroXVal(i, points - 1) : 0.0;
            d.SetDefaults(i, list, first, last);
            NQPlotGraph* graph = Graph(i);
            // The slot's defaults are already set by now; a missing graph skips just the cursor
            // setup.
            if (!graph) continue;
            // Saved before the changes below so that WM_CLOSE_ME can restore the graph's own
            // cursor mode.
            graph->SaveDataCursorMode();
            // Mode 1 on cursor 4 is also what OnDataCursorMoved requires before it passes a
            // dragged threshold to the dialog.
            graph->SetDataCursorDisplayMode(4, 1);
            graph->SetDataCursorDisplayMode(2, 0);
            graph->SetDataCursorSingleClickMove(FALSE);
            // The range and threshold cursors on the graphs the dialog's settings reach.
            if (m_bInitialised) graph->ShowDataCursor(d.GetLinkingAllTrace() || i == a ? 1 : 0, 4);
          }
          // The position comes from the last close, where WM_CLOSE_ME stores it in the document's
          // settings.
          const VXPeakDetectDlgSetup::Point at = s.PeakDlgState.GetWndPos();
          return d.Create(at.x, at.y) != FALSE;
        });
  });
  onUpdate(kPeakDetection, [this, &t](korvane::ui::CmdUI& ui) {
    const bool tested = Doc() && IsSlot(GetActiveTraceIndex(FALSE));
    // Disabled only while the dialog is open over a valid active slot. With no active slot the
    // command stays enabled and answers with a prompt.
    ui.Enable(!(tested && t.peakDetect));
  });

  on(Detect::WM_SHOW_BPI, [this, &t](const Message& m) -> LRESULT {
    const double* percent = m.ref.get<double>();
    if (!t.peakDetect || !percent) return 0;
    // Passing false leaves the range cursors where they are, since only the threshold changed.
    for (int i : PeakDetectSlots(t.peakDetect->GetLinkingAllTrace() != FALSE)) PlaceDetectCursors(i, *percent, false);
    return 0;
  });
  on(Detect::WM_SHOW_RANGE, [this, &t](const Message& m) -> LRESULT {
    const Detect::RangeRef* range = m.ref.get<Detect::RangeRef>();
    if (!t.peakDetect || !range) return 0;
    for (int i : PeakDetectSlots(t.peakDetect->GetLinkingAllTrace() != FALSE)) {
      // The bounds come from the message rather than from the dialog's active bounds that
      // PlaceDetectCursors would use.
      if (NQPlotGraph* graph = Graph(i)) {
        graph->SetDataCursorLocation(1, range->start);
        graph->SetDataCursorLocation(2, range->end);
      }
    }
    return 0;
  });
  on(Detect::WM_LINK_TOGGLED, [this, &t](const Message& m) -> LRESULT {
    const Detect::LinkRef* link = m.ref.get<Detect::LinkRef>();
    if (!t.peakDetect || !link) return 0;
    // The link state is taken from the message, not from GetLinkingAllTrace(). The bounds move
    // too, because newly linked graphs may still show different ones.
    for (int i : PeakDetectSlots(link->linkAllTraces != FALSE)) PlaceDetectCursors(i, link->pctBPI, true);
    return 0;
  });
  on(Detect::WM_APPLIED, [this, &t](const Message&) -> LRESULT {
    Detect* d = t.peakDetect.get();
    CKorvaneDoc* doc = Doc();
    if (!d || !doc) return 0;
    // Stored so that the next opening starts with the same link choice.
    doc->m_ChroSettings.LinkPeakSettings = d->GetLinkingAllTrace();
    for (int i = 0; i < count_; ++i) {
      // The document's list keeps its tables; only the detection ranges come from the dialog.
      VXPeakTableList list;
      doc->GetChroPeakTableList(i, list);
      // A slot the dialog reports nothing for keeps its list and is neither detected again nor
      // redrawn.
      if (!d->GetDetectSettngsPkTableList(i, list)) continue;
      // The order matters: the new ranges go into the document, detection runs on them, and the
      // slot's views are updated last so they can draw the new peaks.
      doc->SetChroPeakTableList(i, list);
      doc->DetectChroPeaks(i);
      doc->UpdateAllViews(nullptr, static_cast<LPARAM>(HINT_CHROMATOGRAM | static_cast<uint32_t>(i)));
    }
    return 0;
  });
  on(Detect::WM_CLOSE_ME, [this, &t](const Message&) -> LRESULT {
    Detect* d = t.peakDetect.get();
    if (!d) return 0;
    // The position must be read before Close, and only a dialog with a window has one to store.
    if (CKorvaneDoc* doc = Doc(); doc && d->hasWindow()) {
      const korvane::ui::ScreenPoint at = d->position();
      doc->m_ChroSettings.PeakDlgState.SetWndPos(at.x, at.y);
    }
    t.peakDetect.Close();
    // Brings back the peak-label dialog if it was hidden when it opened this one.
    if (CChroPeakLabelDlg* label = t.peakLabel.get()) label->ShowWindow(true);
    // Counterpart of the SaveDataCursorMode calls made at opening.
    for (int i = 0; i < count_; ++i)
      if (NQPlotGraph* graph = Graph(i)) graph->RestoreDataCursorMode();
    return 0;
  });
}

// Makes the open dialog follow the view's active slot, then redraws the cursors for that slot or,
// when linked, for all. It returns early if the dialog is already on the active slot, so repeated
// updates cost little and do not disturb edits.
void CChroView::RetargetPeakDetect() {
  Detect* dlg = chroTools_.peakDetect.get();
  if (!dlg || !Doc()) return;
  const int active = GetActiveTraceIndex(FALSE);
  if (!IsSlot(active) || dlg->GetActiveTrace() == active) return;
  dlg->ForceActiveTraceChange(active);
  // The dialog may have been closed while it changed traces.
  if (chroTools_.peakDetect.get() != dlg) return;
  const double percent = dlg->GetPctPeakIntensity();
  for (int i : PeakDetectSlots(dlg->GetLinkingAllTrace() != FALSE)) PlaceDetectCursors(i, percent, true);
}

void CChroView::OnUpdate(korvane::ui::View* sender, LPARAM hint, void* object) {
  // The base class handles the update first, so the active slot read below reflects any change it
  // made.
  TracePlotView::OnUpdate(sender, hint, object);
  const std::vector<int> hinted = korvane::views::SlotsOfHint(static_cast<uint32_t>(hint), HINT_CHROMATOGRAM, count_);
  const int active = GetActiveTraceIndex(FALSE);
  for (int s : hinted)
    if (s == active) RetargetPeakDetect();
}
