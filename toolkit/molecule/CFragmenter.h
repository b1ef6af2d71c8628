// Single-bond cleavages: for every acyclic single bond between two non-hydrogen atoms the two pieces, each with
// its formula and masses, plus the whole molecule, sorted by monoisotopic mass.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAtom;
class CConnectionTable;
class CElementIO;

class CFragment {
 public:
  virtual ~CFragment() = default;
  CAtom* leftAtom = nullptr;   // the cleaved bond's atom in this piece (atom 0 for the whole molecule)
  CAtom* rightAtom = nullptr;  // the atom across the cleaved bond; none for the whole molecule
  std::string formula;
  double monoisotopicMass = 0.0;
  double chemicalMass = 0.0;
  int32_t nominalMass = 0;
};

class CFragmenter {
 public:
  explicit CFragmenter(CElementIO& elements) : m_elements(elements) {}
  virtual ~CFragmenter() = default;

  bool Fragment(CConnectionTable* table);
  const std::vector<std::unique_ptr<CFragment>>& Fragments() const { return m_fragments; }

  // The dotted atom-by-atom text of the piece that holds x when its bond to `excluded` is cut ("C.H2.O.H").
  std::string PieceText(CConnectionTable& table, CAtom* x, const CAtom* excluded);

 private:
  std::string Describe(CAtom* x, const CAtom* excluded);
  void AppendPiece(CAtom* left, CAtom* right);

  std::vector<char> m_visited;
  std::vector<std::unique_ptr<CFragment>> m_fragments;
  CElementIO& m_elements;
};
