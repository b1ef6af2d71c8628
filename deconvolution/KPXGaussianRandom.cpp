/*
 * Turns an integer seed into a repeatable stream of normal deviates. next() draws uniforms in
 * pairs from uniform(), which passes generator states through a 32-entry table, and gets two
 * deviates from each accepted pair, keeping one for the following call.
 */
#include "deconvolution/KPXGaussianRandom.h"

#include <cmath>

namespace kpx {

namespace {

constexpr int32_t kA = 16807, kM = 2147483647, kQ = 127773, kR = 2836;
constexpr int32_t kTable = 32;
constexpr int32_t kDiv = 1 + (kM - 1) / kTable;
constexpr double kMaxUniform = 1.0 - 1.2e-7;

int32_t advance(int32_t s) {
  const int32_t k = s / kQ;
  // As kM = kA * kQ + kR, this gives kA * s mod kM without leaving 32 bits.
  s = kA * (s - k * kQ) - kR * k;
  return s < 0 ? s + kM : s;
}

}  // namespace

KPXGaussianRandom::KPXGaussianRandom(int32_t seed) {
  state_ = seed < 0 ? -seed : seed;
  // Zero would map to itself in advance(), so the state must start at 1 or more.
  if (state_ < 1) state_ = 1;
  for (int j = kTable + 7; j >= 0; --j) {
    state_ = advance(state_);
    if (j < kTable) table_[static_cast<std::size_t>(j)] = state_;
  }
  last_ = table_[0];
}

double KPXGaussianRandom::uniform() {
  state_ = advance(state_);
  const auto j = static_cast<std::size_t>(last_ / kDiv);
  last_ = table_[j];
  table_[j] = state_;
  const double value = static_cast<double>(static_cast<float>(last_ * (1.0 / kM)));
  return value > kMaxUniform ? kMaxUniform : value;
}

double KPXGaussianRandom::next() {
  if (haveSpare_) {
    haveSpare_ = false;
    return spare_;
  }
  double v1, v2, rsq;
  do {
    v1 = 2.0 * uniform() - 1.0;
    v2 = 2.0 * uniform() - 1.0;
    rsq = v1 * v1 + v2 * v2;
  } while (rsq >= 1.0 || rsq == 0.0);
  const double fac = std::sqrt(-2.0 * std::log(rsq) / rsq);
  spare_ = v1 * fac;
  haveSpare_ = true;
  return v2 * fac;
}

}  // namespace kpx
