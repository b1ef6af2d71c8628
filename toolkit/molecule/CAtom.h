// An atom of a connection table. It owns the bond records that start at it. The atomic number, valence and
// implicit hydrogen count are derived from the symbol and bonds on first read when stored as 0, then cached.
#pragma once

#include "toolkit/molecule/CBond.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The element symbol table of the molecule model: row n is the element of atomic number n (1..103), row 0 "?".
struct MoleculeElement {
  const char* symbol;
  int32_t atomicNumber;
  int32_t nominalMass;
  int16_t defaultValence;
};
inline constexpr int kMoleculeElementCount = 104;
const MoleculeElement& MoleculeElementRow(int atomicNumber);
// Exact, case-sensitive lookup of a symbol after its leading decimal digits ("13C" as "C"); row 0 when unknown.
const MoleculeElement& FindMoleculeElement(const std::string& symbol);

class CAtom {
 public:
  CAtom() = default;
  CAtom(const CAtom& other);  // copies every field and owns copies of the bond records
  CAtom& operator=(const CAtom&) = delete;
  virtual ~CAtom() = default;

  int32_t GetIndex() const { return m_index; }
  void SetIndex(int32_t index) { m_index = index; }
  int32_t GetAtomicNumber();
  bool SetAtomicNumber(int32_t number);  // 1..103
  float GetX() const { return m_x; }
  float GetY() const { return m_y; }
  float GetZ() const { return m_z; }
  void SetX(float v) { m_x = v; }
  void SetY(float v) { m_y = v; }
  void SetZ(float v) { m_z = v; }
  const std::string& GetSymbol() const { return m_symbol; }
  void SetSymbol(const std::string& symbol) { m_symbol = symbol; }
  int16_t GetIsotope() const { return m_isotope; }
  void SetIsotope(int16_t v) { m_isotope = v; }
  int16_t GetCharge() const { return m_charge; }
  void SetCharge(int16_t v) { m_charge = v; }
  int16_t GetStereoParity() const { return m_stereoParity; }
  bool SetStereoParity(int16_t parity);  // 0..3
  int16_t GetHydrogenCount();
  void SetHydrogenCount(int16_t v) { m_hydrogenCount = v; }
  int16_t GetValence();
  void SetValence(int16_t v) { m_valence = v; }
  int32_t GetRank() const { return m_rank; }
  void SetRank(int32_t rank) { m_rank = rank; }

  // Takes ownership and appends, unless that very record is already in the list.
  void AddBond(std::unique_ptr<CBond> bond);
  // Removes (and destroys) a record by identity; false when it is not in the list.
  bool RemoveBond(const CBond* bond);
  // Takes a record out of the list by identity and hands it over; null when it is not in the list.
  std::unique_ptr<CBond> ReleaseBond(const CBond* bond);
  // Destroys every record that starts or ends at one of `atoms` (sorted by address).
  void RemoveBondsTouching(const std::vector<const CAtom*>& atoms);
  int BondCount() const { return static_cast<int>(m_bonds.size()); }
  CBond* GetBond(int position) const;
  bool IsConnectedTo(const CAtom* other) const;
  void SortBondsByToAtomIndex();

 private:
  int32_t m_index = 0;
  int32_t m_atomicNumber = 0;
  float m_x = 0.0f, m_y = 0.0f, m_z = 0.0f;
  std::string m_symbol;
  int16_t m_isotope = 0;
  int16_t m_charge = 0;
  int16_t m_stereoParity = 0;
  int16_t m_hydrogenCount = -1;
  int16_t m_valence = 0;
  int32_t m_rank = 0;
  std::vector<std::unique_ptr<CBond>> m_bonds;
};
