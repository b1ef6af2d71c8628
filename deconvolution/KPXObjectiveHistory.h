#pragma once

#include <cstddef>
#include <vector>

namespace kpx {

// The objective values of an iterative fit, one per iteration, with the progress measure both fits stop on.
class KPXObjectiveHistory {
 public:
  KPXObjectiveHistory();

  void add(double objective);
  std::size_t size() const { return prefix_.size() - 1; }
  double at(std::size_t k) const { return prefix_[k + 1] - prefix_[k]; }
  // Sum of the objectives of iterations from..to-1.
  double sum(std::size_t from, std::size_t to) const { return prefix_[to] - prefix_[from]; }

  // At the latest iteration k: 100 (mean_all - mean_last) / (Q_0 - mean_last), mean_all over Q_0..Q_k and
  // mean_last over Q_3c..Q_k with c = k/4 + 1. An objective that has not dropped since Q_0 has nothing left to
  // gain, so it gives 0 instead of a quotient over zero. Needs k >= 3.
  double progress() const;

 private:
  std::vector<double> prefix_;
};

}  // namespace kpx
