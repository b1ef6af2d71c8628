/*
 * Tracks which slot of a plot view is active and shifts traces along to make room for a new one,
 * acting only through the graph and trace interfaces and the reload callback. AddTrace reads the
 * active slot, moves the later traces up, fills the gap through OpenNewTrace and makes it active.
 * The remembered slot backs up the graphs' own answer when no graph is active.
 */
#include "app/views/logic/TraceSlots.h"

#include <cmath>

namespace korvane::views {

int SlotCount(bool chromatogram, bool automatedProcessing) {
  if (!automatedProcessing) return 8;
  return chromatogram ? 4 : 2;
}

double RoundUpAxisEnd(double x) {
  // Apart from values closer to zero than the smallest normal float, negative ends return here, so
  // the rounding below works on zero and positive ends.
  if (x <= -1.1754943508222875e-38 || x >= 3.4028234663852886e38) return x;
  if (x >= 10.0) return std::ceil(x);
  // Adding a tenth before truncating moves the end up: 2.34 becomes 24.4, then 24, then 2.4, and 0
  // becomes 0.1.
  return std::trunc((x + 0.1) * 10.0) * 0.1;
}

std::vector<int> SlotsOfHint(uint32_t hint, uint32_t viewBit, int count) {
  std::vector<int> out;
  if (!(hint & viewBit)) return out;
  const int n = static_cast<int>(hint & 0xFFu);
  if (n > count) return out;
  if (n == count) {
    for (int s = 0; s < count; ++s) out.push_back(s);
  } else {
    out.push_back(n);
  }
  return out;
}

TraceSlots::TraceSlots(bool spectrum, int count, bool automatedProcessing, SlotGraphs& graphs, SlotTraces& traces,
                       void (*reload)(void*, int), void* reloadContext)
    : spectrum_(spectrum),
      count_(count),
      automated_(automatedProcessing),
      graphs_(graphs),
      traces_(traces),
      reload_(reload),
      reloadContext_(reloadContext) {}

int TraceSlots::GetActiveTraceIndex(BOOL newTrace) {
  // AddTrace calls back with FALSE, so this cannot recurse. If no slot opens, the slot already
  // active is returned.
  if (newTrace && traces_.ReplaceMode() != 0) AddTrace();
  const int slot = graphs_.ActiveGraphSlot();
  if (slot >= 0 && slot < count_) active_ = slot;
  return active_;
}

BOOL TraceSlots::SetActiveTrace(int n) {
  if (n < 0 || n >= count_) return FALSE;
  active_ = n;
  if (!automated_ && graphs_.IsVisible(n)) graphs_.ActivateGraph(n);
  return TRUE;
}

bool TraceSlots::AddTrace() {
  auto leaveOverlay = [this] {
    if (graphs_.AreGraphsOverlaid()) graphs_.UndoOverlay();
    if (graphs_.InBlowUpMode()) graphs_.EndBlowUp();
  };
  if (spectrum_) leaveOverlay();
  const int a = GetActiveTraceIndex(FALSE);
  const bool linked = a >= 0 && a < count_ && graphs_.IsLinked(a);
  if (!spectrum_) leaveOverlay();
  const int last = graphs_.LastVisibleGraph();
  // Slot last + 1 must exist and the active slot must be one of the view's: in every mode.
  if (a < 0 || a >= count_ || last >= count_ - 1) return false;
  graphs_.SetVisible(last + 1, true, false);
  // Runs from the top down so that each trace is copied before its slot is overwritten. With
  // active slot 1 and last visible slot 3, 3 goes to 4, then 2 to 3, leaving slot 2 for the new
  // trace.
  for (int s = last; s >= a + 1; --s) MoveTrace(s, s + 1, s);
  OpenNewTrace(a + 1, a, linked);
  SetActiveTrace(a + 1);
  graphs_.NewSlotOpened(a + 1, last + 1);
  graphs_.UpdatePage();
  return true;
}

void TraceSlots::MoveTrace(int from, int to, int setupFrom) {
  traces_.CopyTrace(from, to);
  if (traces_.PointCount(to) == 0) graphs_.SetVisible(to, true, true);
  graphs_.CopySetup(setupFrom, to);
  reload_(reloadContext_, to);
  graphs_.CopyZoomLevels(to, from);
}

void TraceSlots::OpenNewTrace(int n, int setupFrom, bool copyZoom) {
  if (n >= 0 && n < 8) traces_.EmptyTrace(n);
  graphs_.SetVisible(n, true, true);
  reload_(reloadContext_, n);
  graphs_.CopySetup(setupFrom, n);
  if (copyZoom) graphs_.CopyZoomLevels(n, setupFrom);
}

void TraceSlots::ClearTrace(int n) {
  if (n >= 0 && n < 8) traces_.EmptyTrace(n);
  graphs_.SetVisible(n, false, false);
}

int PlotTypeMemory::TypeFor(int slot, bool centroid, int current) {
  if (slot < 0 || slot >= static_cast<int>(remembered_.size())) return current;
  int& before = remembered_[static_cast<size_t>(slot)];
  if (centroid) {
    // Repeated calls with sticks must not overwrite the remembered type. A slot drawn with 2
    // stores 2 and gets 6; profile data later gets 2 back once.
    if (current != kSticks) before = current;
    return kSticks;
  }
  if (current == kSticks && before >= 0) {
    const int restored = before;
    before = -1;
    return restored;
  }
  return current;
}

}  // namespace korvane::views
