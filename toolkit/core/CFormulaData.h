// A parsed formula: its distinct symbols with counts, masses, DBE and the standard (ordered) formula text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFormulaData {
 public:
  static constexpr int32_t kMaxSymbols = 100;

  struct Symbol {
    int32_t count = 0;
    int32_t atomicNumber = 0;  // 0 for a superatom; the element's number for an isotope symbol
    std::string text;          // as written in the formula
  };

  virtual ~CFormulaData() = default;

  int32_t SymbolCount() const { return static_cast<int32_t>(symbols.size()); }
  // Resizes the symbol entries; new ones are empty.
  void SetSymbolCount(int32_t n) { symbols.resize(n < 0 ? 0 : static_cast<size_t>(n)); }

  std::string standardFormula;
  double monoisotopicMass = 0.0;
  double chemicalMass = 0.0;
  int32_t nominalMass = 0;
  float dbe = 0.0f;
  std::vector<Symbol> symbols;  // in order of first appearance
};
