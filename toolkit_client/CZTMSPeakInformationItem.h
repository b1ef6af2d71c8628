// CZTMSPeakInformationItem: one peak found by the toolkit peak detector.
#pragma once

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/ZTInterfaceHolder.h"

class CZTMSPeakInformationItem : public ztclient::InterfaceHolder<IZTMSPeakInformationItem> {
 public:
  CZTMSPeakInformationItem& operator=(IZTMSPeakInformationItem* p) {
    Attach(p);
    return *this;
  }

  double GetPeakMass() const;
  double GetBaselineStartMass() const;
  double GetBaselineEndMass() const;
  float GetBaselineStartIntensity() const;
  float GetBaselineEndIntensity() const;
  float GetPeakWidthHH() const;
  float GetPeakHeight() const;
  float GetPeakArea() const;
  float GetSignalToNoiseRatio() const;
  float GetConfidence() const;
};
