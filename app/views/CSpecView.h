// The spectrum view: one graph per spectrum trace of the document; centroid data drawn as sticks.
#pragma once

#include "app/document/DocViews.h"
#include "app/processing/logic/PeakModelDlgs.h"
#include "app/processing/logic/SPLPeakDetectSheet.h"
#include "app/views/SpecViewTools.h"
#include "app/views/TracePlotView.h"
#include "app/views/logic/PickRouting.h"
#include "data/calibration/ui/logic/CIntMassCalibDlg.h"
#include "data/calibration/ui/logic/CPSDPropSheet.h"
#include "data/calibration/ui/logic/VXAutoCalDlg.h"
#include "data/calculators/ui/logic/CProteinFragmCalcDlg.h"
#include "peakutil/VXPeakTableList.h"
#include "peakutil/ui/logic/PeakDetectSheet.h"

#include <array>
#include <span>
#include <vector>

class CKorvaneDoc;
class VXCentroidCalcDlg;
class VXResCalcDlg;
class VXSigToNoiseDlg;
class VXUserLabelListDlg;

class CSpecView : public TracePlotView, public SpecViewPort, public ActiveSpectrumSource {
 public:
  CSpecView(ViewTraceSource& source, bool automatedProcessing, QWidget* parent = nullptr);
  // Its tools go first: the sheets hold the view's copies of the peak-table lists.
  ~CSpecView() override;

  void OnInitialUpdate() override;
  void LoadGraph(int n) override;

  // SpecViewPort
  int GetActiveTraceIndex(BOOL newTrace) override { return TracePlotView::GetActiveTraceIndex(newTrace); }
  int GetGraphCount() const override { return count_; }
  void CopyXRange(int from, int to) override { TracePlotView::CopyXRange(from, to); }
  BOOL ShowTrace(int n, BOOL show) override { return TracePlotView::ShowTrace(n, show); }
  BOOL SetActiveTrace(int n) override { return TracePlotView::SetActiveTrace(n); }
  void GetActiveGraphSetup(NQPlotSetupFields& setup) const override { TracePlotView::GetActiveGraphSetup(setup); }
  void ApplyViewSetup() override { TracePlotView::ApplyViewSetup(); }
  // Rebuilds the peak labels of graph n from its trace's peaks and the document's label settings.
  void UpdatePeakLabels(int n) override;
  void CenterActiveTraceAt(double x) override { TracePlotView::CenterActiveTraceAt(x); }
  // Graph n alone zooms, with its own rounding and zoom stack; linked graphs stay.
  void ZoomTraceX(int n, double low, double high) override;
  // The output window's instrument settings of the document's current mass spectrum.
  void UpdateInstrumentSettingsPane();
  BOOL IsCalibrationOpen() const override;
  bool GetCurXRange(int trace, double& low, double& high) const override { return CurXRange(trace, low, high); }
  void Activate() override { ActivateView(); }
  void UpdatePSDSegData(const CPSDCalMgr& manager) override;
  bool AddTrace() override { return TracePlotView::AddTrace(); }
  bool SplitTrace(int segments) override { return TracePlotView::SplitTrace(segments); }
  void LinkTraces(BOOL link) override { TracePlotView::LinkTraces(link != FALSE); }
  bool IsGraphLinked(int trace) const override { return TracePlotView::IsLinked(trace); }
  void ZoomGraphAll(int trace, double low, double high) override { ZoomSlotAll(trace, low, high); }
  bool AreTracesOverlaid() const override { return TracePlotView::AreGraphsOverlaid(); }
  void OverlayTraces(BOOL on) override { OverlayGraphs(on ? 1 : 0); }
  bool IsActiveTraceExpanded() const override { return TracePlotView::InBlowUpMode(); }
  void ExpandActiveTrace(BOOL on) override { BlowUpGraph(on ? 1 : 0); }
  void DisplayAllX() override { DisplayActiveAll(); }
  bool HasFrame() const override { return HasChildFrame(); }
  bool IsFrameMaximized() const override { return IsChildFrameMaximized(); }
  void MaximizeFrame(bool maximize) override { MaximizeChildFrame(maximize); }
  // Menu and accelerator commands run the same handlers, whatever the notification code.
  bool SendCommand(UINT id, WORD) override { return RunCommand(id); }
  void CopyData() override { OnEditCopyData(); }
  void PasteData() override { OnEditPasteData(); }
  // Multiply-charged deconvolution (also the deconvolution dialogs'): the document's, then the view's update or
  // its failure message; records its lines.
  BOOL MultiChargeDeconv(int source, int destination, float inLow, float inHigh, float outLow, float outHigh,
                         float outStep, float adduct) override;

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
    CSpecPeakLabelDlg* peakLabel = nullptr;
    CElemCompCalcDlg* elemComp = nullptr;
    CZeroChargeDlg* zeroCharge = nullptr;
    CMultiChargeDeconvDlg* multiCharge = nullptr;
    CPeakModelingDlg* peakModeling = nullptr;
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
                        kRemoveHistory = 5161, kDualArithmetic = 5248;
  SpecProcessingTools& specTools() { return specTools_; }
  // The profile-data rule: off while the active trace holds centroids or the peak-detection sheet is open.
  bool ProfileCommandEnabled();
  // The number of spectra of the active trace's kind (mass or absorbance), as the combining tool counts them.
  int SpectrumCount();

  // ---- peak-detection sheets (SpecViewPeakDetect.cpp) ----
  // By the application's detector: 1 and 2 their engines' sheets, any other the trace's own sheet.
  static constexpr UINT kPeakDetection = 5126;
  PeakDetectSheet* PeakDetection() const { return m_pPeakDetectSheet.get(); }
  SPLPeakDetectSheet* DetectorSheet(int engine) const {
    return engine == 1 ? m_pSPLSheet.get() : engine == 2 ? m_pZTSheet.get() : nullptr;
  }
  LRESULT OnPeakDetectMessage(const korvane::ui::Message& message);
  LRESULT OnDetectorSheetMessage(int engine, const korvane::ui::Message& message);

  // ---- peak tools (SpecViewPeakTools.cpp) ----
  static constexpr UINT kPeakLabel = 5104, kPeakListFilter = 5148, kInsertPeak = 5132, kResolutionCalculator = 5060,
                        kSignalToNoise = 5061, kIonFragmentation = 5200;
  // The user-label tool's second message, handled as its first.
  static constexpr UINT kUserLabelsMessage = korvane::ui::WM_USER + 0x42;
  SpecPeakTools& peakTools() { return peakTools_; }
  void OnPeakLabelSetup();

  // ---- elemental tools (SpecViewElemTools.cpp) ----
  static constexpr UINT kElementalComposition = 5096, kElementalTarget = 5174;
  SpecElemTools& elemTools() { return elemTools_; }
  BOOL IsElemCompCalculatorOpen() const override;

  // ---- isotope, charge-state and peak-model tools (SpecViewChargeTools.cpp) ----
  static constexpr UINT kIsotopeCalculator = 5124, kZeroCharge = 5080, kMultiChargeDeconvolution = 5082,
                        kDeisotoping = 5175, kSingleCharge = 5191, kPeakModeling = 5203;
  SpecChargeTools& chargeTools() { return chargeTools_; }
  // The document's peak model has all six parameters positive.
  BOOL HasValidPeakModel() const;

  // ---- calculators (SpecViewCalculators.cpp) ----
  static constexpr UINT kProteinCalculator = 5271;
  // Opens the protein calculator, or gives the open one the focus.
  void OnProteinCalculator();
  CProteinFragmCalcDlg* ProteinCalculator() const { return m_pProteinCalc.get(); }
  // ActiveSpectrumSource: the active trace's points (empty without one); each stays valid until the next call of
  // the same function.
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
  bool PeakDetectionSheetOpen() const { return m_pPeakDetectSheet.IsOpen(); }
  bool IsPeakDetectionOpen() const override { return PeakDetectionSheetOpen(); }
  // Combines the tool's ranges into the destination; false when the document failed.
  bool CombineSpectra(const CAddSubtractSpectraDlg& dialog);
  // Dual Spectral Trace Arithmetic: the active trace with the next one, into the slot after them or the active one.
  void OnDualArithmetic();
  // The active trace and the next one are in use, of one kind and both centroided or both profile.
  bool DualArithmeticEnabled();
  SpecProcessingTools specTools_{tools_};

  void RegisterPeakDetection();
  void OpenPeakDetectSheet();
  void OpenDetectorSheet(int engine);
  void ClosePeakDetectSheet();
  // Slot i's list from the document into the sheet's source, not marked changed.
  void FillSheetList(CKorvaneDoc& doc, int slot);
  void RestoreCursorModes();
  // The graphs the sheet's cursors are drawn on: all when its settings are linked, else its trace's.
  std::vector<NQPlotGraph*> SheetGraphs(const PeakDetectSheet& sheet);
  static double SheetThresholdY(const PeakDetectSheet& sheet, NQPlotGraph& graph, bool relative);
  static void GlobalPeakSettingsFromSheet(CKorvaneDoc& doc, const PeakDetectSheet& sheet);
  std::array<VXPeakTableList, 8> sheetLists_;
  korvane::views::Tool<PeakDetectSheet> m_pPeakDetectSheet{tools_};
  korvane::views::Tool<SPLPeakDetectSheet> m_pSPLSheet{tools_};
  korvane::views::Tool<SPLPeakDetectSheet> m_pZTSheet{tools_};

  void RegisterPeakTools();
  void OpenUserLabels();
  void CloseUserLabels();
  void OpenPeakListFilter();
  // The peak-label tool, hidden while a tool it opened was up, is shown again.
  void ShowPeakLabelTool();
  SpecPeakTools peakTools_{tools_};

  void RegisterElemTools();
  SpecElemTools elemTools_{tools_};

  void RegisterChargeTools();
  // The instrument's polarity of the file is negative.
  static bool NegativeIons(const CKorvaneDoc& doc);
  void RegisterPeakModeling();
  static constexpr WPARAM kApplyCode = 119;
  // The document's multiple-charge deconvolution into `destination`, the view updated on success, and its lines.
  BOOL DeconvoluteAndRecord(int source, int destination, float inLow, float inHigh, float outLow, float outHigh,
                            float outStep, float adduct);
  SpecChargeTools chargeTools_{tools_};

  void RegisterCalculatorCommands();
  korvane::views::Tool<CProteinFragmCalcDlg> m_pProteinCalc{tools_};
  ViewTraceData activeX_, activeY_;
};
