/*
 * Looks up elements in a fixed table and implements an atom that owns its bonds. An atomic number
 * or valence of 0 means not set, and its getter then finds the symbol in the table and fills in
 * whichever of the two is unset. GetHydrogenCount builds on the valence, the charge and the orders
 * of the bonds held, and keeps what it finds. These getters thus change the atom, and a hydrogen
 * count other than 0 is returned without another look at the bonds.
 */
#include "toolkit/molecule/CAtom.h"

#include <algorithm>
#include <cstring>

namespace {

// MoleculeElementRow uses the atomic number as the index, so the rows must stay in that order. Row
// 0 stands for an unknown element; its atomic number 0 is what the getters below test for.
const MoleculeElement kElements[kMoleculeElementCount] = {
    {"?", 0, 0, 0},      {"H", 1, 1, 1},      {"He", 2, 4, 0},     {"Li", 3, 6, 1},     {"Be", 4, 9, 2},
    {"B", 5, 11, 3},     {"C", 6, 12, 4},     {"N", 7, 14, 3},     {"O", 8, 16, 2},     {"F", 9, 19, 1},
    {"Ne", 10, 20, 0},   {"Na", 11, 23, 1},   {"Mg", 12, 24, 2},   {"Al", 13, 27, 3},   {"Si", 14, 28, 4},
    {"P", 15, 31, 5},    {"S", 16, 32, 2},    {"Cl", 17, 35, 1},   {"Ar", 18, 40, 0},   {"K", 19, 39, 0},
    {"Ca", 20, 40, 0},   {"Sc", 21, 45, 0},   {"Ti", 22, 48, 0},   {"V", 23, 51, 0},    {"Cr", 24, 52, 0},
    {"Mn", 25, 55, 0},   {"Fe", 26, 56, 0},   {"Co", 27, 59, 0},   {"Ni", 28, 58, 0},   {"Cu", 29, 63, 0},
    {"Zn", 30, 64, 0},   {"Ga", 31, 69, 0},   {"Ge", 32, 74, 0},   {"As", 33, 75, 0},   {"Se", 34, 80, 0},
    {"Br", 35, 79, 1},   {"Kr", 36, 84, 0},   {"Rb", 37, 85, 0},   {"Sr", 38, 88, 0},   {"Y", 39, 89, 0},
    {"Zr", 40, 90, 0},   {"Nb", 41, 93, 0},   {"Mo", 42, 98, 0},   {"Tc", 43, 97, 0},   {"Ru", 44, 102, 0},
    {"Rh", 45, 103, 0},  {"Pd", 46, 106, 0},  {"Ag", 47, 107, 0},  {"Cd", 48, 114, 0},  {"In", 49, 115, 0},
    {"Sn", 50, 120, 0},  {"Sb", 51, 121, 0},  {"Te", 52, 130, 0},  {"I", 53, 127, 1},   {"Xe", 54, 132, 0},
    {"Cs", 55, 133, 0},  {"Ba", 56, 138, 0},  {"La", 57, 139, 0},  {"Ce", 58, 140, 0},  {"Pr", 59, 141, 0},
    {"Nd", 60, 142, 0},  {"Pm", 61, 147, 0},  {"Sm", 62, 152, 0},  {"Eu", 63, 153, 0},  {"Gd", 64, 158, 0},
    {"Tb", 65, 159, 0},  {"Dy", 66, 164, 0},  {"Ho", 67, 165, 0},  {"Er", 68, 166, 0},  {"Tm", 69, 169, 0},
    {"Yb", 70, 174, 0},  {"Lu", 71, 175, 0},  {"Hf", 72, 180, 0},  {"Ta", 73, 181, 0},  {"W", 74, 184, 0},
    {"Re", 75, 187, 0},  {"Os", 76, 192, 0},  {"Ir", 77, 193, 0},  {"Pt", 78, 195, 0},  {"Au", 79, 197, 0},
    {"Hg", 80, 202, 0},  {"Tl", 81, 205, 0},  {"Pb", 82, 208, 0},  {"Bi", 83, 209, 0},  {"Po", 84, 209, 0},
    {"At", 85, 210, 1},  {"Rn", 86, 222, 0},  {"Fr", 87, 223, 0},  {"Ra", 88, 226, 0},  {"Ac", 89, 227, 0},
    {"Th", 90, 232, 0},  {"Pa", 91, 231, 0},  {"U", 92, 238, 0},   {"Np", 93, 237, 0},  {"Pu", 94, 244, 0},
    {"Am", 95, 243, 0},  {"Cm", 96, 247, 0},  {"Bk", 97, 247, 0},  {"Cf", 98, 251, 0},  {"Es", 99, 252, 0},
    {"Fm", 100, 257, 0}, {"Md", 101, 258, 0}, {"No", 102, 259, 0}, {"Lr", 103, 257, 0},
};

}  // namespace

const MoleculeElement& MoleculeElementRow(int atomicNumber) {
  return (atomicNumber >= 0 && atomicNumber < kMoleculeElementCount) ? kElements[atomicNumber] : kElements[0];
}

// Leading digits are skipped, so "13C" finds C. The rest must match whole and in case: "CL" does
// not find Cl. An empty or unknown symbol gives row 0.
const MoleculeElement& FindMoleculeElement(const std::string& symbol) {
  size_t start = 0;
  while (start < symbol.size() && symbol[start] >= '0' && symbol[start] <= '9') ++start;
  const char* name = symbol.c_str() + start;
  for (int n = 1; n < kMoleculeElementCount; ++n)
    if (std::strcmp(kElements[n].symbol, name) == 0) return kElements[n];
  return kElements[0];
}

CAtom::CAtom(const CAtom& other)
    : m_index(other.m_index),
      m_atomicNumber(other.m_atomicNumber),
      m_x(other.m_x),
      m_y(other.m_y),
      m_z(other.m_z),
      m_symbol(other.m_symbol),
      m_isotope(other.m_isotope),
      m_charge(other.m_charge),
      m_stereoParity(other.m_stereoParity),
      m_hydrogenCount(other.m_hydrogenCount),
      m_valence(other.m_valence),
      m_rank(other.m_rank) {
  // The copy gets bond records of its own. RemoveBond and ReleaseBond compare addresses, so a bond
  // pointer taken from other finds nothing in the copy.
  m_bonds.reserve(other.m_bonds.size());
  for (const auto& bond : other.m_bonds) m_bonds.push_back(std::make_unique<CBond>(*bond));
}

int32_t CAtom::GetAtomicNumber() {
  if (m_atomicNumber == 0) {
    const MoleculeElement& row = FindMoleculeElement(m_symbol);
    if (row.atomicNumber != 0) {
      m_atomicNumber = row.atomicNumber;
      if (m_valence == 0) m_valence = row.defaultValence;
    }
  }
  return m_atomicNumber;
}

bool CAtom::SetAtomicNumber(int32_t number) {
  // 103 is the last row of the table. The symbol and valence are left alone.
  if (number < 1 || number > 103) return false;
  m_atomicNumber = number;
  return true;
}

bool CAtom::SetStereoParity(int16_t parity) {
  if (parity < 0 || parity > 3) return false;
  m_stereoParity = parity;
  return true;
}

int16_t CAtom::GetValence() {
  if (m_valence == 0) {
    const MoleculeElement& row = FindMoleculeElement(m_symbol);
    if (row.atomicNumber != 0) {
      m_valence = row.defaultValence;
      if (m_atomicNumber == 0) m_atomicNumber = row.atomicNumber;
    }
  }
  return m_valence;
}

int16_t CAtom::GetHydrogenCount() {
  // 0 stands for not yet known, so an atom found to have no hydrogens is worked out again at each
  // call.
  if (m_hydrogenCount != 0) return m_hydrogenCount;
  float bondOrders = 0.0f;
  for (const auto& bond : m_bonds) bondOrders += bond->GetOrder();
  // The valence rises in steps of two until it covers the bond orders. With S, default 2, charge 0
  // and orders adding up to 5, v goes 2, 4, 6 and one hydrogen is left. The cast drops a fraction.
  float v = static_cast<float>(GetValence() + m_charge);
  while (v < bondOrders) v += 2.0f;
  m_hydrogenCount = static_cast<int16_t>(v - bondOrders);
  return m_hydrogenCount;
}

void CAtom::AddBond(std::unique_ptr<CBond> bond) {
  if (!bond) return;
  // Matching is by address. Without the release the parameter would delete a bond that m_bonds
  // still holds.
  for (const auto& existing : m_bonds)
    if (existing.get() == bond.get()) {
      (void)bond.release();  // that very record is already ours
      return;
    }
  m_bonds.push_back(std::move(bond));
}

bool CAtom::RemoveBond(const CBond* bond) {
  auto it = std::find_if(m_bonds.begin(), m_bonds.end(), [&](const auto& b) { return b.get() == bond; });
  if (it == m_bonds.end()) return false;
  // Erasing deletes the bond, so the caller's pointer is dead from here on; ReleaseBond takes it
  // out alive.
  m_bonds.erase(it);
  return true;
}

void CAtom::RemoveBondsTouching(const std::vector<const CAtom*>& atoms) {
  // The binary search needs atoms sorted by address; in an unsorted list an end could be missed
  // and its bond would stay.
  const auto touches = [&](const std::unique_ptr<CBond>& b) {
    return std::binary_search(atoms.begin(), atoms.end(), static_cast<const CAtom*>(b->GetFromAtom())) ||
           std::binary_search(atoms.begin(), atoms.end(), static_cast<const CAtom*>(b->GetToAtom()));
  };
  m_bonds.erase(std::remove_if(m_bonds.begin(), m_bonds.end(), touches), m_bonds.end());
}

std::unique_ptr<CBond> CAtom::ReleaseBond(const CBond* bond) {
  auto it = std::find_if(m_bonds.begin(), m_bonds.end(), [&](const auto& b) { return b.get() == bond; });
  if (it == m_bonds.end()) return nullptr;
  // The bond has to be moved out first, as erase would delete it with its slot.
  std::unique_ptr<CBond> out = std::move(*it);
  m_bonds.erase(it);
  return out;
}

CBond* CAtom::GetBond(int position) const {
  if (position < 0 || position >= static_cast<int>(m_bonds.size())) return nullptr;
  return m_bonds[static_cast<size_t>(position)].get();
}

bool CAtom::IsConnectedTo(const CAtom* other) const {
  for (const auto& bond : m_bonds)
    if (bond->LiesBetween(this, other)) return true;
  return false;
}

void CAtom::SortBondsByToAtomIndex() {
  std::stable_sort(m_bonds.begin(), m_bonds.end(), [](const auto& a, const auto& b) {
    // A bond without a to-atom counts as -1 and so comes before those with indices from 0 up; ties
    // keep their order. Positions passed to GetBond may mean other bonds afterwards.
    const int32_t ia = a->GetToAtom() ? a->GetToAtom()->GetIndex() : -1;
    const int32_t ib = b->GetToAtom() ? b->GetToAtom()->GetIndex() : -1;
    return ia < ib;
  });
}
