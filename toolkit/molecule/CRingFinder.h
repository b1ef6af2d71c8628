// Ring perception: marks every bond on a kept ring as cyclic. A ring is kept unless its atoms are all covered by
// strictly smaller rings. The graph is first split into its biconnected components, which hold every cycle; a
// component that is one simple cycle is taken whole, the others are searched by increasing ring size until their
// rings cover their atoms, so large single rings cost linear time and cages cost no more than their small rings.
// A work bound, shared by the searched components (smaller ones first), stops the search on pathological graphs;
// the rings found until then are still judged and marked.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CAtom;
class CConnectionTable;

class CRingTrail {
 public:
  virtual ~CRingTrail() = default;
  std::vector<CAtom*> atoms;
};

class CRingTrails {
 public:
  virtual ~CRingTrails() = default;
  std::vector<std::unique_ptr<CRingTrail>> rings;
};

class CRingFinder {
 public:
  static constexpr int64_t kDefaultWorkBound = 20'000'000;  // search steps

  // False when there is no table; otherwise marks the bonds and returns true.
  static bool FindRings(CConnectionTable* table, int64_t workBound = kDefaultWorkBound);
  // Whether the last FindRings on this thread stopped at its work bound.
  static bool LastSearchWasBounded();
};
