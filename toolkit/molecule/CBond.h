// One direction of a chemical bond: the record in its from-atom's bond list. A bond between A and B is two
// records, one in each atom's list; algorithms follow only the to-atom of an atom's own records.
#pragma once

#include <cstdint>

class CAtom;

class CBond {
 public:
  CBond() = default;
  CBond(CAtom* from, CAtom* to) : m_from(from), m_to(to) {}
  virtual ~CBond() = default;

  CAtom* GetFromAtom() const { return m_from; }
  void SetFromAtom(CAtom* atom) { m_from = atom; }
  CAtom* GetToAtom() const { return m_to; }
  void SetToAtom(CAtom* atom) { m_to = atom; }

  int16_t GetType() const { return m_type; }
  // 1 single, 2 double, 3 triple, 4 aromatic, 5 single or double, 6 single or aromatic, 7 double or aromatic;
  // also sets the order used for hydrogen counting. Anything else is refused.
  bool SetType(int16_t type);
  float GetOrder() const { return m_order; }
  // Only 1.0, 1.5, 2.0 and 3.0 (after truncating ten times the value); the type stays.
  bool SetOrder(float order);
  int16_t GetTopology() const { return m_topology; }
  bool SetTopology(int16_t topology);
  bool IsCyclic() const { return m_cyclic; }
  void SetCyclic(bool cyclic) { m_cyclic = cyclic; }
  int16_t GetReserved() const { return m_reserved; }

  bool LiesBetween(const CAtom* p, const CAtom* q) const {
    return (m_from == p && m_to == q) || (m_from == q && m_to == p);
  }

 private:
  CAtom* m_from = nullptr;
  CAtom* m_to = nullptr;
  int16_t m_type = 0;
  int16_t m_reserved = 0;
  int16_t m_topology = 0;
  float m_order = 0.0f;
  bool m_cyclic = false;
};
