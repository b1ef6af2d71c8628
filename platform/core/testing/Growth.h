// How work grows with its size, measured so that a loaded machine does not decide the outcome: the small and the
// large size run in turns, and each keeps its fastest run, the one least disturbed by whatever else the machine
// does. A test then bounds the ratio of the two, never a time.
#pragma once

#include <algorithm>
#include <chrono>

namespace korvane::testing {

// How many times longer the fastest of `rounds` runs of `large` took than the fastest of `small`'s.
template <class Small, class Large>
double GrowthRatio(Small&& small, Large&& large, int rounds = 5) {
  const auto seconds = [](auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double a = 0.0, b = 0.0;
  for (int round = 0; round < rounds; ++round) {
    const double s = seconds(small), l = seconds(large);
    a = round == 0 ? s : std::min(a, s);
    b = round == 0 ? l : std::min(b, l);
  }
  return b / std::max(a, 1e-9);
}

}  // namespace korvane::testing
