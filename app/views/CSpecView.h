// The spectrum view: one graph per spectrum trace of the document; centroid data drawn as sticks.
#pragma once

#include "app/document/DocViews.h"
#include "app/views/SpecViewTools.h"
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
  void GetActiveGraphSetup(NQPlotSetup& setup) const override { TracePlotView::GetActiveGraphSetup(setup); }
  void ApplyViewSetup() override { TracePlotView::ApplyViewSetup(); }
  void UpdatePeakLabels(int trace) override { (void)trace; }

  void NewSlotOpened(int slot, int lastVisible) override;

  // ---- processing commands and their tools (SpecViewProcessing.cpp) ----
  static constexpr UINT kSmoothing = 5101, kBaselineOffset = 5102, kBaselineCorrection = 5154, kCentroiding = 5084,
                        kNoiseFilterSmooth = 5176, kNoiseReduction = 5153, kResolutionSmooth = 5207,
                        kNotchFilter = 5214, kDerivative = 5227, kGaussFit = 5212, kReducePeaks = 5228,
                        kSignalToNoisePeaks = 5242, kTruncate = 5199, kSaturationOn = 5197, kSaturationOff = 5198,
                        kAddSubtractSpectra = 5013, kFirstHistoryItem = 5168, kRemoveHistory = 5161;
  SpecProcessingTools& specTools() { return specTools_; }
  // The profile-data rule: off while the active trace holds centroids or the peak-detection sheet is open.
  bool ProfileCommandEnabled();
  // The number of spectra of the active trace's kind (mass or absorbance), as the combining tool counts them.
  int SpectrumCount();

 protected:
  NQPlotGraph* MakeGraph(uint16_t traces, const NQPlotSetup* setup) override;

 private:
  korvane::views::PlotTypeMemory plotTypes_;

  void RegisterProcessingCommands();
  // Whether the spectrum peak-detection sheet is open (its tool is hosted with the peak tools).
  bool PeakDetectionSheetOpen() const { return false; }
  // Combines the tool's ranges into the destination; false when the document failed.
  bool CombineSpectra(const CAddSubtractSpectraDlg& dialog);
  SpecProcessingTools specTools_{tools_};
};
