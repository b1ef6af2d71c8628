/*
 * Cuts a molecule at its acyclic single bonds and works out formula and masses for both sides. For
 * each cut, a walk over the bonds writes one side as a dotted text, which the formula parser turns
 * into a fragment record. The walks share one array of visited flags, indexed by atom index, that
 * must be sized to the table and cleared before each walk. Fragments keep plain pointers to the
 * table's atoms, so those pointers are valid only while the atoms live.
 */
#include "toolkit/molecule/CFragmenter.h"

#include "toolkit/core/CFormulaData.h"
#include "toolkit/core/ParseFormula.h"
#include "toolkit/molecule/CConnectionTable.h"

#include <algorithm>

std::string CFragmenter::Describe(CAtom* x, const CAtom* excluded) {
  // Iterative depth-first walk (a long chain must not exhaust the stack); each atom's text is its symbol and
  // hydrogens, followed by the texts of its unvisited neighbours in bond order.
  std::string text;
  // `next` is the bond to follow when the walk returns to this atom, and `from` is the neighbour
  // it must not step back to.
  struct Frame {
    CAtom* atom;
    const CAtom* from;
    int next;
  };
  std::vector<Frame> stack;
  auto enter = [&](CAtom* atom, const CAtom* from) {
    const auto idx = static_cast<size_t>(atom->GetIndex());
    if (idx < m_visited.size()) m_visited[idx] = 1;
    // An "R#" atom adds no symbol, though its hydrogens still count.
    if (atom->GetSymbol() != "R#") text += atom->GetSymbol();
    const int h = atom->GetHydrogenCount();
    if (h == 1)
      text += ".H";
    else if (h > 1)
      text += ".H" + std::to_string(h);
    stack.push_back({atom, from, 0});
  };
  enter(x, excluded);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next >= f.atom->BondCount()) {
      stack.pop_back();
      continue;
    }
    CAtom* n = f.atom->GetBond(f.next++)->GetToAtom();
    // For the starting atom `from` is the excluded atom, which is what makes the cut. It is
    // blocked only from there, so a bond in a ring would let the walk reach it the other way
    // round.
    if (!n || n == f.from) continue;
    const auto idx = static_cast<size_t>(n->GetIndex());
    if (idx >= m_visited.size() || m_visited[idx]) continue;
    text += ".";
    // Entering may reallocate the stack and leave `f` dangling, so `f` is not used after this
    // call; its bond position was already advanced above.
    enter(n, f.atom);
  }
  return text;
}

std::string CFragmenter::PieceText(CConnectionTable& table, CAtom* x, const CAtom* excluded) {
  m_visited.assign(static_cast<size_t>(table.GetAtomCount()), 0);
  return Describe(x, excluded);
}

void CFragmenter::AppendPiece(CAtom* left, CAtom* right) {
  std::fill(m_visited.begin(), m_visited.end(), 0);
  CFormulaData formula;
  ParseFormula(m_elements, Describe(left, right), 0, 0, formula);  // a rejected text leaves the record as it is
  auto fragment = std::make_unique<CFragment>();
  fragment->leftAtom = left;
  fragment->rightAtom = right;
  fragment->formula = formula.standardFormula;
  fragment->monoisotopicMass = formula.monoisotopicMass;
  fragment->chemicalMass = formula.chemicalMass;
  fragment->nominalMass = formula.nominalMass;
  m_fragments.push_back(std::move(fragment));
}

bool CFragmenter::Fragment(CConnectionTable* table) {
  // Without a table the fragments of the previous run are kept.
  if (!table) return false;
  m_fragments.clear();
  const int32_t n = table->GetAtomCount();
  m_visited.assign(static_cast<size_t>(n), 0);
  for (int32_t i = 0; i < n; ++i) {
    CAtom* a = table->GetAtom(i);
    if (!a || a->GetSymbol() == "H") continue;
    for (int k = 0; k < a->BondCount(); ++k) {
      const CBond* bond = a->GetBond(k);
      CAtom* b = bond->GetToAtom();
      // Both atoms list the bond, so the index test cuts it once, from the lower-numbered atom.
      // Types 5 and 6 have order 1.0 and are therefore cut as well.
      if (!b || b->GetIndex() <= a->GetIndex() || bond->IsCyclic() || bond->GetOrder() > 1.0f) continue;
      // The to-atom must be held by this table at its own index, since the walk uses that index
      // for its flags.
      if (table->GetAtom(b->GetIndex()) != b || b->GetSymbol() == "H") continue;
      AppendPiece(a, b);
      AppendPiece(b, a);
    }
  }
  auto whole = std::make_unique<CFragment>();
  whole->leftAtom = table->GetAtom(0);
  whole->formula = table->GetFormula();
  whole->monoisotopicMass = table->GetMonoisotopicMass();
  whole->chemicalMass = table->GetChemicalMass();
  whole->nominalMass = table->GetNominalMass();
  m_fragments.push_back(std::move(whole));
  // Added last and sorted stably, the whole molecule follows any piece of equal mass.
  if (m_fragments.size() >= 2)
    std::stable_sort(m_fragments.begin(), m_fragments.end(),
                     [](const auto& x, const auto& y) { return x->monoisotopicMass < y->monoisotopicMass; });
  return true;
}
