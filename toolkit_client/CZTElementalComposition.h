// CZTElementalComposition: runs the toolkit's elemental-composition search for one target mass and returns its
// hits as plain records; a caller's progress function can stop a long search.
#pragma once

#include <string>
#include <vector>

#include "toolkit/ZTControls.h"

class CZTElementIO;

class CZTElementalComposition {
 public:
  enum ZTMassMode { MonoisotopicMass = 0, ChemicalMass = 1, NominalMass = 2 };
  enum ZTElectronMode { OddEvenElectron = 0, OddElectron = 1, EvenElectron = 2 };
  // Called every 100000 tries with the user value, the tries and the formulas found; false stops the search.
  using ProgressFunction = bool (*)(void* user, LONG tries, LONG totalResults);

  class CParameters {
   public:
    CParameters();
    virtual ~CParameters();
    CParameters(const CParameters&) = delete;
    CParameters& operator=(const CParameters&) = delete;
    operator IDispatch*() const;

    void SetMass(double mass);
    void SetTolerance(bool toleranceInDa, double tolerance);
    void SetDBERange(float minimum, float maximum);
    void SetMaxResults(LONG maximum);
    void SetMassMode(ZTMassMode mode);
    void SetElectronMode(ZTElectronMode mode);
    void SetAccountForElectrons(bool account);
    void SetChargeState(LONG charge);
    void ClearElements();
    void SetElement(const char* symbol, LONG minimum, LONG maximum);
    void ClearSuperatoms();
    void SetSuperatom(const char* name, LONG minimum, LONG maximum);

   private:
    IZTElementalParameters* m_p = nullptr;
  };

  class CResult {
   public:
    double CalculatedMass() const { return m_calculatedMass; }
    float DoubleBondEquivalent() const { return m_dbe; }
    double AbsoluteError() const { return m_absoluteError; }
    double mDaError() const { return m_mDaError; }
    double ppmError() const { return m_ppmError; }
    const std::string& Formula() const { return m_formula; }

   private:
    friend class CZTElementalComposition;
    double m_calculatedMass = 0.0;
    float m_dbe = 0.0f;
    double m_absoluteError = 0.0;
    double m_mDaError = 0.0;
    double m_ppmError = 0.0;
    std::string m_formula;
  };

  // False when the search could not run; a search stopped by `progress` succeeds with the hits found so far.
  static bool Compute(const CZTElementIO& table, const CParameters& parameters, std::vector<CResult>& results,
                      LONG& resultCount, LONG& totalResults, LONG& tries, ProgressFunction progress, void* user);

 protected:
  CZTElementalComposition() = default;
  virtual ~CZTElementalComposition() = default;
};
