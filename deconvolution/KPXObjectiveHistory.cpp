/*
 * Keeps running totals of the objectives, so that the mean over a span of iterations takes one
 * subtraction.
 */
#include "deconvolution/KPXObjectiveHistory.h"

namespace kpx {

KPXObjectiveHistory::KPXObjectiveHistory() {
  prefix_.reserve(201);
  prefix_.push_back(0.0);
}

void KPXObjectiveHistory::add(double objective) { prefix_.push_back(prefix_.back() + objective); }

double KPXObjectiveHistory::progress() const {
  const std::size_t k = size() - 1;
  const std::size_t c = k / 4 + 1;
  const double meanAll = sum(0, k + 1) / static_cast<double>(k + 1);
  // At k = 11, c is 3 and this mean covers iterations 9 to 11.
  const double meanLast = sum(3 * c, k + 1) / static_cast<double>(k + 1 - 3 * c);
  const double drop = at(0) - meanLast;
  return drop != 0 ? 100.0 * (meanAll - meanLast) / drop : 0.0;
}

}  // namespace kpx
