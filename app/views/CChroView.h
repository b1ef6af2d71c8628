// The chromatogram view: one graph per chromatogram trace of the document, with retention time or spectrum
// number on the X axis.
#pragma once

#include "app/document/DocViews.h"
#include "app/views/ChroViewTools.h"
#include "app/views/TracePlotView.h"
#include "app/views/logic/PickRouting.h"
#include "app/views/logic/ViewCommandRules.h"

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
  // The base view's update, then the open peak-detection dialog follows the active slot when it was updated.
  void OnUpdate(korvane::ui::View* sender, LPARAM hint, void* object) override;

  // ChroViewPort
  int GetActiveTraceIndex(BOOL newTrace) override { return TracePlotView::GetActiveTraceIndex(newTrace); }
  int GetGraphCount() const override { return count_; }
  BOOL IsXAxisTime() const override { return m_nXAxisUnit == 0 ? TRUE : FALSE; }
  void GetActiveGraphSetup(NQPlotSetupFields& setup) const override { TracePlotView::GetActiveGraphSetup(setup); }
  void ApplyViewSetup() override { TracePlotView::ApplyViewSetup(); }
  // Rebuilds the peak labels of graph n from its trace's peaks and the document's label settings.
  void UpdatePeakLabels(int n) override;
  void CenterActiveTraceAt(double x) override { TracePlotView::CenterActiveTraceAt(x); }
  BOOL IsGraphVisible(int i) const override { return IsTraceVisible(i); }
  void ShowGraphXAxis(int i, BOOL show, BOOL labels, const std::string& title) override;
  void Activate() override { ActivateView(); }

  bool GetCurXRange(int trace, double& low, double& high) const override { return CurXRange(trace, low, high); }
  BOOL SetActiveTrace(int i) override { return TracePlotView::SetActiveTrace(i); }
  BOOL ShowTrace(int i, BOOL show) override { return TracePlotView::ShowTrace(i, show); }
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

  // 0 retention time, 1 spectrum number.
  int XAxisUnit() const { return m_nXAxisUnit; }
  // Stores the unit (0 time, 1 spectrum number); once the view is initialised every trace, the user labels and
  // (unless `keepSegments`) the detection segments are converted and all graphs reloaded over the new full range.
  void SetXAxisUnit(int unit, bool keepSegments);
  // The document's settings restore: its detection segments are in the restored unit already.
  void SetXAxisUnits(BOOL time) override { SetXAxisUnit(time ? 0 : 1, true); }
  void SwitchXAxisUnits(bool keepSegments = false);
  static constexpr UINT kSpectrumNumberAxis = 5054, kTimeAxis = 5053, kToggleAxis = 5103;
  // Only graph `last` shows the X-axis title.
  void SetXAxisTitles(int last);
  std::string XAxisTitle() const { return m_nXAxisUnit == 0 ? "Retention Time (Min)" : "Spectrum Number"; }
  bool initialised() const { return m_bInitialised; }

  void NewSlotOpened(int slot, int lastVisible) override;
  void SlotsRemoved(int lastVisible) override { SetXAxisTitles(lastVisible); }
  bool IsPeakDetectionOpen() const override { return chroTools_.peakDetect.IsOpen(); }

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
                        kAddSubtractSpectra = 5013, kPeakLabel = 5104, kExtractedIon = 5064,
                        kExtractedAbsorbance = 5267, kFirstHistoryItem = 5162, kRemoveHistory = 5159;
  ChroViewTools& chroTools() { return chroTools_; }
  const ChroViewTools& chroTools() const { return chroTools_; }

 protected:
  NQPlotGraph* MakeGraph(uint16_t traces, const NQPlotSetup* setup) override;
  void RefreshSlot(int n) override {
    LoadGraph(n);
    UpdatePeakLabels(n);
    // The chromatogram peak list shows the active trace's peaks.
    if (n == GetActiveTraceIndex(FALSE)) UpdateOutputPeakList();
  }

 private:
  int m_nXAxisUnit = 1;
  bool m_bInitialised = false;

  void RegisterProcessingCommands();
  // ---- channel commands and the UV realignment (ChroViewChannels.cpp) ----
  void RegisterChannelCommands();
  void RegisterAxisCommands();
  // ---- the peak-label dialog and the user-label list (ChroViewLabels.cpp) ----
  void RegisterLabelCommands();
  void OpenUserLabels();
  // Closes the user-label list and shows the peak-label dialog again, its user item checked when labels exist.
  void CloseUserLabels();
  // The x value of a slot's last point, 0 without points.
  double LastX(int slot) const;
  // Loads the command's channel into the destination slot with the command's failure rule and macro lines; true
  // when the document read the channel.
  bool LoadChannel(const korvane::views::ChannelCommand& command);
  // An extracted-chromatogram dialog's report: code 1 extracts the document's ranges into the destination (the
  // dialog stays after a failure); every other outcome closes it.
  template <class Dialog>
  LRESULT OnExtracted(korvane::views::Tool<Dialog>& tool, WPARAM code, bool absorbance);
  // ---- the peak-detection dialog (ChroViewPeakDetect.cpp) ----
  void RegisterPeakDetection();
  // The slots the dialog's cursors concern: all when linked, else the active one.
  std::vector<int> PeakDetectSlots(bool linked);
  // The threshold cursor of a slot at `percent`, with `bounds` also the range cursors at the dialog's bounds.
  void PlaceDetectCursors(int slot, double percent, bool bounds);
  // 0 absorbance spectra when the active chromatogram is an absorbance trace, else 1 mass spectra.
  int ActiveSpectrumKind();
  void CombineSpectra(const CAddSubtractSpectraDlg& dialog);
  ChroViewTools chroTools_{tools_};
};
