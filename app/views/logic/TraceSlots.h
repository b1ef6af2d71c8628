// The trace slots both plot views share, without windows: slot i shows document trace i; the active and the
// destination trace; opening, moving, emptying and clearing slots; update hints; the axis-end rounding.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstdint>
#include <vector>

namespace korvane::views {

// 8 slots, or 4 (chromatogram) and 2 (spectrum) when the view is made during automated processing.
int SlotCount(bool chromatogram, bool automatedProcessing);

// The end of an axis: unchanged beyond the float range, ceil from 10 on, else up to the next tenth.
double RoundUpAxisEnd(double x);

// The slots an update hint refreshes: none without `viewBit`, all for trace byte == count, none above count.
std::vector<int> SlotsOfHint(uint32_t hint, uint32_t viewBit, int count);

// The graphs of a view as the slot rules use them.
class SlotGraphs {
 public:
  virtual ~SlotGraphs() = default;
  virtual int ActiveGraphSlot() const = 0;  // -1 when no graph of the view is active
  virtual bool IsVisible(int slot) const = 0;
  // Shows or hides a graph; `reset` also empties it ("Not Used", labels, data, range and zoom).
  virtual void SetVisible(int slot, bool visible, bool reset) = 0;
  virtual void ActivateGraph(int slot) = 0;
  virtual bool IsLinked(int slot) const = 0;
  virtual int LastVisibleGraph() const = 0;
  virtual bool AreGraphsOverlaid() const = 0;
  virtual void UndoOverlay() = 0;
  virtual bool InBlowUpMode() const = 0;
  virtual void EndBlowUp() = 0;
  virtual void CopySetup(int from, int to) = 0;
  virtual void CopyZoomLevels(int to, int from) = 0;
  // After a slot was opened and made active: the chromatogram's X-axis titles, the spectrum's "Mass (m/z)" title
  // and its open peak-detection sheet turned to the new slot.
  virtual void NewSlotOpened(int slot, int lastVisible) = 0;
  virtual void UpdatePage() = 0;
};

// The document's traces of the view's kind.
class SlotTraces {
 public:
  virtual ~SlotTraces() = default;
  virtual void CopyTrace(int from, int to) = 0;
  virtual int PointCount(int trace) const = 0;
  virtual void EmptyTrace(int trace) = 0;
  // The view's TraceReplaceMode: 0 replace, 1 add, other values stored as they are.
  virtual int ReplaceMode() const = 0;
};

class TraceSlots {
 public:
  // `reload` reloads one slot from the document (the view's own OnUpdate with the slot's hint).
  // The spectrum view leaves the overlay before it reads the active slot; the chromatogram view after.
  TraceSlots(bool spectrum, int count, bool automatedProcessing, SlotGraphs& graphs, SlotTraces& traces,
             void (*reload)(void*, int), void* reloadContext);

  int count() const { return count_; }
  int rememberedActive() const { return active_; }
  int GetActiveTraceIndex(BOOL newTrace);
  BOOL SetActiveTrace(int n);
  // Opens a slot after the active one. Nothing opens when the active slot is outside the slots or no slot is free,
  // in any mode. True when a slot was opened.
  bool AddTrace();
  void MoveTrace(int from, int to, int setupFrom);
  void OpenNewTrace(int n, int setupFrom, bool copyZoom);
  void ClearTrace(int n);

 private:
  bool spectrum_;
  int count_;
  bool automated_;
  SlotGraphs& graphs_;
  SlotTraces& traces_;
  void (*reload_)(void*, int);
  void* reloadContext_;
  int active_ = 0;
};

// The plot type a slot draws with: sticks (6) for centroid data, the type it had before when it holds profile
// data again.
class PlotTypeMemory {
 public:
  static constexpr int kSticks = 6;
  explicit PlotTypeMemory(int count) : remembered_(static_cast<size_t>(count), -1) {}
  // The type to use for slot `slot` now drawn with `current`.
  int TypeFor(int slot, bool centroid, int current);

 private:
  std::vector<int> remembered_;
};

}  // namespace korvane::views
