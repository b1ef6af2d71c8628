// Realistic synthetic spectra for the benchmarks.
#pragma once

#include <cmath>
#include <random>

#include "toolkit/core/CMassSpectrum.h"

// A centroid list of `n` peaks spread over 100..2000 Da with random intensities.
inline CMassSpectrum BenchCentroid(int32_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> jitter(0, 1);
  CMassSpectrum s;
  s.Allocate(n);
  s.SetCount(n);
  const double step = 1900.0 / n;
  for (int32_t i = 0; i < n; ++i) {
    s.Masses()[i] = 100 + step * (i + 0.5 * jitter(rng));
    s.Intensities()[i] = static_cast<float>(1 + 1000 * jitter(rng));
  }
  return s;
}

// A profile of `n` points sampled every 0.01 Da with `peaks` Gaussians on a small baseline; when `sparse`,
// the baseline between peaks is reduced to zeros at the ends of each gap, as acquisition leaves it.
inline CMassSpectrum BenchProfile(int32_t n, int32_t peaks, bool sparse) {
  CMassSpectrum s;
  s.Allocate(n);
  const int32_t spacing = n / peaks;
  int32_t out = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t centre = (i / spacing) * spacing + spacing / 2;
    const double z = (i - centre) / 3.0;
    const double v = std::fabs(z) < 6 ? 1000 * std::exp(-0.5 * z * z) : 0;
    if (sparse && v == 0 && i > 0 && i + 1 < n && (i % spacing) != 0 && ((i + 1) % spacing) != 0 &&
        std::fabs((i - 1 - centre) / 3.0) >= 6 && std::fabs((i + 1 - centre) / 3.0) >= 6)
      continue;
    s.Masses()[out] = 100 + 0.01 * i;
    s.Intensities()[out] = static_cast<float>(v);
    ++out;
  }
  s.SetCount(out);
  s.SetIsCentroid(false);
  return s;
}
