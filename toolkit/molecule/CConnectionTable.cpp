/*
 * Holds a molecule's atoms in indexed slots and keeps the bond records, connection points and
 * attachment points consistent as atoms come and go. Atom and bond counts are cached: changes made
 * through the table clear a flag, and the next count or atom lookup recomputes them. Atoms that
 * leave the table are first dropped from everything that points at them and only then destroyed.
 * Sorting by rank renumbers the atoms and then reorders their bond lists.
 */
#include "toolkit/molecule/CConnectionTable.h"

#include <algorithm>
#include <iterator>
#include <utility>

void CConnectionTable::UpdateCounts() {
  // Bonds added or removed directly on an atom do not clear this flag, so the cached bond count
  // stays as it was until a table method clears it.
  if (m_countsValid) return;
  m_atomCount = static_cast<int32_t>(m_atoms.size());
  int64_t records = 0;
  for (auto& atom : m_atoms) {
    if (!atom) continue;
    atom->SortBondsByToAtomIndex();
    records += atom->BondCount();
  }
  // A bond is stored as two records, one in each atom's list, so four records make two bonds. An
  // unpaired record is lost in the division.
  m_bondCount = static_cast<int32_t>(records / 2);
  m_countsValid = true;
}

int32_t CConnectionTable::GetAtomCount() {
  UpdateCounts();
  return m_atomCount;
}

void CConnectionTable::SetAtomCount(int32_t count) {
  if (count < 0) return;
  const auto n = static_cast<size_t>(count);
  if (n < m_atoms.size()) {
    // The lists are built before the table shrinks, so a failed allocation changes nothing.
    // `removed` owns the atoms past the new end until this block closes, which keeps them alive
    // while ForgetAtoms clears the pointers to them.
    std::vector<const CAtom*> doomed;
    doomed.reserve(m_atoms.size() - n);
    for (size_t i = n; i < m_atoms.size(); ++i)
      if (m_atoms[i]) doomed.push_back(m_atoms[i].get());
    std::vector<std::unique_ptr<CAtom>> removed(
        std::make_move_iterator(m_atoms.begin() + static_cast<std::ptrdiff_t>(n)),
        std::make_move_iterator(m_atoms.end()));
    m_atoms.resize(n);
    ForgetAtoms(std::move(doomed));
  } else {
    m_atoms.resize(n);
  }
  m_countsValid = false;
}

CAtom* CConnectionTable::GetAtom(int32_t index) {
  // Refreshing first matters because the bound below is the cached count, not the size of the slot
  // list.
  UpdateCounts();
  if (index < 0 || index >= m_atomCount) return nullptr;
  return m_atoms[static_cast<size_t>(index)].get();
}

bool CConnectionTable::SetAtom(int32_t index, std::unique_ptr<CAtom> atom) {
  if (index < 0 || index >= static_cast<int32_t>(m_atoms.size())) return false;
  auto& slot = m_atoms[static_cast<size_t>(index)];
  // The slot already owns this very object, so the second owner must let go or the atom would be
  // destroyed twice.
  if (slot.get() == atom.get()) {
    (void)atom.release();
  } else {
    std::vector<const CAtom*> doomed;
    if (slot) doomed.push_back(slot.get());
    // The old atom lives on in `previous` until the end of this block, after the pointers to it
    // are gone.
    std::unique_ptr<CAtom> previous = std::exchange(slot, std::move(atom));
    // The new atom's records are checked too: a copy of a neighbour may point at the atom it replaces.
    ForgetAtoms(std::move(doomed));
  }
  m_countsValid = false;
  return true;
}

void CConnectionTable::ForgetAtoms(std::vector<const CAtom*> doomed) {
  if (doomed.empty()) return;
  // Both the binary search here and RemoveBondsTouching need the addresses sorted.
  std::sort(doomed.begin(), doomed.end());
  const auto gone = [&](const CAtom* atom) { return std::binary_search(doomed.begin(), doomed.end(), atom); };
  for (auto& atom : m_atoms)
    if (atom) atom->RemoveBondsTouching(doomed);
  for (auto& point : m_connectionPoints)
    if (gone(point)) point = nullptr;
  for (auto& point : m_attachment)
    if (gone(point)) point = nullptr;
}

int32_t CConnectionTable::GetBondCount() {
  UpdateCounts();
  return m_bondCount;
}

CBond* CConnectionTable::GetBondBetween(int32_t i, int32_t j) {
  CAtom* a = GetAtom(i);
  CAtom* b = GetAtom(j);
  if (!a) return nullptr;
  // Searches the list of atom i only, but accepts a record in either direction.
  for (int k = 0; k < a->BondCount(); ++k)
    if (a->GetBond(k)->LiesBetween(a, b)) return a->GetBond(k);
  return nullptr;
}

void CConnectionTable::AddBond(std::unique_ptr<CBond> bond) {
  if (!bond || !bond->GetFromAtom()) return;
  CAtom* from = bond->GetFromAtom();
  // The from-atom is read before the move, since `bond` is empty afterwards. One call adds one
  // direction; the caller adds the reverse record itself.
  from->AddBond(std::move(bond));
  m_countsValid = false;
}

void CConnectionTable::SetConnectionPointCount(int32_t count) {
  // A negative count is ignored. Growing adds empty points and keeps the existing ones.
  if (count >= 0) m_connectionPoints.resize(static_cast<size_t>(count), nullptr);
}

CAtom* CConnectionTable::GetConnectionPoint(int32_t index) const {
  if (index < 0 || index >= GetConnectionPointCount()) return nullptr;
  return m_connectionPoints[static_cast<size_t>(index)];
}

bool CConnectionTable::SetConnectionPoint(int32_t index, CAtom* atom) {
  if (index < 0 || index >= GetConnectionPointCount()) return false;
  m_connectionPoints[static_cast<size_t>(index)] = atom;
  return true;
}

std::string CConnectionTable::TextAt(int32_t slot) const {
  if (slot < 0 || slot >= static_cast<int32_t>(m_texts.size())) return std::string();
  return m_texts[static_cast<size_t>(slot)];
}

// The first write through either property takes slot 0, so member name and tag share one text.
void CConnectionTable::SetSlotText(int32_t& slot, const std::string& text) {
  if (slot < 0) slot = 0;
  if (static_cast<int32_t>(m_texts.size()) <= slot) m_texts.resize(static_cast<size_t>(slot) + 1);
  m_texts[static_cast<size_t>(slot)] = text;
}

void CConnectionTable::SetMemberName(const std::string& text) { SetSlotText(m_memberNameSlot, text); }
void CConnectionTable::SetMemberTag(const std::string& text) { SetSlotText(m_memberTagSlot, text); }

void CConnectionTable::AppendText(int32_t slot, const std::string& text) {
  if (slot < 0) return;
  // Slots up to the requested one are created empty, so appending to a new slot sets its text.
  if (static_cast<int32_t>(m_texts.size()) <= slot) m_texts.resize(static_cast<size_t>(slot) + 1);
  m_texts[static_cast<size_t>(slot)] += text;
}

void CConnectionTable::SortAtomsByRank() {
  std::stable_sort(m_atoms.begin(), m_atoms.end(), [](const auto& a, const auto& b) {
    // Empty slots count as rank 0 and so come before atoms ranked from 1 up.
    const int32_t ra = a ? a->GetRank() : 0, rb = b ? b->GetRank() : 0;
    return ra < rb;
  });
  // All indexes must be renewed before the bond lists are sorted, because that sort reads the
  // index of the to-atom.
  for (size_t i = 0; i < m_atoms.size(); ++i)
    if (m_atoms[i]) m_atoms[i]->SetIndex(static_cast<int32_t>(i));
  for (auto& atom : m_atoms)
    if (atom) atom->SortBondsByToAtomIndex();
}
