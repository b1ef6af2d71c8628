// Ring perception: marks every bond on a kept ring as cyclic. A ring is kept unless its atoms are all covered by
// strictly smaller rings. Rings are searched by increasing size, and the search ends once the rings found cover
// every atom that lies on a ring, so cages and fused systems cost no more than their small rings. A work bound
// stops the search on pathological graphs; rings of the sizes searched until then are still judged and marked.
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
