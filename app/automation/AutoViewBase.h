// What the ChroView and SpecView objects share: the parent Document object, the view found again on every use, the
// destination setting, the peak-settings child, and the display and command members, which act alike on either
// kind of view (Port: ChroViewPort or SpecViewPort).
#pragma once

#include "app/automation/AutoArrays.h"
#include "app/automation/AutoObject.h"
#include "app/automation/CAutoDoc.h"
#include "app/automation/CAutoPeaks.h"
#include "app/automation/ViewLookup.h"
#include "app/document/CKorvaneDoc.h"
#include "data/analysis/CTrace.h"
#include "platform/com/ComPtr.h"

#include <algorithm>
#include <span>
#include <string>

namespace korvane::automation {

template <class Derived, class Dual, class Port, class PeakObject, class PeakDual>
class AutoViewBase : public AutoObject<Derived, Dual>, public PeakSettingsParent {
 public:
  // Command ids the members send to the view.
  static constexpr UINT kPrintTrace = 5118, kPrintView = 57608, kPrintView2 = 5230, kRemoveTrace = 28042,
                        kDuplicateTrace = 5192, kRemoveInactive = 5193, kCopyPeaks = 5091, kCopyAllPeaks = 5254,
                        kCopyTraceImage = 5087;

  ~AutoViewBase() override {
    if (peakSettings_) peakSettings_->SetParent(nullptr);
  }

  HRESULT FinalConstruct() {
    PeakDual* peaks = nullptr;
    const HRESULT hr = PeakObject::CreateInstance(&peaks);
    if (FAILED(hr)) return hr;
    peakSettings_.Attach(static_cast<PeakObject*>(peaks));
    peakSettings_->SetParent(this);
    return S_OK;
  }

  // The view object as its Document object holds it.
  AutoViewObject& ViewObject() { return link_; }
  void SetParent(CAutoDoc* parent) { parent_ = parent; }
  // The view lookup: the document's view of this kind, or null.
  Port* FindView() { return view_.Find(Document()); }
  int DestinationSetting() const { return m_nDestinationTrace; }

  // PeakSettingsParent
  IDispatch* ParentDispatch() override { return static_cast<Dual*>(this); }
  std::string ParentName() override { return self().GetNameText(); }
  IDualAutoApp* AppObject() override { return parent_ ? parent_->AppObject() : nullptr; }

  // ---- selection and display ----

  // Once stored, the setting keeps a slot in 0..7: other values are ignored.
  HRESULT put_DestinationTrace(SHORT value) override {
    return this->Guard([&] {
      if (value >= 0 && value < CKorvaneDoc::kTraceCount) m_nDestinationTrace = value;
    });
  }
  HRESULT get_DestinationTrace(SHORT* retval) override {
    if (!retval) return E_POINTER;
    return this->Guard([&] { *retval = static_cast<SHORT>(m_nDestinationTrace); });
  }
  HRESULT put_ActiveTrace(SHORT value) override {
    return Member([&] {
      Port* view = FindView();
      if (view && value >= 0 && value < CKorvaneDoc::kTraceCount) view->SetActiveTrace(value);
    });
  }
  HRESULT get_ActiveTrace(SHORT* retval) override {
    if (!retval) return E_POINTER;
    return Member([&] {
      Port* view = FindView();
      *retval = static_cast<SHORT>(view ? view->GetActiveTraceIndex(FALSE) : -1);
    });
  }
  HRESULT get_DisplayMinX(double* retval) override { return DisplayEnd(retval, true); }
  HRESULT get_DisplayMaxX(double* retval) override { return DisplayEnd(retval, false); }
  HRESULT put_DisplayMinX(double value) override {
    return Member([&] {
      if (Port* view = FindView()) ZoomActiveX(*view, value, true);
    });
  }
  HRESULT put_DisplayMaxX(double value) override {
    return Member([&] {
      if (Port* view = FindView()) ZoomActiveX(*view, value, false);
    });
  }
  HRESULT get_Application(IDualAutoApp** retval) override {
    if (!retval) return E_POINTER;
    return this->Guard([&] { this->template Out<IDualAutoApp>(AppObject(), retval); });
  }
  HRESULT get_Parent(IDualAutoDoc** retval) override {
    if (!retval) return E_POINTER;
    return this->Guard([&] { this->template Out<IDualAutoDoc>(parent_, retval); });
  }
  HRESULT put_LinkTraces(LONG value) override {
    return Member([&] {
      if (Port* view = FindView()) view->LinkTraces(value ? TRUE : FALSE);
    });
  }
  HRESULT get_LinkTraces(LONG* retval) override {
    if (!retval) return E_POINTER;
    return Member([&] {
      Port* view = FindView();
      const int slot = view ? view->GetActiveTraceIndex(FALSE) : -1;
      *retval = Bool(view && CKorvaneDoc::IsTraceIndex(slot) && view->IsGraphLinked(slot));
    });
  }
  HRESULT put_OverlayTraces(LONG value) override {
    return Member([&] {
      if (Port* view = FindView()) view->OverlayTraces(value ? TRUE : FALSE);
    });
  }
  HRESULT get_OverlayTraces(LONG* retval) override {
    if (!retval) return E_POINTER;
    return Member([&] {
      Port* view = FindView();
      *retval = Bool(view && view->AreTracesOverlaid());
    });
  }
  HRESULT put_ViewMaximized(LONG value) override {
    return Member([&] {
      Port* view = FindView();
      if (view && view->HasFrame()) view->MaximizeFrame(value != 0);
    });
  }
  HRESULT get_ViewMaximized(LONG* retval) override {
    if (!retval) return E_POINTER;
    return Member([&] {
      Port* view = FindView();
      *retval = Bool(view && view->HasFrame() && view->IsFrameMaximized());
    });
  }
  HRESULT put_ActiveTraceExpanded(LONG value) override {
    return Member([&] {
      if (Port* view = FindView()) view->ExpandActiveTrace(value ? TRUE : FALSE);
    });
  }
  HRESULT get_ActiveTraceExpanded(LONG* retval) override {
    if (!retval) return E_POINTER;
    return Member([&] {
      Port* view = FindView();
      *retval = Bool(view && view->IsActiveTraceExpanded());
    });
  }
  HRESULT get_PeakSettings(PeakDual** retval) override {
    if (!retval) return E_POINTER;
    return this->Guard([&] { this->template Out<PeakDual>(peakSettings_.Get(), retval); });
  }
  HRESULT get_Name(BSTR* retval) override {
    if (!retval) return E_POINTER;
    return this->Guard([&] { *retval = NewBstr(self().GetNameText()); });
  }
  HRESULT DisplayAllX() override {
    return Member([&] {
      if (Port* view = FindView()) view->DisplayAllX();
    });
  }

  // ---- data ----

  // The active trace's points within [xStart, xStop] as rows of x and y, both ends included; equal, reversed or
  // non-numeric ends give every point. The row count; 0 without an active trace, -1 without a view. The points are
  // read in place: the document's handed-out copies would add two allocations and copies of every point.
  HRESULT GetRawData(double xStart, double xStop, VARIANT* pData, LONG* retval) override {
    if (!pData || !retval) return E_POINTER;
    return Member([&] {
      *retval = -1;
      Port* view = FindView();
      CKorvaneDoc* document = Document();
      if (!view || !document) return;
      *retval = 0;
      const CTrace* trace = Derived::ActiveTraceData(*document);
      if (!trace) return;
      const std::span<const double> x = trace->XData(), y = trace->YData();
      const size_t count = x.size();
      if (count == 0) return;
      const auto yAt = [&](size_t i) { return i < y.size() ? y[i] : 0.0; };
      const bool all = !(xStart < xStop);
      const auto kept = [&](double v) { return xStart <= v && v <= xStop; };
      const size_t m = all ? count : static_cast<size_t>(std::count_if(x.begin(), x.end(), kept));
      ResultArray result(m, 2, "GetRawData");
      std::span<double> xs = result.Column(0), ys = result.Column(1);
      if (all) {
        std::copy(x.begin(), x.end(), xs.begin());
        for (size_t i = 0; i < count; ++i) ys[i] = yAt(i);
      } else {
        size_t row = 0;
        for (size_t i = 0; i < count; ++i)
          if (kept(x[i])) {
            xs[row] = x[i];
            ys[row++] = yAt(i);
          }
      }
      result.StoreInto(pData);
      *retval = static_cast<LONG>(m);
    });
  }

  // ---- arrangement, printing and the clipboard ----

  // Whether the view acted.
  HRESULT AddTrace(LONG* retval) override {
    if (!retval) return E_POINTER;
    return Member([&] {
      Port* view = FindView();
      *retval = Bool(view && view->AddTrace());
    });
  }
  HRESULT SplitTrace(SHORT nSegment, LONG* retval) override {
    if (!retval) return E_POINTER;
    return Member([&] {
      Port* view = FindView();
      *retval = Bool(view && view->SplitTrace(nSegment));
    });
  }
  HRESULT RemoveTrace() override { return Command(kRemoveTrace, 0, nullptr); }
  HRESULT DuplicateTrace(LONG* retval) override {
    if (!retval) return E_POINTER;
    return Command(kDuplicateTrace, 0, retval);
  }
  HRESULT RemoveAllTraces(LONG* retval) override {
    if (!retval) return E_POINTER;
    return Command(kRemoveInactive, 0, retval);
  }
  HRESULT PrintTrace() override { return Command(kPrintTrace, 1, nullptr); }
  HRESULT PrintView() override { return Command(kPrintView, 0, nullptr); }
  HRESULT PrintView2() override { return Command(kPrintView2, 1, nullptr); }
  HRESULT CopyPeaksToClipboard() override { return Command(kCopyPeaks, 0, nullptr); }
  HRESULT CopyAllPeaksToClipboard() override { return Command(kCopyAllPeaks, 0, nullptr); }
  HRESULT CopyTraceToClipboard() override { return Command(kCopyTraceImage, 0, nullptr); }
  HRESULT CopyDataToClipboard() override {
    return Member([&] {
      if (Port* view = FindView()) view->CopyData();
    });
  }
  HRESULT PasteTraceDataFromClipboard() override {
    return Member([&] {
      if (Port* view = FindView()) view->PasteData();
    });
  }

 protected:
  static LONG Bool(bool b) { return b ? -1 : 0; }

  CKorvaneDoc* Document() const { return parent_ ? parent_->Document() : nullptr; }
  // A member body under the automation-call scope.
  template <class Body>
  HRESULT Member(Body&& body) {
    return this->Guard([&] {
      CAutomationCallScope scope;
      body();
    });
  }
  // A view command sent by id (the notification code is the message's high word); whether the view took it.
  HRESULT Command(UINT id, WORD notifyCode, LONG* retval) {
    return Member([&] {
      Port* view = FindView();
      const bool taken = view && view->SendCommand(id, notifyCode);
      if (retval) *retval = Bool(taken);
    });
  }

  CAutoDoc* parent_ = nullptr;
  ViewLookup<Port> view_;
  int m_nDestinationTrace = -1;
  com::ComPtr<PeakObject> peakSettings_;

 private:
  // How the Document object holds this object.
  class Link : public AutoViewObject {
   public:
    explicit Link(AutoViewBase& owner) : owner_(owner) {}
    IDispatch* Dispatch() override { return static_cast<Dual*>(&owner_); }
    bool IsViewOpen() override { return owner_.FindView() != nullptr; }
    void ViewAttached() override { owner_.FindView(); }
    void DetachParent() override {
      owner_.parent_ = nullptr;
      owner_.view_.Forget();
    }

   private:
    AutoViewBase& owner_;
  };

  Derived& self() { return static_cast<Derived&>(*this); }
  // The displayed range's lower or upper end; -1.0 without a view.
  HRESULT DisplayEnd(double* retval, bool lower) {
    if (!retval) return E_POINTER;
    return Member([&] {
      Port* view = FindView();
      double low = -1.0, high = -1.0;
      if (view) ActiveXRange(*view, low, high);
      *retval = lower ? low : high;
    });
  }

  Link link_{*this};
};

}  // namespace korvane::automation
