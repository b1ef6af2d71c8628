// ZTMSPeakInformationItem: one peak record of a detector, read at every call; E_INVALIDARG once a later
// detection left fewer records than its index needs.
#pragma once

#include <cstdint>

#include "platform/com/ComPtr.h"
#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/spectrum/CPeakDetection.h"

class ZTMSPeakDetect;

// Holds no peak data, only a detector and a position. If a later detection produces enough
// records, the same item therefore reports the values of whatever peak now stands at that
// position.
class ZTMSPeakInformationItem : public zt::ZTObject<ZTMSPeakInformationItem, IZTMSPeakInformationItem> {
 public:
  ZTMSPeakInformationItem(ZTMSPeakDetect* owner, int32_t index);

  HRESULT get_PeakMass(DOUBLE* p) override { return Field(p, &PeakRecord::centroid); }
  HRESULT get_BaselineStartMass(DOUBLE* p) override { return Field(p, &PeakRecord::startMass); }
  HRESULT get_BaselineEndMass(DOUBLE* p) override { return Field(p, &PeakRecord::endMass); }
  HRESULT get_BaselineStartIntensity(FLOAT* p) override { return Field(p, &PeakRecord::startIntensity); }
  HRESULT get_BaselineEndIntensity(FLOAT* p) override { return Field(p, &PeakRecord::endIntensity); }
  HRESULT get_PeakWidthHH(FLOAT* p) override { return Field(p, &PeakRecord::width); }
  HRESULT get_PeakHeight(FLOAT* p) override { return Field(p, &PeakRecord::height); }
  HRESULT get_PeakArea(FLOAT* p) override { return Field(p, &PeakRecord::area); }
  HRESULT get_SignalToNoiseRatio(FLOAT* p) override { return Field(p, &PeakRecord::signalToNoise); }
  HRESULT get_Confidence(FLOAT* p) override { return Field(p, &PeakRecord::confidence); }

 private:
  const PeakRecord* Record() const;
  // T is deduced from both the out pointer and the member pointer, so a getter whose type differs
  // from the record's field does not compile. The out pointer is checked first, and it is left
  // unwritten when the record is gone.
  template <class T>
  HRESULT Field(T* out, T PeakRecord::*field) const {
    if (!out) return E_POINTER;
    const PeakRecord* r = Record();
    if (!r) return E_INVALIDARG;
    *out = r->*field;
    return S_OK;
  }

  // Keeps the detector object alive; m_detector is the same object as its concrete class and adds
  // no reference.
  korvane::com::ComPtr<IZTMSPeakDetect> m_owner;
  ZTMSPeakDetect* m_detector;
  // Counts from 0, one less than the index given to the collection.
  int32_t m_index;
};
