#include "toolkit_client/CZTMSPeakInformation.h"

#include <cstdint>

#include "toolkit_client/CZTMSPeakInformationItem.h"

LONG CZTMSPeakInformation::GetCount() const { return Read(&IZTMSPeakInformation::get_Count, LONG{0}); }

bool CZTMSPeakInformation::GetItem(LONG index, CZTMSPeakInformationItem& item) const {
  IZTMSPeakInformationItem* p = nullptr;
  if (!Get() || index < 0 || index == INT32_MAX) return false;
  if (FAILED(Get()->get_Item(index + 1, &p))) return false;  // the collection counts from 1
  item = p;
  if (!p) return false;
  p->Release();
  return true;
}
