/*
 * Owns a fixed number of fragment slots and searches them by the two atoms of a cleavage. Empty
 * slots are allowed, so each walk over the list must cope with null.
 */
#include "toolkit_client/CZTFragments.h"

#include <memory>

#include "toolkit_client/CZTAtom.h"
#include "toolkit_client/CZTFragment.h"

CZTFragments::~CZTFragments() {
  for (CZTFragment* f : m_fragments) delete f;
}

void CZTFragments::Set(size_t slot, CZTFragment* fragment) {
  if (slot >= m_fragments.size()) {
    delete fragment;
    return;
  }
  delete m_fragments[slot];
  m_fragments[slot] = fragment;
}

// Direction matters: for a fragment with left A and right B, asking for B and A finds nothing
// unless the atoms compare equal. With a null `right`, a fragment A-B is passed over and one with
// left A and no right atom matches.
CZTFragment* CZTFragments::FindFragment(const CZTAtom* left, const CZTAtom* right) const {
  if (!left) return nullptr;
  for (CZTFragment* f : m_fragments) {
    if (!f) continue;
    std::unique_ptr<CZTAtom> l(f->LeftAtom()), r(f->RightAtom());
    if (!l || !(*l == *left)) continue;
    if (right ? (r && *r == *right) : !r) return f;
  }
  return nullptr;
}
