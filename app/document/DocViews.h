// What the document asks of its spectrum and chromatogram views. A view derives from korvane::ui::View and from one
// of these; the document finds it with findView<SpecViewPort>() or findView<ChroViewPort>().
#pragma once

#include "platform/core/WinTypes.h"

#include <string>

class CPSDCalMgr;
struct NQPlotSetupFields;

class SpecViewPort {
 public:
  virtual ~SpecViewPort() = default;
  // The trace index of the active graph (the last active one when none is); with newTrace and the spectrum
  // TraceReplaceMode on, a new graph is opened after the active one first. -1 when there is none.
  virtual int GetActiveTraceIndex(BOOL newTrace) = 0;
  virtual int GetGraphCount() const = 0;
  // Gives graph `to` the displayed x range of graph `from`.
  virtual void CopyXRange(int from, int to) = 0;
  virtual void GetActiveGraphSetup(NQPlotSetupFields& setup) const = 0;
  // Hands the document's plot setup to every graph (nothing in quiet mode).
  virtual void ApplyViewSetup() = 0;
  virtual void UpdatePeakLabels(int trace) = 0;
  // The Manual Mass Calibration dialog or the PSD calibration sheet is open.
  virtual BOOL IsCalibrationOpen() const { return FALSE; }
  // Hands the PSD sheet the segments of a freshly built manager.
  virtual void UpdatePSDSegData(const CPSDCalMgr& manager) {}
  // The Elemental Composition calculator is open (it waits for the search's end).
  virtual BOOL IsElemCompCalculatorOpen() const { return FALSE; }
  // Shows or hides the graph of trace i; FALSE when there is none.
  virtual BOOL ShowTrace(int i, BOOL show) { return FALSE; }
  // The x range graph `trace` displays (NQPlotGraph::GetCurXRange); false when the view shows no such graph.
  virtual bool GetCurXRange(int trace, double& low, double& high) const { return false; }
  // Makes the view the active one of its frame, as a click would.
  virtual void Activate() {}
  // Zooms the graph of spectrum trace `trace` to [low, high] on the x axis.
  virtual void ZoomTraceX(int trace, double low, double high) {}
  // Centres the active graph on x, keeping its displayed width.
  virtual void CenterActiveTraceAt(double x) {}
  // Makes graph i the active one; FALSE (nothing changes) for a slot at or beyond the graph count.
  virtual BOOL SetActiveTrace(int i) { return FALSE; }

  // What the automation object asks of the view beyond the document's needs, as the chromatogram view's port
  // has them; the defaults act as a view that does nothing.
  virtual bool AddTrace() { return false; }
  virtual bool SplitTrace(int segments) { return false; }
  virtual void LinkTraces(BOOL link) {}
  virtual bool IsGraphLinked(int trace) const { return false; }
  virtual void ZoomGraphAll(int trace, double low, double high) {}
  virtual bool AreTracesOverlaid() const { return false; }
  virtual void OverlayTraces(BOOL on) {}
  virtual bool IsActiveTraceExpanded() const { return false; }
  virtual void ExpandActiveTrace(BOOL on) {}
  virtual void DisplayAllX() {}
  virtual bool HasFrame() const { return false; }
  virtual bool IsFrameMaximized() const { return false; }
  virtual void MaximizeFrame(bool maximize) {}
  virtual bool SendCommand(UINT id, WORD notifyCode) { return false; }
  virtual void CopyData() {}
  virtual void PasteData() {}
  // Multiply-charged deconvolution of spectrum trace `source` into `destination` with the view's failure message
  // and macro lines; the document's result.
  virtual BOOL MultiChargeDeconv(int source, int destination, float inLow, float inHigh, float outLow, float outHigh,
                                 float outStep, float adduct) {
    return FALSE;
  }
};

class ChroViewPort {
 public:
  virtual ~ChroViewPort() = default;
  virtual int GetActiveTraceIndex(BOOL newTrace) = 0;
  virtual int GetGraphCount() const = 0;
  // TRUE when the x axis shows retention time, FALSE for spectrum numbers.
  virtual BOOL IsXAxisTime() const = 0;
  virtual void GetActiveGraphSetup(NQPlotSetupFields& setup) const = 0;
  virtual void ApplyViewSetup() = 0;
  virtual void UpdatePeakLabels(int trace) = 0;
  // Graph i (0..7) is shown.
  virtual BOOL IsGraphVisible(int i) const { return FALSE; }
  // Graph i's x axis: shown or not, with or without labels, under the given title.
  virtual void ShowGraphXAxis(int i, BOOL show, BOOL labels, const std::string& title) {}
  // Shows retention time (TRUE) or spectrum numbers on the x axes.
  virtual void SetXAxisUnits(BOOL time) {}
  virtual bool GetCurXRange(int trace, double& low, double& high) const { return false; }
  virtual void Activate() {}
  virtual void CenterActiveTraceAt(double x) {}

  // What the automation object asks of the view beyond the document's needs; the defaults act as a view that
  // does nothing.
  virtual BOOL SetActiveTrace(int i) { return FALSE; }
  virtual BOOL ShowTrace(int i, BOOL show) { return FALSE; }
  // Opens a new graph after the active one; false when none opened.
  virtual bool AddTrace() { return false; }
  // Splits the active trace into `segments` graphs; false when the view did not act.
  virtual bool SplitTrace(int segments) { return false; }
  // Link mode on every graph, with the command's macro lines.
  virtual void LinkTraces(BOOL link) {}
  virtual bool IsGraphLinked(int trace) const { return false; }
  // Zooms graph `trace` to [low, high]; the visible graphs linked to it follow.
  virtual void ZoomGraphAll(int trace, double low, double high) {}
  virtual bool AreTracesOverlaid() const { return false; }
  virtual void OverlayTraces(BOOL on) {}
  // One graph fills the page.
  virtual bool IsActiveTraceExpanded() const { return false; }
  virtual void ExpandActiveTrace(BOOL on) {}
  // The active graph shows its full x range.
  virtual void DisplayAllX() {}
  // The view's child frame: false without one.
  virtual bool HasFrame() const { return false; }
  virtual bool IsFrameMaximized() const { return false; }
  virtual void MaximizeFrame(bool maximize) {}
  // Runs command `id` as a WM_COMMAND with `notifyCode` in the high word would; false when nobody took it.
  virtual bool SendCommand(UINT id, WORD notifyCode) { return false; }
  // The active trace's displayed points to the clipboard as trace text, and the clipboard's trace text back.
  virtual void CopyData() {}
  virtual void PasteData() {}
};
