#pragma once

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "deconvolution/KPXToolsLoader.h"

// A spectrum-like trace: a drifting baseline, Gaussian peaks every 150 samples and white noise.
inline std::vector<float> benchSignal(std::size_t n) {
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0.0, 5.0);
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = static_cast<float>(100.0 + 50.0 * std::sin(static_cast<double>(i) / n * 6.0) + noise(rng));
  for (std::size_t c = 75; c < n; c += 150)
    for (std::size_t i = c - 30; i < c + 30 && i < n; ++i) {
      const double d = (static_cast<double>(i) - static_cast<double>(c)) / 4.0;
      v[i] += static_cast<float>(800.0 * std::exp(-0.5 * d * d) * (1 + (c % 7)) / 4.0);
    }
  return v;
}

// The library as the program binds to it; a benchmark without it cannot run.
template <class Fn>
Fn benchFunction(const kpx::KPXToolsLoader& loader, const char* name) {
  Fn fn = loader.function<Fn>(name);
  if (!fn) std::abort();
  return fn;
}
