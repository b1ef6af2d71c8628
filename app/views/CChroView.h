// The chromatogram view: one graph per chromatogram trace of the document, with retention time or spectrum
// number on the X axis.
#pragma once

#include "app/document/DocViews.h"
#include "app/views/ChroViewTools.h"
#include "app/views/TracePlotView.h"
#include "app/views/logic/PickRouting.h"

class CKorvaneDoc;
class CAddSubtractSpectraDlg;
class CBaselineOffsetDlg;
class CChroPkDetectSetupDlg;
class CUVTraceOffsetDlg;
class VXCentroidCalcDlg;
class VXSigToNoiseDlg;
class VXUserLabelListDlg;

class CChroView : public TracePlotView, public ChroViewPort {
 public:
  CChroView(ViewTraceSource& source, bool automatedProcessing, QWidget* parent = nullptr);

  void OnInitialUpdate() override;
  void LoadGraph(int n) override;

  // ChroViewPort
  int GetActiveTraceIndex(BOOL newTrace) override { return TracePlotView::GetActiveTraceIndex(newTrace); }
  int GetGraphCount() const override { return count_; }
  BOOL IsXAxisTime() const override { return m_nXAxisUnit == 0 ? TRUE : FALSE; }
  void GetActiveGraphSetup(NQPlotSetup& setup) const override { TracePlotView::GetActiveGraphSetup(setup); }
  void ApplyViewSetup() override { TracePlotView::ApplyViewSetup(); }
  // Rebuilds the peak labels of graph n from its trace's peaks and the document's label settings.
  void UpdatePeakLabels(int n) override;
  void CenterActiveTraceAt(double x) override { TracePlotView::CenterActiveTraceAt(x); }
  BOOL IsGraphVisible(int i) const override { return IsTraceVisible(i); }
  void ShowGraphXAxis(int i, BOOL show, BOOL labels, const std::string& title) override;
  // A settings restore: retention time (TRUE) or spectrum numbers; applied at once once the view is initialised.
  void SetXAxisUnits(BOOL time) override;
  void Activate() override { ActivateView(); }

  // 0 retention time, 1 spectrum number.
  int XAxisUnit() const { return m_nXAxisUnit; }
  // Takes the unit, converts every trace to it and reloads the visible graphs; only the last visible graph shows
  // the unit's title.
  void SetXAxisUnit(int unit);
  void SwitchXAxisUnits() { SetXAxisUnit(m_nXAxisUnit == 0 ? 1 : 0); }
  // Only graph `last` shows the X-axis title.
  void SetXAxisTitles(int last);
  std::string XAxisTitle() const { return m_nXAxisUnit == 0 ? "Retention Time (Min)" : "Spectrum Number"; }
  bool initialised() const { return m_bInitialised; }

  void NewSlotOpened(int slot, int lastVisible) override;

  // ---- Graph picks (ChroViewPicks.cpp)
  // The open tools a right box may reach (null when closed).
  struct PickTargets {
    VXSigToNoiseDlg* sigToNoise = nullptr;
    CBaselineOffsetDlg* baselineOffset = nullptr;
    CAddSubtractSpectraDlg* addSubtract = nullptr;
    VXUserLabelListDlg* userLabels = nullptr;
    CChroPkDetectSetupDlg* peakDetect = nullptr;
    CUVTraceOffsetDlg* uvOffset = nullptr;
    VXCentroidCalcDlg* centroid = nullptr;
  };
  virtual PickTargets OpenPickTargets() const;
  CKorvaneDoc* Document() const;
  // A graph's right box (data units): the spectra and the peak under it, then the tools in their order.
  void OnGraphPick(NQPlotGraph& graph, double x1, double y1, double x2, double y2);
  // A left double click at x: the spectrum at that time or spectrum number.
  void OnGraphDoubleClick(double x);
  // The open peak-detection dialog follows the active trace, its cursors with it.
  void RetargetPeakDetect();
  void OnDataCursorMoved(NQPlotGraph& graph, uint16_t cursors, double value);
  // ---- processing commands and their tools (ChroViewProcessing.cpp) ----
  static constexpr UINT kSmoothing = 5101, kBaselineOffset = 5102, kBaselineCorrection = 5154, kNoiseReduction = 5153,
                        kNoiseFilterSmooth = 5176, kNotchFilter = 5214, kAdvancedBaseline = 5231, kPeakDetection = 5126,
                        kSignalToNoise = 5061, kInsertPeak = 5265, kEventFilter = 5119, kUVOffset = 5127,
                        kAddSubtractSpectra = 5013, kFirstHistoryItem = 5162, kRemoveHistory = 5159;
  ChroViewTools& chroTools() { return chroTools_; }

 protected:
  NQPlotGraph* MakeGraph(uint16_t traces, const NQPlotSetup* setup) override;
  void RefreshSlot(int n) override {
    LoadGraph(n);
    UpdatePeakLabels(n);
  }

 private:
  int m_nXAxisUnit = 1;
  bool m_bInitialised = false;

  void RegisterProcessingCommands();
  // 0 absorbance spectra when the active chromatogram is an absorbance trace, else 1 mass spectra.
  int ActiveSpectrumKind();
  void CombineSpectra(const CAddSubtractSpectraDlg& dialog);
  ChroViewTools chroTools_{tools_};
};
