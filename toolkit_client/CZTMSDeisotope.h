// CZTMSDeisotope: replaces isotope clusters in a spectrum by their monoisotopic peaks, against an element table.
#pragma once

#include "toolkit/ZTControls.h"

class CZTElementIO;
class CZTMassSpectrum;
struct IZTMSDeisotope;

class CZTMSDeisotope {
 public:
  explicit CZTMSDeisotope(const CZTElementIO& table);
  ~CZTMSDeisotope();
  CZTMSDeisotope(const CZTMSDeisotope&) = delete;
  CZTMSDeisotope& operator=(const CZTMSDeisotope&) = delete;

  bool Deisotope(const char* adduct, const char* genericFormula, CZTMassSpectrum& ms, double daTolerance);
  bool DeisotopeCharged(const char* adduct, const char* genericFormula, LONG chargeState, CZTMassSpectrum& ms,
                        double daTolerance, bool accountForElectrons);
  bool DeisotopeExact(const char* adduct, const char* formula, LONG chargeState, CZTMassSpectrum& ms,
                      double daTolerance, bool accountForElectrons);
  bool DeisotopeApproximate(const char* adduct, const char* formula, LONG chargeState, CZTMassSpectrum& ms,
                            bool resolutionInDa, double resolution, bool toleranceInDa, double tolerance);

 private:
  template <class Call>
  bool Run(CZTMassSpectrum& ms, Call call);

  IZTMSDeisotope* m_p = nullptr;
};
