// The spectrum view: one graph per spectrum trace of the document; centroid data drawn as sticks.
#pragma once

#include "app/document/DocViews.h"
#include "app/views/TracePlotView.h"
#include "app/views/logic/PickRouting.h"

class CKorvaneDoc;
class CIntMassCalibDlg;
class CPSDPropSheet;
class PeakDetectSheet;
class VXCentroidCalcDlg;
class VXResCalcDlg;
class VXSigToNoiseDlg;
class VXUserLabelListDlg;

class CSpecView : public TracePlotView, public SpecViewPort {
 public:
  CSpecView(ViewTraceSource& source, bool automatedProcessing, QWidget* parent = nullptr);

  void OnInitialUpdate() override;
  void LoadGraph(int n) override;

  // SpecViewPort
  int GetActiveTraceIndex(BOOL newTrace) override { return TracePlotView::GetActiveTraceIndex(newTrace); }
  int GetGraphCount() const override { return count_; }
  void CopyXRange(int from, int to) override { TracePlotView::CopyXRange(from, to); }
  void GetActiveGraphSetup(NQPlotSetup& setup) const override { TracePlotView::GetActiveGraphSetup(setup); }
  void ApplyViewSetup() override { TracePlotView::ApplyViewSetup(); }
  void UpdatePeakLabels(int trace) override { (void)trace; }

  void NewSlotOpened(int slot, int lastVisible) override;

  // ---- Graph picks (SpecViewPicks.cpp)
  // The open tools a right box may reach (null when closed).
  struct PickTargets {
    CPSDPropSheet* psdSheet = nullptr;
    CIntMassCalibDlg* manualCalibration = nullptr;
    VXResCalcDlg* resolution = nullptr;
    VXSigToNoiseDlg* sigToNoise = nullptr;
    VXUserLabelListDlg* userLabels = nullptr;
    PeakDetectSheet* peakDetect = nullptr;
    VXCentroidCalcDlg* centroid = nullptr;
  };
  virtual PickTargets OpenPickTargets() const;
  CKorvaneDoc* Document() const;
  // A graph's right box (data units of the graph): the peak in it, then the tools in their order.
  void OnGraphPick(NQPlotGraph& graph, double x1, double y1, double x2, double y2);
  // The open peak-detection sheet follows the active trace.
  void RetargetPeakDetect();
  // A data cursor of a graph came to rest: the open sheet takes the threshold or a bound.
  void OnDataCursorMoved(NQPlotGraph& graph, uint16_t cursors, double value);

 protected:
  NQPlotGraph* MakeGraph(uint16_t traces, const NQPlotSetup* setup) override;

 private:
  korvane::views::PlotTypeMemory plotTypes_;
};
