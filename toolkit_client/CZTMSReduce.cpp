#include "toolkit_client/CZTMSReduce.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

LONG CZTMSReduce::Reduce(bool massWeight, LONG largestPeaks, LONG massWindowWidth, CZTMassSpectrum& ms) {
  LONG n = 0;
  HRESULT hr = ztclient::CallOnce<IZTMSReduce>(
      CLSID_ZTMSReduce,
      [&](IZTMSReduce* p, IDispatch* d) {
        return p->Reduce(d, ztclient::ToVariantBool(massWeight), largestPeaks, massWindowWidth, &n);
      },
      ms);
  return ztclient::CountOf(hr, n);
}
