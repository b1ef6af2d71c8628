// A synthetic profile spectrum: Gaussian peaks about 5 points wide on seeded noise, 3,000 peaks per 500,000 points.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

struct SyntheticSpectrum {
  std::vector<double> x, y;
  double base = 0.0;

  explicit SyntheticSpectrum(size_t n, unsigned seed = 42) : x(n), y(n) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 2.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (size_t i = 0; i < n; ++i) {
      x[i] = 500.0 + 0.009 * static_cast<double>(i);
      y[i] = 20.0 + noise(rng);
    }
    // Integer division: 500,000 points give 3,000 peaks, 167 give one and 166 give none, in which
    // case the loop is skipped and nothing is divided by zero.
    const size_t peaks = n * 3000 / 500000;
    const double sigma = 5.0;
    for (size_t p = 0; p < peaks; ++p) {
      // Each peak gets its own slot of n / peaks points, about 167, and lies between 20% and 80%
      // of it, so neighbouring centres stay about 67 points or more apart.
      const double centre = (static_cast<double>(p) + 0.2 + 0.6 * unit(rng)) * static_cast<double>(n) / peaks;
      const double height = 100.0 + 5000.0 * unit(rng) * unit(rng);
      const int64_t c = static_cast<int64_t>(centre);
      // Thirty points are six sigma, where the Gaussian has dropped to about 1.5e-8 of its height;
      // the limits keep the window inside the array.
      for (int64_t i = std::max<int64_t>(0, c - 30); i < std::min<int64_t>(n, c + 31); ++i) {
        const double d = (static_cast<double>(i) - centre) / sigma;
        y[i] += height * std::exp(-0.5 * d * d);
      }
    }
    for (double v : y) base = std::max(base, v);
  }
};
