#include "deconvolution/KPXNoise.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>

#include "deconvolution/KPXFailure.h"
#include "deconvolution/KPXNoiseConstants.h"

namespace kpx {

namespace {

// Mean of the k smallest values (all of them when fewer are held); 1 when there is none. Equals keeping a
// bounded list of the k smallest while scanning, without its k-fold insertion cost.
double meanOfSmallest(std::vector<float>& values, std::size_t k) {
  if (k == 0 || values.empty()) return 1.0;
  if (values.size() > k)
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k - 1), values.end());
  const std::size_t held = std::min(k, values.size());
  double sum = 0;
  std::size_t positive = 0;
  for (std::size_t i = 0; i < held; ++i)
    if (values[i] > 0) {
      sum += values[i];
      ++positive;
    }
  return positive ? sum / static_cast<double>(positive) : 1.0;
}

double meanOfSmallestDifferences(std::span<const float> series, std::size_t take) {
  std::vector<double> diffs(series.size() - 1);
  for (std::size_t i = 0; i + 1 < series.size(); ++i)
    diffs[i] = std::fabs(static_cast<double>(series[i + 1]) - static_cast<double>(series[i]));
  std::nth_element(diffs.begin(), diffs.begin() + static_cast<std::ptrdiff_t>(take - 1), diffs.end());
  return std::accumulate(diffs.begin(), diffs.begin() + static_cast<std::ptrdiff_t>(take), 0.0) /
         static_cast<double>(take);
}

}  // namespace

bool KPXNoise::allFinite(std::span<const float> data) {
  return std::all_of(data.begin(), data.end(), [](float v) { return std::isfinite(v); });
}

double KPXNoise::measure(std::span<const float> data) {
  const std::size_t n = data.size();
  if (n < 47) return 1.0;
  const std::size_t m = n - 6;
  std::vector<double> s(m);
  for (std::size_t i = 0; i < m; ++i) {
    const double d = static_cast<double>(data[i]) - 6.0 * data[i + 1] + 15.0 * data[i + 2] - 20.0 * data[i + 3] +
                     15.0 * data[i + 4] - 6.0 * data[i + 5] + data[i + 6];
    s[i] = std::fabs(d);
  }
  std::sort(s.begin(), s.end());
  double running = 0;
  for (auto& v : s) {
    running += v;
    v = std::sqrt(running);
  }
  const std::size_t h = m / 2;
  const double kbar = (20.0 + static_cast<double>(h)) / 2.0;
  double num = 0, den = 0;
  for (std::size_t k = 20; k <= h; ++k) {
    num += (static_cast<double>(k) - kbar) * s[k];
    den += (static_cast<double>(k) - kbar) * (static_cast<double>(k) - kbar);
  }
  // 47 samples leave a single point to fit: no slope, rather than 0/0.
  const double t = den > 0 ? num / den : 0.0;
  return static_cast<double>(m) * t * t * 1.5552099533437014 / std::sqrt(924.0);
}

double KPXNoise::estimate(std::span<const float> data) {
  const std::size_t n = data.size();
  const std::size_t take = n / 4;
  if (take == 0) return 0.1;
  double level[4];
  level[0] = meanOfSmallestDifferences(data, take);
  for (int scale = 1; scale <= 3; ++scale) {
    const std::size_t len = std::size_t{1} << scale;
    std::vector<float> means;
    means.reserve(n);
    double sum = 0;
    std::size_t summed = 0;
    // All phases; the partial block left at the end of one pass carries into the next.
    for (std::size_t offset = 0; offset < len && offset < n; ++offset)
      for (std::size_t i = offset; i < n; ++i) {
        sum += data[i];
        if (++summed == len) {
          if (means.size() < n) means.push_back(static_cast<float>(sum / static_cast<double>(len)));
          sum = 0;
          summed = 0;
        }
      }
    means.resize(n, FLT_MAX);
    level[scale] = meanOfSmallestDifferences(means, take);
  }
  const double m1 = level[0], m2 = level[1], m4 = level[2], m8 = level[3];
  // Without the 8-block level (under 16 samples its smallest differences are the zeros of the filler) the
  // formula divides by zero; like the other levels it then falls back, as it does for any non-finite result.
  if (m1 * m2 * m4 * m8 == 0) return 0.1;
  const double result = -2.2587 * m2 * (std::pow(m2 / m1, 6.6818) + 0.02072) * (std::pow(m4 / m1, -7.2946) - 2.65e-05) *
                        (std::pow(m4 / m2, 10.9973) + 0.09425) * (std::pow(m8 / m2, 0.7938) - 2.5461) *
                        (std::pow(m8 / m4, -6.7201) + 0.5396) * (std::pow(m8 / m1, 0.4767) - 0.5511);
  // A noise level is positive: short traces, whose 8-block level still holds the filler's zero differences,
  // drive the formula to huge negative values, and those fall back as well.
  return std::isfinite(result) && result > 0 ? result : 0.1;
}

std::vector<double> KPXNoise::scale(std::span<const float> data) {
  const std::size_t n = data.size();
  // One NaN or infinite sample would spread through the mean level into every scale value.
  if (!allFinite(data)) throw KPXFailure{100};
  std::vector<double> result(n, 1.0);
  const std::size_t w = static_cast<std::size_t>(static_cast<double>(n) * static_cast<double>(0.05f));
  const std::size_t h = w / 2;
  // Below 40 samples the window cannot advance; such short signals keep a flat scale.
  if (h == 0) return result;
  const std::size_t k = static_cast<std::size_t>(20.0 * static_cast<double>(w) * static_cast<double>(0.01f));
  const KPXNoiseConstants::Values constants = KPXNoiseConstants::get();

  std::vector<float> padded;
  padded.reserve(n + 2 * h + 1);
  padded.insert(padded.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(h));
  padded.insert(padded.end(), data.begin(), data.end());
  padded.insert(padded.end(), data.end() - static_cast<std::ptrdiff_t>(h), data.end());
  padded.push_back(padded[padded.size() - 2]);

  std::vector<float> window;
  window.reserve(2 * h + 1);
  auto evaluate = [&](std::size_t first, std::size_t diffs, double& level, double& zeros) {
    window.clear();
    std::size_t zeroCount = 0;
    for (std::size_t j = first; j < first + diffs; ++j) {
      const float d = padded[j + 1] - padded[j];
      if (d == 0.0f)
        ++zeroCount;
      else
        window.push_back(std::fabs(d));
    }
    level = meanOfSmallest(window, k);
    zeros = static_cast<double>(zeroCount);
  };

  std::vector<double> levels(n), zeros(n);
  auto interpolate = [&](std::size_t from, std::size_t to) {
    const double span = static_cast<double>(to - from);
    for (std::size_t i = from + 1; i < to; ++i) {
      const double f = static_cast<double>(i - from) / span;
      levels[i] = levels[from] + f * (levels[to] - levels[from]);
      zeros[i] = zeros[from] + f * (zeros[to] - zeros[from]);
    }
  };
  std::size_t last = 0;
  for (std::size_t pos = 0; pos < n; pos += h) {
    evaluate(pos, w, levels[pos], zeros[pos]);
    if (pos > 0) interpolate(pos - h, pos);
    last = pos;
  }
  if (last < n - 1) {
    // The 2h differences ending at the last sample (padded index n - 1 + h).
    evaluate(n - 1 - h, 2 * h, levels[n - 1], zeros[n - 1]);
    interpolate(last, n - 1);
  }

  // Running mean of width 2g over the levels padded with g copies of each end value.
  const std::size_t g = (n / 10) / 2;
  std::vector<double> smooth(n);
  {
    std::vector<double> ext;
    ext.reserve(n + 2 * g);
    ext.insert(ext.end(), g, levels.front());
    ext.insert(ext.end(), levels.begin(), levels.end());
    ext.insert(ext.end(), g, levels.back());
    const std::size_t width = 2 * g;
    double sum = std::accumulate(ext.begin(), ext.begin() + static_cast<std::ptrdiff_t>(width), 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      smooth[i] = sum / static_cast<double>(width);
      sum += ext[i + width] - ext[i];
    }
  }
  const double mean = std::accumulate(smooth.begin(), smooth.end(), 0.0) / static_cast<double>(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double level = smooth[i] / mean;
    const double o = constants.multiplier * zeros[i] / static_cast<double>(w) + constants.additive;
    result[i] = (level + o) / (1.0 + o);
  }
  return result;
}

void KPXNoise::clean(std::span<float> data, int32_t passes, float strength) {
  const std::size_t n = data.size();
  const int clip = strength == -2.0f ? 0 : 45 - static_cast<int>(40.0f * strength);
  const std::vector<double> noise = scale(data);
  std::vector<double> x(n), q(n), sorted(clip > 0 ? n : 0);
  for (std::size_t i = 0; i < n; ++i) x[i] = data[i] / noise[i];

  const std::size_t off = static_cast<std::size_t>(static_cast<double>(n) * clip * 0.01);
  const int64_t steps = 10 * static_cast<int64_t>(passes);
  for (int64_t step = 0; step < steps; ++step) {
    q[0] = 2.0 * (x[1] - x[0]);
    for (std::size_t i = 1; i + 1 < n; ++i) q[i] = x[i + 1] - 2.0 * x[i] + x[i - 1];
    q[n - 1] = 2.0 * (x[n - 2] - x[n - 1]);
    double limit = HUGE_VAL;
    if (clip > 0) {
      // Only two order statistics are needed, so select them instead of sorting.
      std::copy(q.begin(), q.end(), sorted.begin());
      auto at = [&](std::size_t idx) {
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(idx), sorted.end());
        return sorted[idx];
      };
      const double lo = at(off);
      const double hi = at(n - off - 1);
      limit = 0.5 * std::sqrt(lo * lo + hi * hi);
    }
    for (std::size_t i = 0; i < n; ++i) x[i] += std::clamp(0.4082465809348847 * q[i], -limit, limit);
  }
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<float>(x[i] * noise[i]);
}

}  // namespace kpx
