#include "deconvolution/KPXBaselineFit.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <vector>

#include "deconvolution/KPXDiagnostics.h"
#include "deconvolution/KPXFailure.h"
#include "deconvolution/KPXObjectiveHistory.h"
#include "deconvolution/KPXPeakModel.h"
#include "deconvolution/KPXSpline.h"
#include "deconvolution/KPXTools.h"
#include "platform/spl/CircularConvolution.h"

namespace kpx {

namespace {

std::size_t nextPowerOfTwo(std::size_t m) {
  std::size_t n = 1;
  while (n < m) n <<= 1;
  return n;
}

double dot(std::span<const double> a, std::span<const double> b) {
  return std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
}

// The Gaussian kernel of the feature width in bins, largest sample first, normalised to unit sum.
std::vector<double> makeKernel(std::size_t size, double halfWidth) {
  const KPXPeakModel::Parameters model{halfWidth, 2.0, halfWidth, 2.0, static_cast<double>(size / 2), 1.0};
  std::vector<double> samples(size);
  for (std::size_t j = 0; j < size; ++j)
    samples[j] = static_cast<float>(KPXPeakModel::value(model, static_cast<double>(j)));
  const auto peak = std::max_element(samples.begin(), samples.end());
  std::rotate(samples.begin(), peak, samples.end());
  const double sum = std::accumulate(samples.begin(), samples.end(), 0.0);
  if (sum > 0.001)
    for (auto& v : samples) v /= sum;
  return samples;
}

class Fit {
 public:
  Fit(std::vector<double> bins, std::size_t padded, std::vector<double> kernel, KPXSpline spline)
      : y_(std::move(bins)),
        m_(y_.size()),
        N_(padded),
        conv_(kernel),
        spline_(std::move(spline)),
        p_(spline_.knotCount()),
        amp_(N_, 0.0),
        node_(p_),
        model_(m_),
        resid_(N_, 0.0),
        work_(N_),
        splineValues_(m_),
        gradAmp_(N_),
        gradNode_(p_) {}

  void initialise(std::span<const double> knots) {
    std::fill(amp_.begin(), amp_.begin() + static_cast<std::ptrdiff_t>(m_), 1.0);
    const double slope = m_ > 1 ? (y_[m_ - 1] - y_[0]) / static_cast<double>(m_ - 1) : 0.0;
    for (std::size_t i = 0; i < p_; ++i) node_[i] = y_[0] + slope * knots[i];
    update();
  }

  double objective() const { return q_; }
  std::vector<double>& nodes() { return node_; }
  double amplitudeSum() const {
    return std::accumulate(amp_.begin(), amp_.begin() + static_cast<std::ptrdiff_t>(m_), 0.0);
  }

  // One projected conjugate-gradient step; false when the direction moves nothing.
  bool step(int k, std::vector<double>& dirAmp, std::vector<double>& dirNode, std::vector<double>& jd,
            double& storedNorm) {
    const double norm = dot(std::span(gradAmp_).first(m_), std::span(gradAmp_).first(m_)) + dot(gradNode_, gradNode_);
    if (k % 5 == 0) {
      for (std::size_t i = 0; i < N_; ++i) dirAmp[i] = (amp_[i] <= 0 && gradAmp_[i] > 0) ? 0.0 : -gradAmp_[i];
      for (std::size_t i = 0; i < p_; ++i) dirNode[i] = -gradNode_[i];
    } else {
      const double beta = (k % 5 == 1 || storedNorm == 0) ? 0.0 : norm / storedNorm;
      storedNorm = norm;
      for (std::size_t i = 0; i < N_; ++i) {
        const double d = beta * dirAmp[i] - gradAmp_[i] * amp_[i];
        dirAmp[i] = (amp_[i] <= 0 && d < 0) ? 0.0 : d;
      }
      for (std::size_t i = 0; i < p_; ++i) dirNode[i] = beta * dirNode[i] - gradNode_[i];
    }
    conv_.convolve(dirAmp, work_);
    spline_.evaluate(dirNode, splineValues_);
    double jdNorm = 0;
    for (std::size_t i = 0; i < m_; ++i) {
      jd[i] = work_[i] + splineValues_[i];
      jdNorm += jd[i] * jd[i];
    }
    const double gd = dot(gradAmp_, dirAmp) + dot(gradNode_, dirNode);
    if (!(jdNorm > 0) || !std::isfinite(gd)) return false;
    const double alpha = -0.5 * gd / jdNorm;
    for (std::size_t i = 0; i < N_; ++i) amp_[i] = std::max(0.0, amp_[i] + alpha * dirAmp[i]);
    for (std::size_t i = 0; i < p_; ++i) node_[i] += alpha * dirNode[i];
    update();
    return true;
  }

 private:
  // Model, residual, objective and gradient for the current parameters.
  void update() {
    conv_.convolve(amp_, work_);
    spline_.evaluate(node_, splineValues_);
    q_ = 0;
    for (std::size_t i = 0; i < m_; ++i) {
      model_[i] = work_[i] + splineValues_[i];
      resid_[i] = y_[i] - model_[i];
      q_ += resid_[i] * resid_[i];
    }
    conv_.correlate(resid_, gradAmp_);
    for (auto& g : gradAmp_) g *= -2.0;
    spline_.transpose(std::span(resid_).first(m_), gradNode_);
    for (auto& g : gradNode_) g *= -2.0;
  }

  std::vector<double> y_;
  std::size_t m_, N_;
  spl::CircularConvolution conv_;
  KPXSpline spline_;
  std::size_t p_;
  std::vector<double> amp_, node_, model_, resid_, work_, splineValues_, gradAmp_, gradNode_;
  double q_ = 0;
};

}  // namespace

void KPXBaselineFit::fit(std::span<const float> data, const Settings& s, std::span<float> baseline) {
  const std::size_t count = data.size();
  // Bins hold at most 100 samples; capping the width in floating point first keeps the conversion in range.
  const std::size_t binSize = static_cast<std::size_t>(std::min<double>(s.featureWidth, 201.0)) / 2;
  // Feature widths below 2 samples leave no bin size to work with.
  if (binSize == 0) throw KPXFailure{100};
  const std::size_t m = (count + binSize - 1) / binSize;
  std::vector<double> bins(m);
  for (std::size_t b = 0; b < m; ++b) {
    const std::size_t first = b * binSize, last = std::min(count, first + binSize);
    double sum = 0;
    for (std::size_t i = first; i < last; ++i) sum += data[i];
    bins[b] = sum / static_cast<double>(last - first);
  }
  const std::size_t N = nextPowerOfTwo(m);

  const double f = s.flexibility;
  const double spacing =
      std::min(s.featureWidth * (35.0 - 55.0 * f + 30.0 * f * f) / static_cast<double>(binSize), 0.2 * m);
  const std::size_t step = static_cast<std::size_t>(spacing);
  // Too few bins for even one node interval per bin: nothing the fit can resolve.
  if (step == 0) throw KPXFailure{100};
  const std::size_t intervals = (m - 1 + step - 1) / step;
  const std::size_t q = (m - 1) / intervals, r = (m - 1) % intervals;
  std::vector<double> knots(intervals + 1);
  for (std::size_t i = 0; i <= intervals; ++i) knots[i] = static_cast<double>(i * q + std::min(i, r));

  const double halfWidth = 0.85 * s.featureWidth / static_cast<double>(binSize) * 0.5;
  Fit fit(std::move(bins), N, makeKernel(N, halfWidth), KPXSpline(knots, m));
  fit.initialise(knots);

  std::vector<double> dirAmp, dirNode, jd;
  try {
    dirAmp.assign(N, 0.0);
    dirNode.assign(knots.size(), 0.0);
    jd.assign(m, 0.0);
  } catch (const std::bad_alloc&) {
    KPXDiagnostics::report("Problem fitting data\n");
    throw KPXFailure{400};
  }

  const double u = s.degree / 2.0 - 1.0;
  const double w = 2.0 - 2.5 * u + u * u;
  KPXObjectiveHistory history;
  double storedNorm = 0, threshold = 1.0, previousBlock = -1.0;
  int previousMark = -1;
  for (int k = 0;;) {
    if (!fit.step(k, dirAmp, dirNode, jd, storedNorm)) break;
    history.add(fit.objective());

    bool converged = false;
    if (k % 5 == 3) {
      const double block = history.sum(static_cast<std::size_t>(previousMark + 1), history.size());
      if (k > 20 && previousBlock > 0 && std::fabs(block - previousBlock) / previousBlock < 0.0001) converged = true;
      previousBlock = block;
      previousMark = k;
    }
    if (k == 20)
      threshold = std::max(1.0, 3.6097 * w * std::pow(history.at(0), -0.4965) * std::pow(fit.amplitudeSum(), 0.8173));
    if ((k + 1) % 4 == 0 && k > 20 && history.progress() < threshold) converged = true;
    if (converged) break;
    ++k;
    if ((s.cancel && s.cancel()) || k >= s.maxIterations) break;
  }

  for (auto& knot : knots) knot *= static_cast<double>(binSize);
  KPXSpline output(knots, count);
  std::vector<double> values(count);
  output.evaluate(fit.nodes(), values);
  std::transform(values.begin(), values.end(), baseline.begin(), [](double v) { return static_cast<float>(v); });
}

}  // namespace kpx
