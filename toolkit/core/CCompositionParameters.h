// What an elemental-composition search looks for: target mass, tolerance, modes and count ranges per symbol.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Holds the settings of a composition search, with one list of count ranges for elements and
// superatoms alike. The setters share SetRange, which updates the entry of a known symbol or
// appends a new one, while the getters share GetRange, which also asks for the right kind.
struct CElementRange {
  std::string symbol;
  int32_t minimum = 0;
  int32_t maximum = 0;
  bool isSuperatom = false;
  int32_t orderKey = 0;
};

class CCompositionParameters {
 public:
  enum MassMode { MonoisotopicMass = 0, ChemicalMass = 1, NominalMass = 2 };
  enum ElectronMode { OddEvenElectron = 0, OddElectron = 1, EvenElectron = 2 };

  double mass = 0.0;
  bool toleranceInDa = true;
  // Half-width of the window, in Da or in ppm of mass as toleranceInDa says; the search multiplies
  // it by the absolute charge when that is not 0.
  double tolerance = 0.0;
  int32_t massMode = MonoisotopicMass;
  bool accountForElectrons = false;
  int32_t chargeState = 0;
  int32_t maximumResults = 100;  // 0 or less: no limit
  float dbeMinimum = -0.5f;
  float dbeMaximum = 50.0f;
  int32_t electronMode = OddEvenElectron;
  std::vector<CElementRange> ranges;

  void SetElement(const std::string& symbol, int32_t minimum, int32_t maximum) {
    SetRange(symbol, minimum, maximum, false);
  }
  void SetSuperatom(const std::string& name, int32_t minimum, int32_t maximum) {
    SetRange(name, minimum, maximum, true);
  }
  bool GetElement(const std::string& symbol, int32_t& minimum, int32_t& maximum) const {
    return GetRange(symbol, false, minimum, maximum);
  }
  bool GetSuperatom(const std::string& name, int32_t& minimum, int32_t& maximum) const {
    return GetRange(name, true, minimum, maximum);
  }
  // Both remove every range, of either kind.
  void ClearElements() { ranges.clear(); }
  void ClearSuperatoms() { ranges.clear(); }

 private:
  void SetRange(const std::string& symbol, int32_t minimum, int32_t maximum, bool superatom) {
    // Matches by symbol alone, so setting a superatom under an element's symbol turns that entry
    // into a superatom, and GetElement no longer finds it.
    for (auto& r : ranges) {
      if (r.symbol == symbol) {
        r.minimum = minimum;
        r.maximum = maximum;
        r.isSuperatom = superatom;
        return;
      }
    }
    ranges.push_back({symbol, minimum, maximum, superatom, 0});
  }
  // On false, minimum and maximum keep the caller's values.
  bool GetRange(const std::string& symbol, bool superatom, int32_t& minimum, int32_t& maximum) const {
    for (const auto& r : ranges) {
      if (r.isSuperatom == superatom && r.symbol == symbol) {
        minimum = r.minimum;
        maximum = r.maximum;
        return true;
      }
    }
    return false;
  }
};
