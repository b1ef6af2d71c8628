// What the chromatogram and spectrum views share: a plot view of one graph per trace slot over the document's
// traces of one kind, the slot rules, loading a graph from its trace, update hints and the linked zoom across files.
#pragma once

#include "app/views/ViewTraceSource.h"
#include "app/views/ViewTools.h"
#include "app/views/logic/TraceSlots.h"
#include "graph/NQPlotView.h"
#include "platform/ui/core/Document.h"

#include <array>

class QPainter;
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct NQPlotSetupFields;
class CKorvaneDoc;
class CAdvBaselineDlg;
class CBaselineOffsetDlg;
class CSmoothingDlg;
class VXSigToNoiseDlg;

class TracePlotView : public NQPlotView,
                      public korvane::ui::View,
                      public korvane::views::SlotGraphs,
                      public korvane::views::SlotTraces {
 public:
  // The main frame's linked zoom: every other file's view of the same kind follows.
  static void SetLinkedZoomHandlers(std::function<void(korvane::ui::View*, double, double)> zoomed,
                                    std::function<void(korvane::ui::View*, int)> unzoomed);

  TracePlotView(bool spectrum, ViewTraceSource& source, bool automatedProcessing, QWidget* parent = nullptr);
  ~TracePlotView() override;

  // The view keeps the source it reads (made for it) for its lifetime.
  void OwnSource(std::unique_ptr<ViewTraceSource> source) { ownedSource_ = std::move(source); }

  int GetGraphCount() const { return count_; }
  NQPlotGraph* Graph(int slot) const;
  korvane::views::TraceSlots& traceSlots() { return *slots_; }
  // The view's modeless tools.
  korvane::views::ToolHost& tools() { return tools_; }
  LRESULT handleMessage(const korvane::ui::Message& message) override;

  // ---- what the commands share (ViewSteps.cpp) ----
  // The analysis document behind the view, or null.
  CKorvaneDoc* Doc() const;
  bool IsSlot(int i) const { return i >= 0 && i < count_; }
  // The failure convention of a producing step: a destination other than the source is hidden and the source made
  // active again; then the message with the exclamation icon.
  void StepFailed(int src, int dst, std::string_view message);
  enum class StepOutcome { invalidTrace, failed, done };
  // One producing step from `src`: the destination (a new slot in add mode), both checked against the slots, the
  // operation, and on failure the convention above with `failure`. `dst` receives the destination when given.
  StepOutcome RunStep(int src, const std::function<BOOL(int dst)>& operation, std::string_view failure,
                      int* dst = nullptr);
  void RecordMacroLines(const std::vector<std::string>& lines);
  // The Signal to Noise Calculator's OK on `trace`: in Manual mode a typed Baseline or RMS Noise is used as typed, an
  // untouched one is measured over the dragged baseline range, or estimated for the peak without a range. Records
  // the calculator's lines.
  void RunSignalToNoise(int trace, const VXSigToNoiseDlg& dialog);
  // The view's update for one slot (the whole view when `slot` is the slot count).
  void UpdateSlot(int slot);
  // The processing-history entries from `firstItem` (six), Remove History and History Options (5210) of this
  // view's kind.
  void RegisterHistoryCommands(UINT firstItem, UINT removeHistory);
  static constexpr UINT kHistoryOptionsCommand = 5210;
  // Removes the active slot: later slots move up, the one before becomes active (slot 0 stays); "Can not remove the
  // trace" without an active slot. Records its lines. False when nothing was removed.
  bool RemoveActiveTrace();
  // Copies the active slot into a new slot after it; false with its message when there is nothing to copy or no
  // free slot.
  bool DuplicateActiveTrace();
  // Every graph's link mode; newly linked visible graphs re-apply their zoom. Records its lines.
  void LinkTraces(bool link);
  // Divides the active trace's x range into n (2..slot count) graphs, unlinked; records its lines. False when the
  // view did not act.
  bool SplitTrace(int n);
  // Zooms graph `slot` to [low, high]; the visible graphs linked to it follow.
  void ZoomSlotAll(int slot, double low, double high);
  // The active graph shows its full x range.
  void DisplayActiveAll();
  // The MDI child frame holding the view: whether there is one, whether it is maximised, maximise or restore it.
  bool HasChildFrame() const;
  bool IsChildFrameMaximized() const;
  void MaximizeChildFrame(bool maximize);
  // Runs command `id` through the view's and then its document's handlers, as the menu does; false when nobody
  // took it.
  bool RunCommand(UINT id);
  // The view's peak-detection tool is open (its Graphic Options wait).
  virtual bool IsPeakDetectionOpen() const { return false; }
  static constexpr UINT kGraphOptions = 5023, kXRange = 5027, kYRange = 5028;
  // The Display Trace dialog's selection: leading checked slots stay (opened when beyond the page), later checked
  // ones move up behind the first unchecked one, the rest are emptied; the last visible graph becomes active.
  void ShowSelectedTraces(const std::vector<bool>& shown);
  static constexpr UINT kSelectChroTraces = 5018, kSelectSpecTraces = 5057, kHelpCommand = 57670;
  // The graph side of the peak-label tools: whether a graph's label mode, bounds flag or style differ from these,
  // and every graph taking them with the data-cursor precision (a style other than 1 or 2 is horizontal).
  static bool LabelDisplayDiffers(const NQPlotGraph& graph, int mode, int bounds, int style);
  void SetLabelDisplay(int decimals, int mode, int bounds, int style);
  // The program's help at a context id; false when no help is at hand.
  bool ShowHelp(UINT context);
  // Advanced Baseline Correction: its tool with the view kind's three fit parameters; a failed correction puts
  // them back.
  void RegisterAdvancedBaseline(UINT command, korvane::views::Tool<CAdvBaselineDlg>& tool);
  // Noise Reduction and Notch Filter: a modal dialog, then the document's filter of this view's kind.
  void RegisterModalFilters(UINT noiseReduction, UINT notchFilter);
  // A command that asks the Notch Filter dialog's two values for the active trace, then runs `step` into the
  // destination.
  void RegisterTwoValueStep(UINT command, std::function<BOOL(CKorvaneDoc& doc, int src, int dst, long, long)> step);
  // Smoothing: its tool with the active trace and the view kind's filter type and width; a trace no longer than the
  // width is refused with the tool open. The chromatogram view keeps the tool's values before it checks, the
  // spectrum view once the operation ran.
  void RegisterSmoothing(UINT command, korvane::views::Tool<CSmoothingDlg>& tool);
  // Baseline Offset: its tool with the active trace and a copy of the view kind's baseline-offset block; the tool's
  // block is tried with `offset` and put back when that fails.
  void RegisterBaselineOffset(UINT command, korvane::views::Tool<CBaselineOffsetDlg>& tool,
                              std::function<BOOL(CKorvaneDoc& doc, int src, int dst)> offset);

  int GetActiveTraceIndex(BOOL newTrace) { return slots_->GetActiveTraceIndex(newTrace); }
  BOOL SetActiveTrace(int n) { return slots_->SetActiveTrace(n); }
  bool AddTrace() { return slots_->AddTrace(); }
  void MoveTrace(int from, int to, int setupFrom) { slots_->MoveTrace(from, to, setupFrom); }
  void OpenNewTrace(int n, int setupFrom, bool copyZoom) { slots_->OpenNewTrace(n, setupFrom, copyZoom); }
  void ClearTrace(int n) { slots_->ClearTrace(n); }
  // Shows or hides graph n and re-lays the page; TRUE at once in automated processing, FALSE for a bad n.
  BOOL ShowTrace(int n, BOOL show);
  BOOL IsTraceVisible(int n) const;
  // Gives graph `to` the displayed x range of graph `from`.
  void CopyXRange(int from, int to);
  // The x range graph `slot` displays; false when no such graph is shown or the view runs without its page
  // (automated processing), so a caller then takes the whole trace.
  bool CurXRange(int slot, double& low, double& high) const;
  // Makes this view's frame the active one, as a click on it would.
  void ActivateView();
  void ApplyViewSetup();
  void GetActiveGraphSetup(NQPlotSetupFields& setup) const;
  virtual void LoadGraph(int n) = 0;
  // Graph n again from the document, with its peak labels.
  void ReloadSlot(int n) { RefreshSlot(n); }

  // Prints the page into `rect` of a painter the main frame prepared; with `footer` the file's acquisition time,
  // shortened path and comments go at the bottom first.
  void PrintOnDC(QPainter& painter, const QRect& rect, bool footer);
  // Graph titles in the focused colour for paper (true), or the unselected ones back to their own (false).
  void SetTitlesForPrint(bool printing);
  // The main frame's printing of the active file under its page header (57607, 57608).
  static void SetPrintActiveViewHandler(std::function<void(bool direct)> handler);
  // Says that there is no default printer, also while a macro's call runs (a print it asks for would else end
  // unseen); a macro is told that it prints to the default printer.
  static void SayNoDefaultPrinter();

  // Trace data to and from the clipboard and ASCII files, the mass list (spectra) and the items offered only with
  // the new features (ViewDataCommands.cpp).
  void RegisterDataCommands();
  static constexpr UINT kCopyDataCommand = 5090, kPasteDataCommand = 5256, kImportASCIICommand = 5213,
                        kExportASCIIChromatogramCommand = 5243, kExportASCIISpectrumCommand = 5244,
                        kCopyMassListCommand = 5255, kExportJCAMPDXCommand = 5269;
  // The active trace's displayed points to the clipboard (also the graph menu's Copy Trace Data).
  void OnEditCopyData() override;
  // A trace from the clipboard into the destination trace (also the graph menu's Paste Trace Data).
  void OnEditPasteData() override;
  void ImportASCIITrace();
  void ExportASCIITrace();

  // ---- the output window (ViewPeakLabels.cpp) ----
  // Refills the output window's peak list of this view's kind from the active trace, while that tab shows.
  void UpdateOutputPeakList();
  // Keeps the active graph's displayed width and centres it (with its linked graphs) on x.
  void CenterActiveTraceAt(double x);

  // The view's update: nothing in automated processing or without this view's hint bit; the trace byte names a
  // slot, or all of them when it equals the slot count.
  void OnUpdate(korvane::ui::View* sender, LPARAM hint, void* object) override;
  void ViewZoomed(double xFrom, double xTo) override;
  void ViewUnzoomed(int full) override;

  // SlotGraphs
  int ActiveGraphSlot() const override;
  bool IsVisible(int slot) const override;
  void SetVisible(int slot, bool visible, bool reset) override;
  void ActivateGraph(int slot) override;
  bool IsLinked(int slot) const override;
  int LastVisibleGraph() const override { return GetLastVisibleGraph(); }
  bool AreGraphsOverlaid() const override { return NQPlotView::AreGraphsOverlaid() != 0; }
  void UndoOverlay() override { OverlayGraphs(0); }
  bool InBlowUpMode() const override { return NQPlotView::InBlowUpMode() != 0; }
  void EndBlowUp() override { BlowUpGraph(0); }
  void CopySetup(int from, int to) override;
  void CopyZoomLevels(int to, int from) override;
  void UpdatePage() override { NQPlotView::UpdatePage(); }
  // SlotTraces
  void CopyTrace(int from, int to) override { source_.CopyTrace(from, to); }
  int PointCount(int trace) const override { return source_.PointCount(trace); }
  void EmptyTrace(int trace) override { source_.EmptyTrace(trace); }
  int ReplaceMode() const override { return source_.ReplaceMode(); }

 protected:
  // Creates the graphs, one per slot.
  void BuildPage() override;
  virtual NQPlotGraph* MakeGraph(uint16_t traces, const NQPlotSetup* setup) = 0;
  // Reloads graph n from the document with its labels.
  virtual void RefreshSlot(int n);
  // Hands trace data to plot trace 0 of graph n.
  void SetData(NQPlotGraph& graph, const ViewTraceData& data);
  uint32_t viewBit() const;
  // The slot commands of both views (ViewSlotCommands.cpp).
  void RegisterSlotCommands();
  // After slots were removed or packed: the chromatogram view titles graph `lastVisible`'s X axis.
  virtual void SlotsRemoved(int lastVisible) { (void)lastVisible; }
  // Print, page-copy and peak-copy commands with their macro lines.
  void RegisterPrintCommands();
  // Prints the page under its footer on the printer the dialog chooses, or at once on the default one.
  void PrintView(bool direct = false);
  void CopyPeaks(bool all);
  void RecordLines(const char* comment, const char* statement);

  std::unique_ptr<ViewTraceSource> ownedSource_;
  bool spectrum_;
  ViewTraceSource& source_;
  bool automated_;
  int count_;
  std::array<NQPlotGraph*, 8> graphs_{};
  std::unique_ptr<korvane::views::TraceSlots> slots_;
  // Declared before the derived views' tool members, which it outlives.
  korvane::views::ToolHost tools_{*this};
};
