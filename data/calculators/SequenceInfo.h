// The fragment-ion engine: a peptide sequence turned into the masses of its ion series for every charge state,
// with the internal fragments, read back per position or as the ion calculator's result table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/calculators/CalculatorEnums.h"

// Ion calculation option flags.
enum : long {
  ION_A = 0x1,
  ION_B = 0x2,
  ION_C = 0x4,
  ION_X = 0x8,
  ION_Y = 0x10,
  ION_YCAP = 0x20,
  ION_Z = 0x40,
  ION_IMMONIUM = 0x80,
  ION_COMPOSITION = 0x100,
  ION_LADDER_C = 0x200,
  ION_LADDER_N = 0x400,
  ION_LOSS_H2O = 0x800,
  ION_LOSS_H3PO4 = 0x1000,
  ION_LOSS_NH3 = 0x2000,
  ION_LOSS_SOCH4 = 0x4000,
  ION_B_PLUS_H2O = 0x8000,
  ION_SAT_D = 0x10000,
  ION_SAT_V = 0x20000,
  ION_SAT_W = 0x40000,
  ION_INTERNAL = 0x80000,
};

// The ion series of one position, in the order of a symbol item's arrays.
enum EIonSeries {
  eIonA = 0,
  eIonB,
  eIonC,
  eIonX,
  eIonY,
  eIonYcap,
  eIonZ,
  eIonDA,
  eIonDB,
  eIonV,
  eIonWA,
  eIonWB,
  eIonBNoH2O,
  eIonANoNH3,
  eIonBNoNH3,
  eIonYNoNH3,
  eIonANoH3PO4,
  eIonBNoH3PO4,
  eIonYNoH3PO4,
  eIonBNoSOCH4,
  eIonYNoSOCH4,
  eIonPeelBH2O,
  eIonLadderC,
  eIonLadderN,
  eIonSeriesCount
};

// Why the last calculation was refused.
enum ECalcFailure {
  eCalcOk = 0,
  eCalcUnknownSymbol,  // a character that no table row carries
  eCalcNoMassData,     // a residue, a weighed branch or a group without its mass
  eCalcTooLarge,       // more stored values than one calculation may hold
  eCalcBadTerminal,    // a terminal-group index outside its range
};

// Fixed masses: the hydrogen atom (also the charge increment) and water.
inline constexpr double kHydrogenAver = 1.00797;
inline constexpr double kHydrogenMono = 1.007825;
inline constexpr double kWaterAver = 18.01534;
inline constexpr double kWaterMono = 18.01056;

// The most values (ion and internal-fragment cells over all charge states) one calculation stores.
inline constexpr uint64_t kMaxStoredValues = 16u << 20;

// One residue position and all of its ion masses; index z - 1 of a series holds charge state z.
class CSymbolItemInfo {
 public:
  CSymbolItemInfo() = default;
  CSymbolItemInfo(char symbol, int tableIndex) : m_symbol(symbol), m_tableIndex(tableIndex) {}

  char GetSymbol() const { return m_symbol; }
  int GetInfoTableIndex() const { return m_tableIndex; }
  double GetIIons() const { return m_immonium; }
  void SetIIons(double value) { m_immonium = value; }
  double GetMIons() const { return m_composition; }
  void SetMIons(double value) { m_composition = value; }

  // -1.0 beyond what the series holds.
  double GetIons(EIonSeries series, int z) const;
  // Grows the series to z values (new ones 0) when it is shorter.
  void SetIons(EIonSeries series, double value, int z);
  int GetIonCount(EIonSeries series) const;

#define SYMBOL_SERIES(Name, Series)                            \
  double Get##Name(int z) const { return GetIons(Series, z); } \
  void Set##Name(double value, int z) { SetIons(Series, value, z); }
  SYMBOL_SERIES(AIons, eIonA)
  SYMBOL_SERIES(BIons, eIonB)
  SYMBOL_SERIES(CIons, eIonC)
  SYMBOL_SERIES(XIons, eIonX)
  SYMBOL_SERIES(YIons, eIonY)
  SYMBOL_SERIES(YcapIons, eIonYcap)
  SYMBOL_SERIES(ZIons, eIonZ)
  SYMBOL_SERIES(DAIons, eIonDA)
  SYMBOL_SERIES(DBIons, eIonDB)
  SYMBOL_SERIES(VIons, eIonV)
  SYMBOL_SERIES(WAIons, eIonWA)
  SYMBOL_SERIES(WBIons, eIonWB)
  SYMBOL_SERIES(BNoH2OIons, eIonBNoH2O)
  SYMBOL_SERIES(ANoNH3Ions, eIonANoNH3)
  SYMBOL_SERIES(BNoNH3Ions, eIonBNoNH3)
  SYMBOL_SERIES(YNoNH3Ions, eIonYNoNH3)
  SYMBOL_SERIES(ANoH3PO4Ions, eIonANoH3PO4)
  SYMBOL_SERIES(BNoH3PO4Ions, eIonBNoH3PO4)
  SYMBOL_SERIES(YNoH3PO4Ions, eIonYNoH3PO4)
  SYMBOL_SERIES(BNoSOCH4Ions, eIonBNoSOCH4)
  SYMBOL_SERIES(YNoSOCH4Ions, eIonYNoSOCH4)
  SYMBOL_SERIES(PeelBH2OIons, eIonPeelBH2O)
  SYMBOL_SERIES(LadderCtermIons, eIonLadderC)
  SYMBOL_SERIES(LadderNtermIons, eIonLadderN)
#undef SYMBOL_SERIES

 private:
  char m_symbol = 0;
  int m_tableIndex = -1;
  double m_immonium = -1.0;
  double m_composition = -1.0;
  std::array<std::vector<double>, eIonSeriesCount> m_series;
};

// One internal fragment; index z - 1 holds charge state z, -1.0 where the fragment cannot lose that group.
class CIntFragmMultChargeItemInfo {
 public:
  CIntFragmMultChargeItemInfo() = default;
  CIntFragmMultChargeItemInfo(const std::string& sequence, const std::vector<double>& a, const std::vector<double>& b,
                              const std::vector<double>& bNoNH3, const std::vector<double>& bNoH2O)
      : m_sequence(sequence), m_a(a), m_b(b), m_bNoNH3(bNoNH3), m_bNoH2O(bNoH2O) {}

  const std::string& GetSequence() const { return m_sequence; }
  int GetMaxCharge() const { return static_cast<int>(m_b.size()); }
  const std::vector<double>& GetAIons() const { return m_a; }
  const std::vector<double>& GetBIons() const { return m_b; }
  const std::vector<double>& GetBNoNH3Ions() const { return m_bNoNH3; }
  const std::vector<double>& GetBNoH2OIons() const { return m_bNoH2O; }

 private:
  std::string m_sequence;
  std::vector<double> m_a, m_b, m_bNoNH3, m_bNoH2O;
};

class CSequenceInfo {
 public:
  CSequenceInfo() = default;

  // Parses the sequence over the amino-acid table and computes every series the options ask for, up to the
  // charge limit (1: singly charged only; 0: no limit). False when refused; `GetFailure` says why, and the
  // positions and internal fragments are then empty.
  bool CalculateFragmentation(const std::string& sequence, long const& options, double nTermAver, double nTermMono,
                              double cTermAver, double cTermMono, EMass massType, int pyroGlu, int maxCharge);

  // Empties the positions and internal fragments and records why a calculation was refused.
  bool RefuseCalculation(ECalcFailure failure) { return Refuse(failure); }
  ECalcFailure GetFailure() const { return m_failure; }
  // The refused character and its position (unknown symbol), or -1.
  int GetFailurePosition() const { return m_failurePosition; }
  char GetFailureChar() const { return m_failureChar; }

  int GetNumberOfSymbols() const { return m_n; }
  int GetIonTypeNum() const { return m_ionTypeCount; }
  int GetCalculatedCharge() const { return m_calculatedCharge; }
  double GetTotalMassAver() const { return m_totalAver; }
  double GetTotalMassMono() const { return m_totalMono; }
  long GetOptions() const { return m_options; }
  EMass GetMassType() const { return m_massType; }

  // The value of a series at a position for charge state z; -1.0 where there is none.
  double GetIon(int position, EIonSeries series, int z) const;
  char GetSymbol(int position) const;
  double GetImmoniumIon(int position) const;
  double GetCompositionIon(int position) const;
  // A copy of a position as a symbol item; false outside the sequence.
  bool GetSymbolItem(int position, CSymbolItemInfo& out) const;

  // The result table: one header per column, the row labels "Ions(charge)" and one symbol per position, and
  // values[c][i + 1] for position i (element 0 unused), with one column per charge state 1 to `maxCharge` in
  // each selected series. With `maxCharge` = `GetCalculatedCharge` the column count is `GetIonTypeNum`.
  bool GetSymbolInfo(std::vector<std::vector<double>>& values, std::vector<std::string>& headers,
                     std::vector<std::string>& rowLabels, int maxCharge) const;

  int GetNumberOfIntFrags() const { return static_cast<int>(m_fragments.size()); }
  int GetNumberOfIntFragRows() const;
  bool GetIntrnlFragmInfoItem(int index, CIntFragmMultChargeItemInfo* out) const;
  bool GetIntrnlFragmSeq(int index, std::string& out) const;
  bool GetIntrnlFragmMaxCharge(int index, int& out) const;
  bool GetIntrnlFragmAIons(int index, double& out, int charge) const;
  bool GetIntrnlFragmBIons(int index, double& out, int charge) const;
  bool GetIntrnlFragmBNoNH3Ions(int index, double& out, int charge) const;
  bool GetIntrnlFragmBNoH2OIons(int index, double& out, int charge) const;

  // The column header texts, by order of the result table.
  static const char* const kHeaderTexts[];

 private:
  struct Fragment {
    int start;  // in the sequence
    int length;
    int charge;
    size_t offset;  // of its four series (a, b, b - NH3, b - H2O) in m_fragmentValues, each `charge` long
  };

  void Clear();
  bool Refuse(ECalcFailure failure);
  double& Cell(int position, EIonSeries series, int z) {
    return m_values[(static_cast<size_t>(position) * eIonSeriesCount + series) * m_stride + (z - 1)];
  }
  void Store(int position, EIonSeries series, double m1, int charge, double h);
  int CalculateInternFragmIons(int pyroGlu, int maxCharge);
  bool GetIntrnlFragmValue(int index, int series, double& out, int charge) const;

  std::string m_sequence;
  std::vector<int> m_rows;  // table row of each position
  int m_n = 0;
  long m_options = 0;
  int m_ionTypeCount = 0;
  int m_calculatedCharge = 0;
  EMass m_massType = eMassAverage;
  double m_totalAver = 0;
  double m_totalMono = 0;

  // Every series of every position, `m_stride` charge states each, -1.0 where nothing is stored.
  int m_stride = 0;
  std::vector<double> m_values;
  std::vector<double> m_immonium;
  std::vector<double> m_composition;

  std::vector<Fragment> m_fragments;
  std::vector<double> m_fragmentValues;

  ECalcFailure m_failure = eCalcOk;
  int m_failurePosition = -1;
  char m_failureChar = 0;
};
