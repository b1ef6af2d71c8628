// CZTFragments: the fragments of one fragmentation, owned; a slot may be empty.
#pragma once

#include <cstddef>
#include <vector>

class CZTAtom;
class CZTFragment;

class CZTFragments {
 public:
  explicit CZTFragments(size_t slots) : m_fragments(slots, nullptr) {}
  virtual ~CZTFragments();
  CZTFragments(const CZTFragments&) = delete;
  CZTFragments& operator=(const CZTFragments&) = delete;

  size_t Size() const { return m_fragments.size(); }
  CZTFragment* At(size_t slot) const { return slot < m_fragments.size() ? m_fragments[slot] : nullptr; }
  void Set(size_t slot, CZTFragment* fragment);  // takes ownership
  // The first fragment of the cleavage between `left` and `right` (no right atom when `right` is null); borrowed.
  CZTFragment* FindFragment(const CZTAtom* left, const CZTAtom* right) const;

 private:
  std::vector<CZTFragment*> m_fragments;
};
