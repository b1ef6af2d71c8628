// Small molecules for the tests, built from an atom list and a bond list.
#pragma once

#include "toolkit/molecule/CConnectionTable.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace molecule_test {

// Ethanol as a V2000 MOL text: C-C-O.
inline constexpr const char* kEthanol =
    "ethanol\n  test\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.2000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.4000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0  0  0  0\n  2  3  1  0  0  0  0\nM  END\n";

// Both ends are zero-based positions in the symbol list given to Build. Leaving out the type gives
// a single bond, so {0, 1} joins the first two atoms once.
struct BondSpec {
  int a, b;
  int16_t type = 1;
};

// Atoms go in before bonds, because each bond record takes its two ends as pointers from GetAtom.
// A chemical bond is stored as two records, a to b and b to a; passing false for bothDirections
// leaves only the first.
inline std::unique_ptr<CConnectionTable> Build(const std::vector<std::string>& symbols,
                                               const std::vector<BondSpec>& bonds, bool bothDirections = true) {
  auto table = std::make_unique<CConnectionTable>();
  table->SetAtomCount(static_cast<int32_t>(symbols.size()));
  for (size_t i = 0; i < symbols.size(); ++i) {
    auto atom = std::make_unique<CAtom>();
    atom->SetIndex(static_cast<int32_t>(i));
    atom->SetSymbol(symbols[i]);
    // Storing a count replaces the -1 that a new atom starts with, so hydrogens are then derived
    // from the bonds.
    atom->SetHydrogenCount(0);
    table->SetAtom(static_cast<int32_t>(i), std::move(atom));
  }
  for (const BondSpec& spec : bonds) {
    CAtom* a = table->GetAtom(spec.a);
    CAtom* b = table->GetAtom(spec.b);
    auto ab = std::make_unique<CBond>(a, b);
    ab->SetType(spec.type);
    table->AddBond(std::move(ab));
    if (bothDirections) {
      auto ba = std::make_unique<CBond>(b, a);
      ba->SetType(spec.type);
      table->AddBond(std::move(ba));
    }
  }
  return table;
}

// Gives n - 1 bonds over consecutive atoms: Chain(3, 5) yields 5-6 and 6-7, and an n of 0 or 1
// yields none.
inline std::vector<BondSpec> Chain(int n, int first = 0) {
  std::vector<BondSpec> bonds;
  for (int i = first; i + 1 < first + n; ++i) bonds.push_back({i, i + 1});
  return bonds;
}

// The closing bond makes sense from n = 3 up; Cycle(2) would join the same pair twice.
inline std::vector<BondSpec> Cycle(int n) {
  auto bonds = Chain(n);
  bonds.push_back({n - 1, 0});
  return bonds;
}

// Cubane's carbon skeleton: the cube graph.
inline std::vector<BondSpec> Cube() {
  // Corners are numbered by three bits, and flipping one bit leads to a neighbour. Keeping only
  // larger partners lists each of the 12 edges once: corner 5 reaches 4, 7 and 1, and only 5-7 is
  // added there.
  std::vector<BondSpec> bonds;
  for (int i = 0; i < 8; ++i)
    for (int bit = 1; bit < 8; bit <<= 1)
      if ((i ^ bit) > i) bonds.push_back({i, i ^ bit});
  return bonds;
}

// C60: the truncated icosahedron, one atom per directed edge of the icosahedron.
inline std::vector<BondSpec> Fullerene60() {
  // The twelve corners are the cyclic shifts of (0, ±1, ±phi), whose edges have length 2, hence
  // the squared distance of 4 tested below.
  const double phi = (1 + std::sqrt(5.0)) / 2;
  std::vector<std::array<double, 3>> v;
  for (double s1 : {-1.0, 1.0})
    for (double s2 : {-phi, phi}) {
      v.push_back({0, s1, s2});
      v.push_back({s1, s2, 0});
      v.push_back({s2, 0, s1});
    }
  auto adjacent = [&](int a, int b) {
    double d = 0;
    for (int k = 0; k < 3; ++k) d += (v[a][k] - v[b][k]) * (v[a][k] - v[b][k]);
    return std::fabs(d - 4.0) < 1e-9;
  };
  // The 30 edges give 60 ordered pairs, and a pair's position in this list is its atom number.
  std::vector<std::pair<int, int>> directed;
  for (int a = 0; a < 12; ++a)
    for (int b = 0; b < 12; ++b)
      if (a != b && adjacent(a, b)) directed.push_back({a, b});
  auto id = [&](int a, int b) {
    for (size_t i = 0; i < directed.size(); ++i)
      if (directed[i] == std::pair{a, b}) return static_cast<int>(i);
    return -1;
  };
  std::vector<BondSpec> bonds;
  // An edge joins its own two directions, which gives 30 bonds. Atoms around one corner a are
  // joined when their far ends are adjacent, which gives 12 pentagons of 5 bonds. That makes 90 in
  // all, with a < b and d > b keeping each one single.
  for (auto [a, b] : directed) {
    if (a < b) bonds.push_back({id(a, b), id(b, a)});
    for (auto [c, d] : directed)
      if (c == a && d > b && adjacent(b, d)) bonds.push_back({id(a, b), id(a, d)});
  }
  return bonds;
}

}  // namespace molecule_test
