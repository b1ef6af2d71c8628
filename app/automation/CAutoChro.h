// The ChroView object: the automation face of a document's chromatogram view. It holds no data: every member finds
// the view and the document again and runs what the user's command runs, so the same macro lines are recorded.
#pragma once

#include "app/automation/AutoObject.h"
#include "app/automation/CAutoDoc.h"
#include "app/automation/CAutoPeaks.h"
#include "app/automation/ViewLookup.h"
#include "platform/com/ComPtr.h"

#include <string>

namespace korvane::automation {

class CAutoChro : public AutoObject<CAutoChro, IDualAutoChro>, public PeakSettingsParent {
 public:
  // Command ids the members send to the view.
  static constexpr UINT kPrintTrace = 5118, kPrintView = 57608, kPrintView2 = 5230, kRemoveTrace = 28042,
                        kDuplicateTrace = 5192, kRemoveInactive = 5193, kCopyPeaks = 5091, kCopyAllPeaks = 5254,
                        kCopyTraceImage = 5087, kXAxisScanNumber = 5054, kXAxisTime = 5053;
  // The channel commands of SetChromatogram 0..12.
  static constexpr UINT kChannelCommands[13] = {5029, 5024, 5079, 5078, 5077, 5076, 5075,
                                                5258, 5259, 5260, 5261, 5262, 5263};

  CAutoChro();
  ~CAutoChro() override;
  HRESULT FinalConstruct();

  static const com::DispatchTable& Dispatch();
  static std::span<const char* const> DualOrder();

  // The view object as its Document object holds it.
  AutoViewObject& ViewObject() { return link_; }
  void SetParent(CAutoDoc* parent) { parent_ = parent; }
  // The document's title, " - " and "ChroView"; just "ChroView" without a parent.
  std::string GetNameText();
  // The view lookup: the document's chromatogram view, or null.
  ChroViewPort* FindChroView();
  int DestinationSetting() const { return m_nDestinationTrace; }

  // PeakSettingsParent
  IDispatch* ParentDispatch() override { return static_cast<IDualAutoChro*>(this); }
  std::string ParentName() override { return GetNameText(); }
  IDualAutoApp* AppObject() override { return parent_ ? parent_->AppObject() : nullptr; }

  HRESULT put_DestinationTrace(SHORT value) override;
  HRESULT get_DestinationTrace(SHORT* retval) override;
  HRESULT put_ActiveTrace(SHORT value) override;
  HRESULT get_ActiveTrace(SHORT* retval) override;
  HRESULT get_RawDataSize(LONG* retval) override;
  HRESULT put_DisplayMinX(double value) override;
  HRESULT get_DisplayMinX(double* retval) override;
  HRESULT put_DisplayMaxX(double value) override;
  HRESULT get_DisplayMaxX(double* retval) override;
  HRESULT put_XAxisUnits(SHORT value) override;
  HRESULT get_XAxisUnits(SHORT* retval) override;
  HRESULT put_EventFlag(LONG value) override;
  HRESULT get_EventFlag(LONG* retval) override;
  HRESULT get_Application(IDualAutoApp** retval) override;
  HRESULT get_Parent(IDualAutoDoc** retval) override;
  HRESULT put_LinkTraces(LONG value) override;
  HRESULT get_LinkTraces(LONG* retval) override;
  HRESULT put_OverlayTraces(LONG value) override;
  HRESULT get_OverlayTraces(LONG* retval) override;
  HRESULT get_NumberOfSegments(SHORT* retval) override;
  HRESULT put_ViewMaximized(LONG value) override;
  HRESULT get_ViewMaximized(LONG* retval) override;
  HRESULT put_ActiveTraceExpanded(LONG value) override;
  HRESULT get_ActiveTraceExpanded(LONG* retval) override;
  HRESULT get_PeakSettings(IDualAutoChroPeak** retval) override;
  HRESULT get_Name(BSTR* retval) override;
  HRESULT SmoothTrace(LONG* retval) override;
  HRESULT GetRawData(double xStart, double xStop, VARIANT* pData, LONG* retval) override;
  HRESULT GetPeakData(SHORT nDataType, SHORT nSortOrder, double xStart, double xStop, VARIANT* pData,
                      LONG* retval) override;
  HRESULT SaveAs(BSTR fileName, LONG* retval) override;
  HRESULT CombineSpectra(VARIANT* vSumStart, VARIANT* vSumEnd, SHORT nSumCount, VARIANT* vSubStart, VARIANT* vSubEnd,
                         SHORT nSubCount, SHORT nMode, double rTolerance, LONG* retval) override;
  HRESULT AddTrace(LONG* retval) override;
  HRESULT RemoveTrace() override;
  HRESULT PrintTrace() override;
  HRESULT PrintView() override;
  HRESULT CalcSignalToNoise(double dPeakValue, double dLBound, double dUBound, double* retval) override;
  HRESULT CalcBaseline(double dLBound, double dUBound, double* retval) override;
  HRESULT CopyDataToClipboard() override;
  HRESULT CopyPeaksToClipboard() override;
  HRESULT CopyTraceToClipboard() override;
  HRESULT SetChromatogram(SHORT nChroType, LONG* retval) override;
  HRESULT SetExtractedChro(SHORT nDataType, VARIANT* vaStartOrCenterMass, VARIANT* vaEndOrWndSize, SHORT nArraySize,
                           LONG* retval) override;
  HRESULT FilterEvent(LONG nEventFlag, LONG* retval) override;
  HRESULT DisplayAllX() override;
  HRESULT LoadUserPeakLabels(BSTR fileName, LONG* retval) override;
  HRESULT RestoreResult(BSTR fileName, LONG* retval) override;
  HRESULT CorrectBaseline(LONG* retval) override;
  HRESULT FilterNoise(SHORT nFilterType, LONG* retval) override;
  HRESULT DuplicateTrace(LONG* retval) override;
  HRESULT SplitTrace(SHORT nSegment, LONG* retval) override;
  HRESULT RemoveAllTraces(LONG* retval) override;
  HRESULT FilterSegment(SHORT nSectionNum, LONG* retval) override;
  HRESULT OffsetBaseline(LONG* retval) override;
  HRESULT GetMultipleXIC(SHORT nRangeType, VARIANT* vaStartOrCenterMass, VARIANT* vaEndOrWndSize, SHORT nArraySize,
                         VARIANT* pData, LONG* retval) override;
  HRESULT ImportASCIIChromatogram(BSTR fileName, LONG* retval) override;
  HRESULT SetTraceData(VARIANT* varX, VARIANT* varY, LONG* retval) override;
  HRESULT PrintView2() override;
  HRESULT CopyAllPeaksToClipboard() override;
  HRESULT PasteTraceDataFromClipboard() override;
  HRESULT ExportASCIIChromatogram(BSTR fileName, LONG* retval) override;
  HRESULT CorrectBaseline2(LONG* retval) override;

 private:
  // How the Document object holds this object.
  class Link : public AutoViewObject {
   public:
    explicit Link(CAutoChro& owner) : owner_(owner) {}
    IDispatch* Dispatch() override { return static_cast<IDualAutoChro*>(&owner_); }
    bool IsViewOpen() override;
    void ViewAttached() override { owner_.FindChroView(); }
    void DetachParent() override {
      owner_.parent_ = nullptr;
      owner_.view_.Forget();
    }

   private:
    CAutoChro& owner_;
  };

  CKorvaneDoc* Document() const { return parent_ ? parent_->Document() : nullptr; }
  // A member body under the automation-call scope.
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
  HRESULT Process(LONG* retval, const std::function<BOOL(CKorvaneDoc&, ChroViewPort&, int, int)>& operation);
  // The result and file members: the document's operation on the name, FALSE without a view.
  HRESULT FileMember(BSTR fileName, LONG* retval,
                     const std::function<BOOL(CKorvaneDoc&, const std::string&)>& operation);

  CAutoDoc* parent_ = nullptr;
  ViewLookup<ChroViewPort> view_;
  int m_nDestinationTrace = -1;
  com::ComPtr<CAutoChroPeak> peakSettings_;
  Link link_{*this};
};

// Makes a Document object's ChroView object.
AutoViewObject* MakeChroViewObject(CAutoDoc& parent);
// Makes the Document objects' ChroView objects only from now on (tests of the chromatogram side alone).
void RegisterChroViewObjects();

}  // namespace korvane::automation
