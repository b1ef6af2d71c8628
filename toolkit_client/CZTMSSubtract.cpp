#include "toolkit_client/CZTMSSubtract.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

LONG CZTMSSubtract::Subtract(bool toleranceInDa, double tolerance, const CZTMassSpectrum& ms1, CZTMassSpectrum& ms2) {
  return ztclient::TwoSpectra(CLSID_ZTMSSubtract, &IZTMSSubtract::Subtract, toleranceInDa, tolerance, ms1, ms2);
}
