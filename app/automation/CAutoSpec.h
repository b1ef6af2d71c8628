// The SpecView object: the automation face of a document's spectrum view. It holds no data: every member finds the
// view and the document again and runs what the user's command runs, so the same macro lines are recorded.
#pragma once

#include "app/automation/AutoViewBase.h"

#include <chrono>
#include <functional>
#include <string>

namespace korvane::automation {

class CAutoSpec : public AutoViewBase<CAutoSpec, IDualAutoSpec, SpecViewPort, CAutoSpecPeak, IDualAutoSpecPeak> {
 public:
  // Command ids the members send to the view.
  static constexpr UINT kCopyMassList = 5255;
  // How long the composition members wait for their run before cancelling it.
  static constexpr std::chrono::minutes kElemCompWaitLimit{10};
  // Tests shorten the limit; a zero duration restores it.
  static void SetElemCompWaitLimit(std::chrono::milliseconds limit);

  static const com::DispatchTable& Dispatch();
  static std::span<const char* const> DualOrder();

  // The document's title, " - " and "SpecView"; just "SpecView" without a parent or document.
  std::string GetNameText();
  // The view lookup: the document's spectrum view, or null.
  SpecViewPort* FindSpecView() { return FindView(); }
  // GetRawData's trace: the view's active one, or null.
  static const CTrace* ActiveTraceData(CKorvaneDoc& document);

  HRESULT get_RawDataSize(LONG* retval) override;
  HRESULT put_ActiveSpectrum(SHORT value) override;
  HRESULT get_ActiveSpectrum(SHORT* retval) override;
  HRESULT get_TotalSpectrum(SHORT* retval) override;
  HRESULT put_AutoCalibrationOn(LONG value) override;
  HRESULT get_AutoCalibrationOn(LONG* retval) override;
  HRESULT put_AutoTDCSaturationCorrectionOn(LONG value) override;
  HRESULT get_AutoTDCSaturationCorrectionOn(LONG* retval) override;
  HRESULT get_SpecRecalibrated(LONG* retval) override;
  HRESULT SmoothTrace(LONG* retval) override;
  HRESULT GetPeakData(SHORT nDataType, SHORT nSortOrder, double xStart, double xStop, VARIANT* pData,
                      LONG* retval) override;
  HRESULT SaveAs(BSTR fileName, LONG* retval) override;
  HRESULT SetSpectrumNext(LONG* retval) override;
  HRESULT SetSpectrumPrevious(LONG* retval) override;
  HRESULT SetSpectrumAt(SHORT nSpecNumber, LONG* retval) override;
  HRESULT CalcSignalToNoise(double dPeakValue, double dLBound, double dUBound, double* retval) override;
  HRESULT CalcBaseline(double dLBound, double dUBound, double* retval) override;
  HRESULT CalcResolution(double dPeakMass, double* retval) override;
  HRESULT CentroidSpectrum(LONG* retval) override;
  HRESULT GetTIC(double* retval) override;
  HRESULT GetBasePeak(double* dMass, double* dIntensity, LONG* retval) override;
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
  HRESULT CalculateElementComposition2(VARIANT* varMass, VARIANT* varCharge, LONG* retval) override;
  HRESULT CopyAllMassesToClipboard() override;
  HRESULT ExportASCIISpectrum(BSTR fileName, LONG* retval) override;
  HRESULT CorrectBaseline2(LONG* retval) override;
  HRESULT CalculateIsotopeDistribution2(BSTR strFormula, BSTR strAdduct, SHORT nChargeState, SHORT eFormula,
                                        LONG* retval) override;
  HRESULT PeakDeconvolution(double dStartMass, double dEndMass, LONG* retval) override;
  HRESULT GetPeakData2(SHORT eDataType, SHORT eSortOrder, double dStartX, double dStopX, VARIANT* vPeaks,
                       LONG* retval) override;

 private:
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
};

// Makes the Document objects' SpecView object (null for the chromatogram side).
AutoViewObject* MakeSpecViewObject(CAutoDoc& parent);
// Makes the Document objects' ChroView and SpecView objects from now on.
void RegisterViewObjects();

}  // namespace korvane::automation
