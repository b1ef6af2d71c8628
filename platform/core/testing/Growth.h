// How work grows with its size, measured so that a loaded machine does not decide the outcome: the small and the
// large size run in turns, each run is timed by the processor time the process spent on it (time another program
// holds the processor is not counted), and each size keeps its fastest run, the one least disturbed by whatever
// else the machine does. A test then bounds the ratio of the two, never a time, with the sizes a hundred times
// apart and the bound between the two growths (a thousand for linear against quadratic work): a busy machine has
// been seen to stretch a ratio nearly threefold, which sizes only ten times apart cannot absorb.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korvane::testing {

// Processor seconds the process has used so far, all its threads together.
inline double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Bytes the process has read through the system so far (from files, pipes and sockets, cached or not); -1 where
// the system does not say.
inline long long BytesReadSoFar() {
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (!io) return -1;
  long long bytes = -1;
  char line[128];
  while (std::fgets(line, sizeof line, io))
    if (std::strncmp(line, "rchar:", 6) == 0) bytes = std::atoll(line + 6);
  std::fclose(io);
  return bytes;
}

// How many times more processor time the fastest of `rounds` runs of `large` took than the fastest of `small`'s.
template <class Small, class Large>
double GrowthRatio(Small&& small, Large&& large, int rounds = 5) {
  const auto seconds = [](auto& work) {
    const double start = ProcessCpuSeconds();
    work();
    return ProcessCpuSeconds() - start;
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
