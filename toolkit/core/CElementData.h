// The record every lookup of the element table fills: one element, one isotope or one superatom.
#pragma once

#include <cstdint>
#include <string>

class CElementData {
 public:
  virtual ~CElementData() = default;

  int32_t orderKey = -1;
  bool isIsotope = false;
  bool isSuperatom = false;
  int32_t atomicNumber = 0;
  double monoisotopicMass = 0.0;
  double chemicalMass = 0.0;
  int32_t nominalMass = 0;
  double abundance = 0.0;
  int32_t valence = 0;
  float dbeContribution = 0.0f;
  int32_t isotopeCount = 0;
  std::string name;
  std::string alias;
  std::string symbol;
  std::string isotopeSymbol;
  std::string formula;
};
