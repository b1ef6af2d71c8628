/*
 * Hands the toolkit's Add method to the shared TwoSpectra helper, which makes the call; nothing is
 * kept between calls.
 */
#include "toolkit_client/CZTMSAdd.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

LONG CZTMSAdd::Add(bool toleranceInDa, double tolerance, const CZTMassSpectrum& ms1, CZTMassSpectrum& ms2) {
  return ztclient::TwoSpectra(CLSID_ZTMSAdd, &IZTMSAdd::Add, toleranceInDa, tolerance, ms1, ms2);
}
