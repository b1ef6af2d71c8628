// The toolkit's table of elements, their isotopes and superatoms (named groups standing for a formula).
// Formula parsing, the composition search and the isotope cluster all work against one table.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/core/CElementData.h"

class CElementIO {
 public:
  static constexpr int32_t kMaxElements = 119;
  static constexpr int32_t kMaxIsotopes = 329;
  static constexpr int32_t kSuperatomKeyBase = 200000;

  enum SymbolKind { kNone = 0, kElement = 1, kIsotope = 2, kSuperatom = 3 };

  // DBE contribution of one atom by valence 0..8.
  static float DbeByValence(int32_t valence);

  // Adds or replaces an element with `count` isotopes (abundances in any common scale).
  bool SetElement(const std::string& symbol, const std::string& name, int32_t atomicNumber, int32_t valence,
                  int32_t count, const double* masses, const float* abundances);
  // First match: element rows by symbol or name (case counts), isotope symbols, superatom name or alias (case
  // ignored).
  bool FindSymbol(const std::string& text, int32_t& index, SymbolKind& kind) const;

  bool GetElementBySymbol(const std::string& text, CElementData& data);
  bool GetElementByAtomicNumber(int32_t atomicNumber, CElementData& data) const;
  bool GetElementByRow(int32_t row, CElementData& data) const;
  bool GetByKey(int32_t orderKey, CElementData& data);

  int32_t ElementCount() const { return static_cast<int32_t>(m_elements.size()); }
  int32_t IsotopeRowCount() const { return static_cast<int32_t>(m_isotopes.size()); }
  int32_t IsotopeCount(int32_t atomicNumber) const;
  bool GetIsotope(int32_t atomicNumber, int32_t index, CElementData& data) const;

  bool SetSuperatom(const std::string& name, const std::string& alias, const std::string& formula, int32_t valence);
  int32_t SuperatomCount() const { return static_cast<int32_t>(m_superatoms.size()); }
  bool GetSuperatom(const std::string& nameOrAlias, CElementData& data);
  bool GetSuperatomByIndex(int32_t index, CElementData& data);

  void Clear();
  void ClearElements();
  void ClearSuperatoms();

  bool ReadElementIni(const std::string& path, const std::string& section);
  bool WriteElementIni(const std::string& path, const std::string& section);
  bool ReadSuperatomIni(const std::string& path, const std::string& section);
  bool WriteSuperatomIni(const std::string& path, const std::string& section);

  // Grows with every change of the table; caches built from the table compare it to know they are stale.
  uint64_t Version() const { return m_version; }

 private:
  struct ElementRow {
    int32_t orderKey = 0;
    int32_t atomicNumber = 0;
    int32_t valence = 0;
    double chemicalMass = 0.0;
    int32_t isotopeCount = 0;
    std::string symbol, name;
    int32_t mostAbundant = -1;
  };
  struct IsotopeRow {
    int32_t orderKey = 0;
    int32_t atomicNumber = 0;
    double mass = 0.0;
    double abundance = 0.0;
    bool mostAbundant = false;
    std::string isotopeSymbol;
    int32_t elementRow = -1;
  };
  struct Superatom {
    int32_t orderKey = 0;
    double monoisotopicMass = 0.0, chemicalMass = 0.0;
    int32_t nominalMass = 0;
    float dbe = 0.0f;
    int32_t valence = 0;
    std::string name, alias, formula;
    bool computed = false;
    bool inProgress = false;  // guards formulas that name themselves, directly or through other superatoms
    uint64_t failedAt = 0;    // 1 + the table version at which making it ready failed; a change forgets it
  };

  void FillElement(const ElementRow& row, CElementData& data) const;
  void FillIsotope(const IsotopeRow& row, CElementData& data) const;
  bool MakeReady(Superatom& s);
  bool MakeReadyNested(size_t index);
  void FillSuperatom(const Superatom& s, CElementData& data) const;
  void Changed();
  void BuildIndex() const;
  bool ReadSection(const std::string& path, const std::string& section, class CIniSection& out) const;
  bool StoreSection(const std::string& path, const class CIniSection& section) const;

  std::vector<ElementRow> m_elements;
  std::vector<IsotopeRow> m_isotopes;
  std::vector<Superatom> m_superatoms;
  uint64_t m_version = 0;
  // Superatoms being made ready inside one another, the one first put off at the depth bound, and those left in
  // progress while they wait for it.
  int m_readyDepth = 0;
  size_t m_putOff = SIZE_MAX;
  std::vector<size_t> m_waiting;

  // Lookup indexes over the rows, rebuilt lazily after a change: the first matching row of each text or key.
  mutable bool m_indexValid = false;
  mutable std::unordered_map<std::string, int32_t> m_elementByText, m_isotopeByText, m_superatomByUpper;
  mutable std::unordered_map<int32_t, int32_t> m_elementByKey, m_isotopeByKey;
};
