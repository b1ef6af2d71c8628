// CZTIsoCluster: isotope patterns of formulas, ions and mixtures against an element table, into a
// CZTMassSpectrum.
#pragma once

#include "toolkit/ZTControls.h"

class CZTElementIO;
class CZTMassSpectrum;

class CZTIsoCluster {
 public:
  // Hands the table's COM object to the toolkit once; there is no way to set another table later,
  // so a different one needs a new instance.
  explicit CZTIsoCluster(const CZTElementIO& table);
  ~CZTIsoCluster();
  CZTIsoCluster(const CZTIsoCluster&) = delete;
  CZTIsoCluster& operator=(const CZTIsoCluster&) = delete;

  bool Compute(const char* formula, LONG& peaks, CZTMassSpectrum& result, double threshold, bool resolutionInDa,
               double resolution);
  bool Compute(const char* formula, const char* adduct, LONG chargeState, LONG& peaks, CZTMassSpectrum& result,
               double threshold, bool resolutionInDa, double resolution, bool accountForElectrons);
  void ClearFormulae();
  void AddFormula(const char* formula, const char* adduct, LONG chargeState, double relativeAmount);
  bool ComputeFormulae(LONG& peaks, CZTMassSpectrum& result, double threshold, bool resolutionInDa, double resolution,
                       bool accountForElectrons);

 private:
  // Declared here but defined in the .cpp, which works because only the methods there use it. A
  // caller in another source file would not link.
  template <class Call>
  bool Run(LONG& peaks, CZTMassSpectrum& result, Call call);

  // Owned, and null if creation failed; the methods then do nothing or return false.
  IZTIsoCluster* m_p = nullptr;
};
