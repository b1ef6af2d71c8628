// What the document asks of its spectrum and chromatogram views. A view derives from korvane::ui::View and from one
// of these; the document finds it with findView<SpecViewPort>() or findView<ChroViewPort>().
#pragma once

#include "platform/core/WinTypes.h"

#include <string>

class CPSDCalMgr;
class NQPlotSetup;

class SpecViewPort {
 public:
  virtual ~SpecViewPort() = default;
  // The trace index of the active graph (the last active one when none is); with newTrace and the spectrum
  // TraceReplaceMode on, a new graph is opened after the active one first. -1 when there is none.
  virtual int GetActiveTraceIndex(BOOL newTrace) = 0;
  virtual int GetGraphCount() const = 0;
  // Gives graph `to` the displayed x range of graph `from`.
  virtual void CopyXRange(int from, int to) = 0;
  virtual void GetActiveGraphSetup(NQPlotSetup& setup) const = 0;
  // Hands the document's plot setup to every graph (nothing in quiet mode).
  virtual void ApplyViewSetup() = 0;
  virtual void UpdatePeakLabels(int trace) = 0;
  // The Manual Mass Calibration dialog or the PSD calibration sheet is open.
  virtual BOOL IsCalibrationOpen() const { return FALSE; }
  // Hands the PSD sheet the segments of a freshly built manager.
  virtual void UpdatePSDSegData(const CPSDCalMgr& manager) {}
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
};

class ChroViewPort {
 public:
  virtual ~ChroViewPort() = default;
  virtual int GetActiveTraceIndex(BOOL newTrace) = 0;
  virtual int GetGraphCount() const = 0;
  // TRUE when the x axis shows retention time, FALSE for spectrum numbers.
  virtual BOOL IsXAxisTime() const = 0;
  virtual void GetActiveGraphSetup(NQPlotSetup& setup) const = 0;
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
};
