// The SpecView object: the automation face of a document's spectrum view. It holds no data: every member finds the
// view and the document again and runs what the user's command runs, so the same macro lines are recorded.
#pragma once

#include "app/automation/AutoObject.h"
#include "app/automation/CAutoDoc.h"
#include "app/automation/CAutoPeaks.h"
#include "app/automation/ViewLookup.h"
#include "platform/com/ComPtr.h"

#include <chrono>
#include <functional>
#include <string>

namespace korvane::automation {

class CAutoSpec : public AutoObject<CAutoSpec, IDualAutoSpec>, public PeakSettingsParent {
 public:
  // Command ids the members send to the view.
  static constexpr UINT kPrintTrace = 5118, kPrintView = 57608, kPrintView2 = 5230, kRemoveTrace = 28042,
                        kDuplicateTrace = 5192, kRemoveInactive = 5193, kCopyPeaks = 5091, kCopyAllPeaks = 5254,
                        kCopyTraceImage = 5087, kCopyMassList = 5255;
  // How long the composition members wait for their run before cancelling it.
  static constexpr std::chrono::minutes kElemCompWaitLimit{10};
  // Tests shorten the limit; a zero duration restores it.
  static void SetElemCompWaitLimit(std::chrono::milliseconds limit);

  CAutoSpec();
  ~CAutoSpec() override;
  HRESULT FinalConstruct();

  static const com::DispatchTable& Dispatch();
  static std::span<const char* const> DualOrder();

  // The view object as its Document object holds it.
  AutoViewObject& ViewObject() { return link_; }
  void SetParent(CAutoDoc* parent) { parent_ = parent; }
  // The document's title, " - " and "SpecView"; just "SpecView" without a parent or document.
  std::string GetNameText();
  // The view lookup: the document's spectrum view, or null.
  SpecViewPort* FindSpecView();
  // The peaks of the active trace's current table; -1 without a view.
  long GetPeakCount();

  // PeakSettingsParent
  IDispatch* ParentDispatch() override { return static_cast<IDualAutoSpec*>(this); }
  std::string ParentName() override { return GetNameText(); }
  IDualAutoApp* AppObject() override { return parent_ ? parent_->AppObject() : nullptr; }

  HRESULT put_DestinationTrace(SHORT value) override;
  HRESULT get_DestinationTrace(SHORT* retval) override;
  HRESULT put_ActiveTrace(SHORT value) override;
  HRESULT get_ActiveTrace(SHORT* retval) override;
  HRESULT get_RawDataSize(LONG* retval) override;
  HRESULT put_ActiveSpectrum(SHORT value) override;
  HRESULT get_ActiveSpectrum(SHORT* retval) override;
  HRESULT get_TotalSpectrum(SHORT* retval) override;
  HRESULT put_DisplayMinX(double value) override;
  HRESULT get_DisplayMinX(double* retval) override;
  HRESULT put_DisplayMaxX(double value) override;
  HRESULT get_DisplayMaxX(double* retval) override;
  HRESULT get_Application(IDualAutoApp** retval) override;
  HRESULT get_Parent(IDualAutoDoc** retval) override;
  HRESULT put_LinkTraces(LONG value) override;
  HRESULT get_LinkTraces(LONG* retval) override;
  HRESULT put_OverlayTraces(LONG value) override;
  HRESULT get_OverlayTraces(LONG* retval) override;
  HRESULT put_AutoCalibrationOn(LONG value) override;
  HRESULT get_AutoCalibrationOn(LONG* retval) override;
  HRESULT put_AutoTDCSaturationCorrectionOn(LONG value) override;
  HRESULT get_AutoTDCSaturationCorrectionOn(LONG* retval) override;
  HRESULT put_ViewMaximized(LONG value) override;
  HRESULT get_ViewMaximized(LONG* retval) override;
  HRESULT put_ActiveTraceExpanded(LONG value) override;
  HRESULT get_ActiveTraceExpanded(LONG* retval) override;
  HRESULT get_SpecRecalibrated(LONG* retval) override;
  HRESULT get_PeakSettings(IDualAutoSpecPeak** retval) override;
  HRESULT get_Name(BSTR* retval) override;
  HRESULT SmoothTrace(LONG* retval) override;
  HRESULT GetRawData(double xStart, double xStop, VARIANT* pData, LONG* retval) override;
  HRESULT GetPeakData(SHORT nDataType, SHORT nSortOrder, double xStart, double xStop, VARIANT* pData,
                      LONG* retval) override;
  HRESULT SaveAs(BSTR fileName, LONG* retval) override;
  HRESULT SetSpectrumNext(LONG* retval) override;
  HRESULT SetSpectrumPrevious(LONG* retval) override;
  HRESULT SetSpectrumAt(SHORT nSpecNumber, LONG* retval) override;
  HRESULT AddTrace(LONG* retval) override;
  HRESULT RemoveTrace() override;
  HRESULT PrintTrace() override;
  HRESULT PrintView() override;
  HRESULT CalcSignalToNoise(double dPeakValue, double dLBound, double dUBound, double* retval) override;
  HRESULT CalcBaseline(double dLBound, double dUBound, double* retval) override;
  HRESULT CalcResolution(double dPeakMass, double* retval) override;
  HRESULT CentroidSpectrum(LONG* retval) override;
  HRESULT CopyDataToClipboard() override;
  HRESULT CopyPeaksToClipboard() override;
  HRESULT CopyTraceToClipboard() override;
  HRESULT GetTIC(double* retval) override;
  HRESULT GetBasePeak(double* dMass, double* dIntensity, LONG* retval) override;
  HRESULT DisplayAllX() override;
  HRESULT ImportCalibration(BSTR fileName, LONG* retval) override;
  HRESULT ApplyCalibration(LONG* retval) override;
  HRESULT MultiChargeDeconv(float inMassStart, float inMassEnd, float outMassStart, float outMassEnd, float outMassStep,
                            float adductMass, LONG* retval) override;
  HRESULT Calibrate(VARIANT* dObservedMasses, VARIANT* dExpectedMasses, VARIANT* dWeightFactors, LONG* retval) override;
  HRESULT AutoCalibration(LONG* retval) override;
  HRESULT LoadUserPeakLabels(BSTR fileName, LONG* retval) override;
  HRESULT RestoreResult(BSTR fileName, LONG* retval) override;
  HRESULT DeisotopeSpectrum(LONG* retval) override;
  HRESULT CorrectBaseline(LONG* retval) override;
  HRESULT FilterNoise(SHORT nFilterType, LONG* retval) override;
  HRESULT SingleChargeSpecConversion(BSTR strAdduct, LONG bPositive, LONG* retval) override;
  HRESULT DuplicateTrace(LONG* retval) override;
  HRESULT SplitTrace(SHORT nSegment, LONG* retval) override;
  HRESULT RemoveAllTraces(LONG* retval) override;
  HRESULT CalculateElementComposition(double dMass, SHORT nCharge, LONG* retval) override;
  HRESULT ExportCalibration(BSTR fileName, LONG* retval) override;
  HRESULT CalculateIsotopeDistribution(BSTR strFormula, BSTR strAdduct, SHORT nChargeState, LONG* retval) override;
  HRESULT TruncateSpectrum(double dFirstMass, double dLastMass, LONG* retval) override;
  HRESULT OffsetBaseline(LONG* retval) override;
  HRESULT RevertCalibration(LONG* retval) override;
  HRESULT CalculateCentroid(double dStartMass, double dEndMass, double* retval) override;
  HRESULT FilterPeaks() override;
  HRESULT GaussFitPeaks(LONG* retval) override;
  HRESULT DoCalibration(VARIANT* varMass, VARIANT* varCharge, VARIANT* varPeakType, VARIANT* varName,
                        VARIANT* varElementalComp, LONG* retval) override;
  HRESULT ImportASCIISpectrum(BSTR fileName, LONG* retval) override;
  HRESULT get_IsCentroidData(LONG* retval) override;
  HRESULT get_SpectrumType(SHORT* retval) override;
  HRESULT SetTraceData(VARIANT* varX, VARIANT* varY, LONG* retval) override;
  HRESULT PrintView2() override;
  HRESULT CalculateElementComposition2(VARIANT* varMass, VARIANT* varCharge, LONG* retval) override;
  HRESULT CopyAllPeaksToClipboard() override;
  HRESULT CopyAllMassesToClipboard() override;
  HRESULT PasteTraceDataFromClipboard() override;
  HRESULT ExportASCIISpectrum(BSTR fileName, LONG* retval) override;
  HRESULT CorrectBaseline2(LONG* retval) override;
  HRESULT CalculateIsotopeDistribution2(BSTR strFormula, BSTR strAdduct, SHORT nChargeState, SHORT eFormula,
                                        LONG* retval) override;
  HRESULT PeakDeconvolution(double dStartMass, double dEndMass, LONG* retval) override;
  HRESULT GetPeakData2(SHORT eDataType, SHORT eSortOrder, double dStartX, double dStopX, VARIANT* vPeaks,
                       LONG* retval) override;

 private:
  // How the Document object holds this object.
  class Link : public AutoViewObject {
   public:
    explicit Link(CAutoSpec& owner) : owner_(owner) {}
    IDispatch* Dispatch() override { return static_cast<IDualAutoSpec*>(&owner_); }
    bool IsViewOpen() override { return owner_.FindSpecView() != nullptr; }
    void ViewAttached() override { owner_.FindSpecView(); }
    void DetachParent() override {
      owner_.parent_ = nullptr;
      owner_.view_.Forget();
    }

   private:
    CAutoSpec& owner_;
  };

  CKorvaneDoc* Document() const { return parent_ ? parent_->Document() : nullptr; }
  template <class Body>
  HRESULT Member(Body&& body) {
    return Guard([&] {
      CAutomationCallScope scope;
      body();
    });
  }
  // A view command sent by id; whether the view took it.
  HRESULT Command(UINT id, WORD notifyCode, LONG* retval);
  // The processing members' common path: the trace rule, the operation, the failure rule.
  using Operation = std::function<BOOL(CKorvaneDoc&, SpecViewPort&, int source, int destination)>;
  // `admit` (given the document and the active slot) may refuse before the rule acts.
  HRESULT Process(LONG* retval, const Operation& operation,
                  const std::function<bool(CKorvaneDoc&, int)>& admit = nullptr);
  // A document operation on a file or result name; FALSE without a view.
  HRESULT FileMember(BSTR fileName, LONG* retval, const std::function<BOOL(CKorvaneDoc&, const std::string&)>& op);
  HRESULT PeakMember(bool second, SHORT type, SHORT order, double start, double stop, VARIANT* out, LONG* retval);
  // Starts a composition run of the request in the document's settings and waits for its end.
  bool RunElemComp(CKorvaneDoc& document, SpecViewPort& view);

  CAutoDoc* parent_ = nullptr;
  ViewLookup<SpecViewPort> view_;
  int m_nDestinationTrace = -1;
  com::ComPtr<CAutoSpecPeak> peakSettings_;
  Link link_{*this};
};

// Makes the Document objects' SpecView object (null for the chromatogram side).
AutoViewObject* MakeSpecViewObject(CAutoDoc& parent);
// Makes the Document objects' ChroView and SpecView objects from now on.
void RegisterViewObjects();

}  // namespace korvane::automation
