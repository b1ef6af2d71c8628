// A peak list of an isotope pattern under construction, with the merging rules of the cluster calculation.
#pragma once

#include <cstdint>
#include <vector>

class CCluster {
 public:
  // How close two peaks must be to merge: a width in Da, or in ppm of the mass.
  struct Resolution {
    bool inDa = true;
    double value = 0.0;
  };

  virtual ~CCluster() = default;

  int32_t Count() const { return static_cast<int32_t>(masses.size()); }
  void Clear() {
    masses.clear();
    intensities.clear();
  }

  void Normalise(double top);
  void SortByIntensityDescending();
  void SortByMassAscending();
  void PruneRelative(double t);
  void PruneAbsolute(double t);
  // Merges into the first listed peak inside the window of `mass`, else appends: a linear scan over the list.
  void Add(double mass, double intensity, const Resolution& res);

  // C = every pair sum of A and B merged by Add; a copy of the other when one is empty. The first peak in the
  // window is found through an index by mass, with the very result of the linear scan.
  static void Convolve(const CCluster& a, const CCluster& b, const Resolution& res, CCluster& c);
  // All n x n ordered pairs of A with itself.
  static void Square(const CCluster& a, const Resolution& res, CCluster& c);

  std::vector<double> masses;
  std::vector<double> intensities;
};
