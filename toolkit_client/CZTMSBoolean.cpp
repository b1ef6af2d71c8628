/*
 * Combines two spectra by handing one of three toolkit methods to the shared TwoSpectra helper.
 * The methods differ only in that member pointer, so tolerance and spectra are treated alike.
 */
#include "toolkit_client/CZTMSBoolean.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

LONG CZTMSBoolean::And(bool toleranceInDa, double tolerance, const CZTMassSpectrum& ms1, CZTMassSpectrum& ms2) {
  return ztclient::TwoSpectra(CLSID_ZTMSBoolean, &IZTMSBoolean::And, toleranceInDa, tolerance, ms1, ms2);
}

LONG CZTMSBoolean::Or(bool toleranceInDa, double tolerance, const CZTMassSpectrum& ms1, CZTMassSpectrum& ms2) {
  return ztclient::TwoSpectra(CLSID_ZTMSBoolean, &IZTMSBoolean::Or, toleranceInDa, tolerance, ms1, ms2);
}

// `ms2` is an operand and also receives the result, so keep a copy if its points are needed
// afterwards.
LONG CZTMSBoolean::Not(bool toleranceInDa, double tolerance, const CZTMassSpectrum& ms1, CZTMassSpectrum& ms2) {
  return ztclient::TwoSpectra(CLSID_ZTMSBoolean, &IZTMSBoolean::Not, toleranceInDa, tolerance, ms1, ms2);
}
