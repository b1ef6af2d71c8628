#include "deconvolution/KPXDeconvolver.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <new>
#include <numeric>
#include <optional>
#include <vector>

#include "deconvolution/KPXDiagnostics.h"
#include "platform/core/Crt.h"
#include "deconvolution/KPXFailure.h"
#include "deconvolution/KPXGaussianRandom.h"
#include "deconvolution/KPXNoise.h"
#include "deconvolution/KPXObjectiveHistory.h"
#include "deconvolution/KPXPeakQuantifier.h"
#include "platform/spl/CircularConvolution.h"
#include "platform/spl/FftBuffer.h"

namespace kpx {

namespace {

constexpr int kMaxIterations = 10000;

// Arrays that go through the FFTs are SIMD-aligned, zero-initialised.
using Buffer = spl::FftBuffer<double>;

void copyOut(std::span<const double> from, float* to) {
  if (to) std::transform(from.begin(), from.end(), to, [](double v) { return static_cast<float>(v); });
}

// Allocates one buffer of the iteration; on failure reports it and fails with the buffer's own code.
Buffer iterationBuffer(std::size_t size, const char* text, int32_t code,
                       const std::function<void(const char*)>& status) {
  try {
    return Buffer(size);
  } catch (const std::bad_alloc&) {
    if (status) {
      status(text);
      status("Problem fitting data\n");
    }
    throw KPXFailure{code};
  }
}

double sumSquares(std::span<const double> v) { return std::inner_product(v.begin(), v.end(), v.begin(), 0.0); }

}  // namespace

std::size_t KPXDeconvolver::paddedLength(std::size_t count) {
  std::size_t n = 1;
  while (n < count) n <<= 1;
  return n;
}

int32_t KPXDeconvolver::run(const Request& q) {
  auto status = [&](const char* text) {
    if (q.status) q.status(text);
  };
  if (!q.data) {
    status("Bad pointer to data");
    return 100;
  }
  if (!q.model) {
    status("Bad pointer to model");
    return 100;
  }
  if (q.count < 5 || q.count > 1000000) {
    status("Bad data point count");
    return 100;
  }
  if (!(q.degree >= 0.0f && q.degree <= 4.0f)) {
    status("Degree parameter out of range");
    return 100;
  }

  const std::size_t n = static_cast<std::size_t>(q.count);
  const std::size_t N = paddedLength(n);
  const std::span<const float> data(q.data, n), model(q.model, n);
  // A single NaN or infinity spreads through the FFTs into every value and no stop test is ever met.
  if (!KPXNoise::allFinite(data)) {
    status("Bad value in data");
    return 100;
  }
  if (!KPXNoise::allFinite(model)) {
    status("Bad value in model");
    return 100;
  }
  std::optional<spl::CircularConvolution> H;
  Buffer d, x, f, r, g;
  try {
    d = Buffer(N);
    std::copy(data.begin(), data.end(), d.begin());
    // The point-spread function: the model with its largest sample rotated to index 0.
    std::vector<double> h(N, 0.0);
    const std::size_t top = static_cast<std::size_t>(std::max_element(model.begin(), model.end()) - model.begin());
    for (std::size_t j = 0; j < n; ++j) h[(j + N - top) % N] = model[j];
    const double sum = std::accumulate(h.begin(), h.end(), 0.0);
    if (sum > 0.001)
      for (auto& v : h) v /= sum;
    H.emplace(h);
    x = Buffer(N);
    std::fill(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), 1.0);
    f = Buffer(N);
    r = Buffer(N);
  } catch (const std::bad_alloc&) {
    status("No memory for working data\n");
    return 200;
  }

  status("Initialising ...");
  double estimated = 0;
  double measured = 0;
  try {
    estimated = KPXNoise::estimate(data);
  } catch (const std::bad_alloc&) {
    estimated = 0;
  }
  measured = KPXNoise::measure(data);
  if (estimated > 20 * measured || estimated == 0) {
    estimated = 20 * measured;
    status("Compromise noise estimate");
  }
  const double sigma = std::max(estimated, measured);

  try {
    g = iterationBuffer(N, "Can't allocate memory for fgrad\n", 1, q.status);
    Buffer s = iterationBuffer(N, "Can't allocate memory for fsv\n", 3, q.status);
    Buffer hs = iterationBuffer(N, "Can't allocate memory for t2\n", 4, q.status);
    auto historyFailure = [&]() {
      status("Can't allocate memory for QTable\n");
      status("Problem fitting data\n");
      return KPXFailure{200};
    };
    std::optional<KPXObjectiveHistory> history;
    try {
      history.emplace();
    } catch (const std::bad_alloc&) {
      throw historyFailure();
    }

    // Penalty weight from the response of the correlation to unit white noise.
    KPXGaussianRandom random(-1);
    double power = 0;
    for (int t = 0; t < 5; ++t) {
      std::fill(r.begin(), r.end(), 0.0);
      for (std::size_t i = 0; i < n; ++i) r[i] = random.next();
      H->correlate(r, hs);
      power += sumSquares(std::span(hs).first(n));
    }
    const double lambda = 2.0 * sigma * std::sqrt(0.2 * power / static_cast<double>(n));

    auto refresh = [&]() {
      H->convolve(x, f);
      std::fill(r.begin(), r.end(), 0.0);
      for (std::size_t i = 0; i < n; ++i) r[i] = d[i] - f[i];
      H->correlate(r, g);
      for (std::size_t i = 0; i < n; ++i) g[i] = lambda - 2.0 * g[i];
      std::fill(g.begin() + static_cast<std::ptrdiff_t>(n), g.end(), 0.0);
    };
    refresh();

    const double dataSum = std::accumulate(data.begin(), data.end(), 0.0);
    double ratio = sigma < dataSum * FLT_MIN ? FLT_MAX : dataSum / sigma;
    // Data without positive signal have no ratio to take a logarithm of: the lowest ratio stops earliest.
    if (!(ratio >= FLT_MIN)) ratio = FLT_MIN;
    double T = 16.8 - 3.46405 * std::log10(ratio);
    if (T < 1.77625) T = 2.8147 - 0.0499 * std::log10(ratio);
    const double threshold = std::max(2.0, T * std::pow(10.0, -0.275 * (q.degree - 3.0)));

    status("Running");
    double remembered = 0, firstRss = 0;
    const char* ending = nullptr;
    for (int k = 0;;) {
      const double J = sumSquares(std::span(g).first(n));
      if (k % 20 <= 2) {
        for (std::size_t j = 0; j < n; ++j) s[j] = (x[j] <= 0 && g[j] > 0) ? 0.0 : -g[j];
      } else {
        const double beta = remembered > 0 ? J / remembered : 0.0;
        for (std::size_t j = 0; j < n; ++j) {
          const double v = beta * s[j] - g[j] * x[j];
          s[j] = (x[j] <= 0 && v < 0) ? 0.0 : v;
        }
      }
      remembered = J;
      H->convolve(s, hs);
      const double hsNorm = sumSquares(std::span(hs).first(n));
      const double gs = std::inner_product(g.begin(), g.begin() + static_cast<std::ptrdiff_t>(n), s.begin(), 0.0);
      const double alpha = hsNorm > 0 ? -0.5 * gs / hsNorm : 0.0;
      for (std::size_t j = 0; j < n; ++j) x[j] = std::max(0.0, x[j] + alpha * s[j]);
      refresh();
      const double rss = sumSquares(std::span(r).first(n));
      const double objective =
          rss + lambda * std::accumulate(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), 0.0);
      if (!std::isfinite(objective)) {
        // Overflow: the estimate is lost and no stop test could ever be met.
        status("Problem fitting data\n");
        return 400;
      }

      if (k == 0) firstRss = rss;
      if (k == 1 && rss == firstRss) {
        if (q.iterationText) q.iterationText("Stopped: No signals found");
        break;
      }
      if (q.iterationText) {
        q.iterationText(StringPrintf("%4d  %.5e  %.5e", k, rss, objective).c_str());
      }
      try {
        history->add(objective);
      } catch (const std::bad_alloc&) {
        throw historyFailure();
      }

      if ((k + 1) % 4 == 0) {
        copyOut(x, q.result);
        copyOut(f, q.fit);
        if (q.update) q.update(x, f);
        if (k > 14 && history->progress() < threshold) {
          ending = "Finished";
          break;
        }
      }
      ++k;
      if (q.cancelled && q.cancelled()) {
        ending = "Stopped";
        break;
      }
      if (k >= kMaxIterations) {
        ending = "Finished";
        break;
      }
    }
    if (ending) status(ending);
  } catch (const KPXFailure& failure) {
    return failure.code;
  }

  copyOut(x, q.result);
  copyOut(f, q.fit);
  copyOut(r, q.residuals);

  if (q.result) {
    const double noiseRatio = measured > 0 ? std::max(1.0, estimated / measured) : 1.0;
    try {
      std::vector<DeconvolvedPeak> peaks =
          KPXPeakQuantifier::quantify(std::span(x).first(n), std::span(r).first(n), q.shape, noiseRatio);
      const int found = static_cast<int>(peaks.size());
      peaks.push_back({-1.0f, 0, 0, 0, 0, 0, 0});
      if (q.peaks) q.peaks(found, peaks.data());
    } catch (...) {
      KPXDiagnostics::report("Quantify failed");
    }
  }
  return 0;
}

}  // namespace kpx
