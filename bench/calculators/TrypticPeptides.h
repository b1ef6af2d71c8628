// The benchmark input shared with the optional comparison program: a seeded protein and its plain tryptic
// peptides (cut after K or R unless P follows), with up to two missed cleavages.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace calcbench {

inline std::string SeededProtein(size_t length, unsigned seed = 5000) {
  static const char kResidues[] = "ACDEFGHIKLMNPQRSTVWY";
  std::mt19937 rng(seed);
  std::string protein(length, 'A');
  for (char& c : protein) c = kResidues[rng() % 20];
  return protein;
}

inline std::vector<std::string> TrypticPeptides(const std::string& protein, int missed = 2) {
  std::vector<size_t> ends;  // one past each cut
  for (size_t i = 0; i < protein.size(); ++i) {
    const bool site = (protein[i] == 'K' || protein[i] == 'R') && (i + 1 >= protein.size() || protein[i + 1] != 'P');
    if (site || i + 1 == protein.size()) ends.push_back(i + 1);
  }
  std::vector<std::string> peptides;
  for (size_t first = 0; first < ends.size(); ++first) {
    const size_t start = first == 0 ? 0 : ends[first - 1];
    for (size_t last = first; last < ends.size() && last <= first + static_cast<size_t>(missed); ++last)
      peptides.push_back(protein.substr(start, ends[last] - start));
  }
  return peptides;
}

}  // namespace calcbench
