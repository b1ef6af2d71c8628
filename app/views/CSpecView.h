// The spectrum view: one graph per spectrum trace of the document; centroid data drawn as sticks.
#pragma once

#include "app/document/DocViews.h"
#include "app/views/TracePlotView.h"

class CSpecView : public TracePlotView, public SpecViewPort {
 public:
  CSpecView(ViewTraceSource& source, bool automatedProcessing, QWidget* parent = nullptr);

  void OnInitialUpdate() override;
  void LoadGraph(int n) override;

  // SpecViewPort
  int GetActiveTraceIndex(BOOL newTrace) override { return TracePlotView::GetActiveTraceIndex(newTrace); }
  int GetGraphCount() const override { return count_; }
  void CopyXRange(int from, int to) override { TracePlotView::CopyXRange(from, to); }
  BOOL ShowTrace(int n, BOOL show) override { return TracePlotView::ShowTrace(n, show); }
  void GetActiveGraphSetup(NQPlotSetup& setup) const override { TracePlotView::GetActiveGraphSetup(setup); }
  void ApplyViewSetup() override { TracePlotView::ApplyViewSetup(); }
  void UpdatePeakLabels(int trace) override { (void)trace; }

  void NewSlotOpened(int slot, int lastVisible) override;

 protected:
  NQPlotGraph* MakeGraph(uint16_t traces, const NQPlotSetup* setup) override;

 private:
  korvane::views::PlotTypeMemory plotTypes_;
};
