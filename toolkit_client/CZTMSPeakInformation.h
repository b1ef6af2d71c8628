// CZTMSPeakInformation: the peaks of a detector's last detection; it reads the detector's current results at every
// call and keeps the detector alive while it holds them.
#pragma once

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/ZTInterfaceHolder.h"

class CZTMSPeakInformationItem;

class CZTMSPeakInformation : public ztclient::InterfaceHolder<IZTMSPeakInformation> {
 public:
  CZTMSPeakInformation& operator=(IZTMSPeakInformation* p) {
    Attach(p);
    return *this;
  }

  LONG GetCount() const;
  // `index` counts from 0; the item is left unchanged when the read fails.
  bool GetItem(LONG index, CZTMSPeakInformationItem& item) const;
};
