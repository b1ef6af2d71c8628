/*
 * Exposes the detector's records as a COM collection whose items are created on request. Count and
 * Item look at the records anew each time, while the enumerator is given a list of items built
 * when it is requested.
 */
#include "toolkit/server/ZTMSPeakInformation.h"

#include <vector>

#include "platform/com/Variant.h"
#include "toolkit/server/ZTMSPeakDetect.h"
#include "toolkit/server/ZTMSPeakInformationItem.h"
#include "toolkit/server/ZTVariantEnum.h"

// The same object is stored twice: m_owner holds the COM reference, m_detector gives access to
// Detector(), which is called on the concrete class.
ZTMSPeakInformation::ZTMSPeakInformation(ZTMSPeakDetect* owner) : m_owner(owner), m_detector(owner) {}

HRESULT ZTMSPeakInformation::get_Count(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = static_cast<LONG>(m_detector->Detector().Records().size());
  return S_OK;
}

HRESULT ZTMSPeakInformation::get_Item(LONG index, IZTMSPeakInformationItem** ppVal) {
  if (!ppVal) return E_POINTER;
  *ppVal = nullptr;
  if (index < 1 || index > static_cast<LONG>(m_detector->Detector().Records().size())) return DISP_E_BADINDEX;
  // Callers count from 1 and items from 0, so Item(1) gets index 0.
  HRESULT hr = ZTMSPeakInformationItem::CreateInstance(ppVal, m_detector, index - 1);
  return FAILED(hr) ? E_OUTOFMEMORY : S_OK;
}

HRESULT ZTMSPeakInformation::get__NewEnum(IUnknown** pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  LONG count = 0;
  get_Count(&count);
  std::vector<korvane::com::Variant> items;
  for (LONG i = 1; i <= count; ++i) {
    IZTMSPeakInformationItem* item = nullptr;
    HRESULT hr = get_Item(i, &item);
    if (FAILED(hr)) return hr;
    items.emplace_back(static_cast<IDispatch*>(item));
    // The variant keeps its own hold on the item, so the reference from get_Item is given back
    // here; otherwise each item would leak.
    item->Release();
  }
  IEnumVARIANT* e = nullptr;
  HRESULT hr = ZTVariantEnum::CreateInstance(&e, items);
  if (FAILED(hr)) return hr;
  *pVal = e;
  return S_OK;
}
