// The spectrum view: one graph per spectrum trace of the document; centroid data drawn as sticks.
#pragma once

#include "app/document/DocViews.h"
#include "app/processing/logic/PeakModelDlgs.h"
#include "app/views/SpecViewTools.h"
#include "app/views/TracePlotView.h"
#include "app/views/logic/PickRouting.h"
#include "data/calibration/ui/logic/CIntMassCalibDlg.h"
#include "data/calibration/ui/logic/CPSDPropSheet.h"
#include "data/calibration/ui/logic/VXAutoCalDlg.h"

class CKorvaneDoc;
class PeakDetectSheet;
class VXCentroidCalcDlg;
class VXResCalcDlg;
class VXSigToNoiseDlg;
class VXUserLabelListDlg;

class CSpecView : public TracePlotView, public SpecViewPort, public ActiveSpectrumSource {
 public:
  CSpecView(ViewTraceSource& source, bool automatedProcessing, QWidget* parent = nullptr);

  void OnInitialUpdate() override;
  void LoadGraph(int n) override;

  // SpecViewPort
  int GetActiveTraceIndex(BOOL newTrace) override { return TracePlotView::GetActiveTraceIndex(newTrace); }
  int GetGraphCount() const override { return count_; }
  void CopyXRange(int from, int to) override { TracePlotView::CopyXRange(from, to); }
  BOOL ShowTrace(int n, BOOL show) override { return TracePlotView::ShowTrace(n, show); }
  BOOL SetActiveTrace(int n) override { return TracePlotView::SetActiveTrace(n); }
  void GetActiveGraphSetup(NQPlotSetup& setup) const override { TracePlotView::GetActiveGraphSetup(setup); }
  void ApplyViewSetup() override { TracePlotView::ApplyViewSetup(); }
  // Rebuilds the peak labels of graph n from its trace's peaks and the document's label settings.
  void UpdatePeakLabels(int n) override;
  void CenterActiveTraceAt(double x) override { TracePlotView::CenterActiveTraceAt(x); }
  // The output window's instrument settings of the document's current mass spectrum.
  void UpdateInstrumentSettingsPane();
  BOOL IsCalibrationOpen() const override;
  bool GetCurXRange(int trace, double& low, double& high) const override { return CurXRange(trace, low, high); }
  void Activate() override { ActivateView(); }
  void UpdatePSDSegData(const CPSDCalMgr& manager) override;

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

  // ---- Calibration tools (SpecViewCalibration.cpp)
  void OnManualCalibration();
  void OnAutoCalibrationSetup();
  // Opens the PSD sheet at page 0 (segments) or 1 (calibration); an open sheet comes forward.
  void ShowPSDDialog(int page);
  // The sheet's segment rows from the document's PSD calibrations and the precursor mass they use (1000.0 unless
  // the first segment names its parent ion).
  static CPSDSegListInfo PSDSegmentRows(CKorvaneDoc& doc, double& precursor);
  LRESULT OnPSDAction(const korvane::ui::Message& message);
  static constexpr UINT kManualCalibration = 5142, kPSDCalibration = 5201, kPSDProcessing = 5206,
                        kAutoCalibrationSetup = 5143, kImportCalibration = 5086, kRevertCalibration = 5208,
                        kEditReferenceFile = 5251, kAutoCalibrationOn = 5151, kAutoCalibrationOff = 5156,
                        kAutoCalibrationToggle = 5250;
  LRESULT OnManualCalibMessage(const korvane::ui::Message& message);
  LRESULT OnAutoCalibMessage(const korvane::ui::Message& message);
  CIntMassCalibDlg* ManualCalibration() const { return m_pIntMassCalibDlg.get(); }
  VXAutoCalDlg* AutoCalibration() const { return m_pAutoCalDlg.get(); }
  CPSDPropSheet* PSDSheet() const { return m_pPSDSheet.get(); }
  // ---- processing commands and their tools (SpecViewProcessing.cpp) ----
  static constexpr UINT kSmoothing = 5101, kBaselineOffset = 5102, kBaselineCorrection = 5154, kCentroiding = 5084,
                        kNoiseFilterSmooth = 5176, kNoiseReduction = 5153, kResolutionSmooth = 5207,
                        kNotchFilter = 5214, kDerivative = 5227, kGaussFit = 5212, kReducePeaks = 5228,
                        kSignalToNoisePeaks = 5242, kTruncate = 5199, kSaturationOn = 5197, kSaturationOff = 5198,
                        kAddSubtractSpectra = 5013, kAdvancedBaseline = 5231, kFirstHistoryItem = 5168,
                        kRemoveHistory = 5161;
  SpecProcessingTools& specTools() { return specTools_; }
  // The profile-data rule: off while the active trace holds centroids or the peak-detection sheet is open.
  bool ProfileCommandEnabled();
  // The number of spectra of the active trace's kind (mass or absorbance), as the combining tool counts them.
  int SpectrumCount();
  // The active spectrum trace's points (the peak-modelling tool's data); empty without a valid trace.
  std::span<const double> ActiveSpectrumX() override;
  std::span<const double> ActiveSpectrumY() override;

 protected:
  NQPlotGraph* MakeGraph(uint16_t traces, const NQPlotSetup* setup) override;
  void RefreshSlot(int n) override {
    LoadGraph(n);
    UpdatePeakLabels(n);
  }

 private:
  korvane::views::PlotTypeMemory plotTypes_;
  // ---- Calibration tools (SpecViewCalibration.cpp)
  void InstallCalibration();
  void RegisterCalibrationCommands();
  korvane::views::Tool<VXAutoCalDlg> m_pAutoCalDlg{tools_};
  korvane::views::Tool<CIntMassCalibDlg> m_pIntMassCalibDlg{tools_};
  korvane::views::Tool<CPSDPropSheet> m_pPSDSheet{tools_};

  void RegisterProcessingCommands();
  // Whether the spectrum peak-detection sheet is open (its tool is hosted with the peak tools).
  bool PeakDetectionSheetOpen() const { return false; }
  // Combines the tool's ranges into the destination; false when the document failed.
  bool CombineSpectra(const CAddSubtractSpectraDlg& dialog);
  SpecProcessingTools specTools_{tools_};
  // Copies of the active trace's points handed out by ActiveSpectrumX/Y.
  std::vector<double> activeX_, activeY_;
};
