// MOL texts of small drawn molecules for the molecule plot's tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zt::ui::testing {

struct AtomSpec {
  double x, y;
  const char* symbol;
};
struct BondSpec {
  int a, b, order;
};

// A MOL text of the atoms and bonds (1-based in the file).
inline std::string Mol(const std::vector<AtomSpec>& atoms, const std::vector<BondSpec>& bonds) {
  char line[128];
  std::string s = "m\n  test\n\n";
  std::snprintf(line, sizeof line, "%3zu%3zu  0  0  0  0  0  0  0  0999 V2000\n", atoms.size(), bonds.size());
  s += line;
  for (const AtomSpec& a : atoms) {
    std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n", a.x, a.y, 0.0,
                  a.symbol);
    s += line;
  }
  for (const BondSpec& b : bonds) {
    std::snprintf(line, sizeof line, "%3d%3d%3d  0  0  0  0\n", b.a + 1, b.b + 1, b.order);
    s += line;
  }
  return s + "M  END\n";
}

}  // namespace zt::ui::testing
