#include "toolkit_client/CZTMSLargestPeaks.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

LONG CZTMSLargestPeaks::LargestPeaks(LONG count, CZTMassSpectrum& ms) {
  LONG n = 0;
  HRESULT hr = ztclient::CallOnce<IZTMSLargestPeaks>(
      CLSID_ZTMSLargestPeaks, [&](IZTMSLargestPeaks* p, IDispatch* d) { return p->LargestPeaks(count, d, &n); }, ms);
  return ztclient::CountOf(hr, n);
}
