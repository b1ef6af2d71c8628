// ZTMSPeakInformation: the 1-based collection of the peak records of a detector's latest detection. It reads
// the detector at every call and keeps the detector object alive.
#pragma once

#include "platform/com/ComPtr.h"
#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"

class ZTMSPeakDetect;

class ZTMSPeakInformation : public zt::ZTObject<ZTMSPeakInformation, IZTMSPeakInformation> {
 public:
  explicit ZTMSPeakInformation(ZTMSPeakDetect* owner);

  HRESULT get__NewEnum(IUnknown** pVal) override;
  HRESULT get_Item(LONG index, IZTMSPeakInformationItem** ppVal) override;
  HRESULT get_Count(LONG* pVal) override;

 private:
  korvane::com::ComPtr<IZTMSPeakDetect> m_owner;
  ZTMSPeakDetect* m_detector;
};
