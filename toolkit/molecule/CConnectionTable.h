// A molecule: the connection table owns its atoms (slots may be empty) and through them the bond records.
// Masses and the formula are stored values; nothing here computes them.
#pragma once

#include "toolkit/molecule/CAtom.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CConnectionTable {
 public:
  CConnectionTable() = default;
  CConnectionTable(const CConnectionTable&) = delete;
  CConnectionTable& operator=(const CConnectionTable&) = delete;
  virtual ~CConnectionTable() = default;

  int32_t GetAtomCount();
  // Shrinking destroys the atoms beyond `count` (see ForgetAtoms); growing adds empty slots. On std::bad_alloc
  // the table is unchanged.
  void SetAtomCount(int32_t count);
  CAtom* GetAtom(int32_t index);  // null for an empty slot or an index outside 0..count-1
  // Places an atom at an index (0..count-1); the previous atom is destroyed unless it is the same object.
  // On std::bad_alloc the table is unchanged (and the given atom destroyed).
  bool SetAtom(int32_t index, std::unique_ptr<CAtom> atom);
  int32_t GetBondCount();
  CBond* GetBondBetween(int32_t i, int32_t j);
  // Appends the record to its from-atom's list; nothing happens without a from-atom.
  void AddBond(std::unique_ptr<CBond> bond);

  int32_t GetConnectionPointCount() const { return static_cast<int32_t>(m_connectionPoints.size()); }
  void SetConnectionPointCount(int32_t count);
  CAtom* GetConnectionPoint(int32_t index) const;
  bool SetConnectionPoint(int32_t index, CAtom* atom);
  CAtom* GetAttachmentPoint(int which) const { return (which == 0 || which == 1) ? m_attachment[which] : nullptr; }
  void SetAttachmentPoint(int which, CAtom* atom) {
    if (which == 0 || which == 1) m_attachment[which] = atom;
  }

  std::string GetMemberName() const { return TextAt(m_memberNameSlot); }
  void SetMemberName(const std::string& text);
  std::string GetMemberTag() const { return TextAt(m_memberTagSlot); }
  void SetMemberTag(const std::string& text);
  void AppendText(int32_t slot, const std::string& text);

  double GetMonoisotopicMass() const { return m_monoisotopicMass; }
  void SetMonoisotopicMass(double v) { m_monoisotopicMass = v; }
  double GetChemicalMass() const { return m_chemicalMass; }
  void SetChemicalMass(double v) { m_chemicalMass = v; }
  int32_t GetNominalMass() const { return m_nominalMass; }
  void SetNominalMass(int32_t v) { m_nominalMass = v; }
  double GetDoubleBondEquivalent() const { return m_dbe; }
  void SetDoubleBondEquivalent(double v) { m_dbe = v; }
  const std::string& GetFormula() const { return m_formula; }
  void SetFormula(const std::string& v) { m_formula = v; }
  bool IsChiral() const { return m_chiral; }
  void SetChiral(bool v) { m_chiral = v; }
  bool IsEnabled() const { return m_enabled; }
  void SetEnabled(bool v) { m_enabled = v; }

  // Sorts the atoms by ascending rank, renumbers them and sorts every bond list by to-atom index.
  void SortAtomsByRank();

 private:
  void UpdateCounts();
  // Before the table destroys `doomed`: records of the remaining atoms that start or end at one of them are
  // removed, and connection and attachment points naming one of them become empty, so nothing is left pointing
  // at a destroyed atom.
  void ForgetAtoms(std::vector<const CAtom*> doomed);
  std::string TextAt(int32_t slot) const;
  void SetSlotText(int32_t& slot, const std::string& text);

  std::vector<std::unique_ptr<CAtom>> m_atoms;
  int32_t m_atomCount = 0;
  int32_t m_bondCount = 0;
  std::vector<CAtom*> m_connectionPoints;
  CAtom* m_attachment[2] = {nullptr, nullptr};
  int32_t m_memberNameSlot = -1;
  int32_t m_memberTagSlot = -1;
  std::vector<std::string> m_texts;
  double m_monoisotopicMass = 0.0;
  double m_chemicalMass = 0.0;
  int32_t m_nominalMass = 0;
  double m_dbe = 0.0;
  std::string m_formula;
  bool m_chiral = false;
  bool m_countsValid = false;
  bool m_enabled = true;
};
