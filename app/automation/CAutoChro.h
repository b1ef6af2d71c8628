// The ChroView object: the automation face of a document's chromatogram view. It holds no data: every member finds
// the view and the document again and runs what the user's command runs, so the same macro lines are recorded.
#pragma once

#include "app/automation/AutoViewBase.h"

#include <string>

namespace korvane::automation {

class CAutoChro : public AutoViewBase<CAutoChro, IDualAutoChro, ChroViewPort, CAutoChroPeak, IDualAutoChroPeak> {
 public:
  // Command ids the members send to the view.
  static constexpr UINT kXAxisScanNumber = 5054, kXAxisTime = 5053;
  // The channel commands of SetChromatogram 0..12.
  static constexpr UINT kChannelCommands[13] = {5029, 5024, 5079, 5078, 5077, 5076, 5075,
                                                5258, 5259, 5260, 5261, 5262, 5263};

  static const com::DispatchTable& Dispatch();
  static std::span<const char* const> DualOrder();

  // The document's title, " - " and "ChroView"; just "ChroView" without a parent.
  std::string GetNameText();
  // The view lookup: the document's chromatogram view, or null.
  ChroViewPort* FindChroView() { return FindView(); }
  // GetRawData's trace: the view's active one, or null.
  static const CTrace* ActiveTraceData(CKorvaneDoc& document);

  HRESULT get_RawDataSize(LONG* retval) override;
  HRESULT put_XAxisUnits(SHORT value) override;
  HRESULT get_XAxisUnits(SHORT* retval) override;
  HRESULT put_EventFlag(LONG value) override;
  HRESULT get_EventFlag(LONG* retval) override;
  HRESULT get_NumberOfSegments(SHORT* retval) override;
  HRESULT SmoothTrace(LONG* retval) override;
  HRESULT GetPeakData(SHORT nDataType, SHORT nSortOrder, double xStart, double xStop, VARIANT* pData,
                      LONG* retval) override;
  HRESULT SaveAs(BSTR fileName, LONG* retval) override;
  HRESULT CombineSpectra(VARIANT* vSumStart, VARIANT* vSumEnd, SHORT nSumCount, VARIANT* vSubStart, VARIANT* vSubEnd,
                         SHORT nSubCount, SHORT nMode, double rTolerance, LONG* retval) override;
  HRESULT CalcSignalToNoise(double dPeakValue, double dLBound, double dUBound, double* retval) override;
  HRESULT CalcBaseline(double dLBound, double dUBound, double* retval) override;
  HRESULT SetChromatogram(SHORT nChroType, LONG* retval) override;
  HRESULT SetExtractedChro(SHORT nDataType, VARIANT* vaStartOrCenterMass, VARIANT* vaEndOrWndSize, SHORT nArraySize,
                           LONG* retval) override;
  HRESULT FilterEvent(LONG nEventFlag, LONG* retval) override;
  HRESULT LoadUserPeakLabels(BSTR fileName, LONG* retval) override;
  HRESULT RestoreResult(BSTR fileName, LONG* retval) override;
  HRESULT CorrectBaseline(LONG* retval) override;
  HRESULT FilterNoise(SHORT nFilterType, LONG* retval) override;
  HRESULT FilterSegment(SHORT nSectionNum, LONG* retval) override;
  HRESULT OffsetBaseline(LONG* retval) override;
  HRESULT GetMultipleXIC(SHORT nRangeType, VARIANT* vaStartOrCenterMass, VARIANT* vaEndOrWndSize, SHORT nArraySize,
                         VARIANT* pData, LONG* retval) override;
  HRESULT ImportASCIIChromatogram(BSTR fileName, LONG* retval) override;
  HRESULT SetTraceData(VARIANT* varX, VARIANT* varY, LONG* retval) override;
  HRESULT ExportASCIIChromatogram(BSTR fileName, LONG* retval) override;
  HRESULT CorrectBaseline2(LONG* retval) override;

 private:
  // The processing members' common path: the trace rule, the operation, the failure rule.
  HRESULT Process(LONG* retval, const std::function<BOOL(CKorvaneDoc&, ChroViewPort&, int, int)>& operation);
  // The result and file members: the document's operation on the name, FALSE without a view.
  HRESULT FileMember(BSTR fileName, LONG* retval,
                     const std::function<BOOL(CKorvaneDoc&, const std::string&)>& operation);
};

// Makes a Document object's ChroView object.
AutoViewObject* MakeChroViewObject(CAutoDoc& parent);
// Makes the Document objects' ChroView objects only from now on (tests of the chromatogram side alone).
void RegisterChroViewObjects();

}  // namespace korvane::automation
