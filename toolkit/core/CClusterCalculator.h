// Isotope patterns of formulas and ions: per-symbol patterns built by repeated squaring and cached, convolved
// into the formula's pattern with peaks closer than the resolution merged.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "toolkit/core/CCluster.h"

class CElementIO;
class CMassSpectrum;

class CClusterCalculator {
 public:
  static constexpr double kElectronMass = 0.000548447;

  // The table must outlive the calculator (the COM object keeps its owner alive).
  explicit CClusterCalculator(CElementIO& table) : m_table(table) {}

  bool Compute(const std::string& formula, double threshold, bool resolutionInDa, double resolution,
               CMassSpectrum& spectrum, int32_t& peaks);
  bool ComputeCharged(const std::string& formula, const std::string& adduct, int32_t chargeState, double threshold,
                      bool resolutionInDa, double resolution, CMassSpectrum& spectrum, bool accountForElectrons,
                      int32_t& peaks);
  // The sum of the patterns of the formula list, each scaled to its relative amount, merged within the resolution
  // and normalised to 100. The spectrum must be a centroid spectrum.
  bool ComputeFormulae(double threshold, bool resolutionInDa, double resolution, CMassSpectrum& spectrum,
                       bool accountForElectrons, int32_t& peaks);
  // The ion's formula text: the formula plus (positive charge) or minus (negative charge) |charge| times the
  // adduct; the formula itself without adduct or charge. False when either does not parse or a count would fall
  // below 0 (a negative ion can only lose atoms the formula has).
  bool IonFormula(const std::string& formula, const std::string& adduct, int32_t chargeState, std::string& ion);
  void AddFormula(const std::string& formula, const std::string& adduct, int32_t chargeState, double amount);
  void ClearFormulae() { m_formulae.clear(); }
  int32_t FormulaCount() const { return static_cast<int32_t>(m_formulae.size()); }

  // Pair sums one convolution may take: beyond it a pattern is refused rather than computed for hours (a
  // million sulphur atoms at a resolution where nothing merges, say). The default takes a few seconds.
  void SetMaxPairSums(double pairs) { m_maxPairSums = pairs; }

  // The pattern of n atoms of one symbol at the given resolution.
  bool SymbolPattern(const std::string& symbol, int64_t n, const CCluster::Resolution& res, CCluster& pattern);

 private:
  struct Entry {
    std::string formula, adduct;
    int32_t chargeState;
    double amount;
  };
  // Levels k hold the pattern of 2^k atoms. They are merged at the resolution they were built with, so the
  // resolution is part of the key.
  using Key = std::tuple<std::string, bool, double>;

  bool Affordable(const CCluster& a, const CCluster& b) const {
    return static_cast<double>(a.masses.size()) * static_cast<double>(b.masses.size()) <= m_maxPairSums;
  }

  CElementIO& m_table;
  double m_maxPairSums = 2.5e8;
  uint64_t m_tableVersion = 0;
  std::map<Key, std::vector<CCluster>> m_cache;
  std::vector<Entry> m_formulae;
};
