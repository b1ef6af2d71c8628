// korvane-fft-wisdom <file>: measures FFTW plans for the power-of-two lengths and layouts of the plan cache within
// one time budget and saves FFTW's wisdom to the file. Run once at build time; the program only reads what it
// wrote. Exit codes: 0 written, 1 usage, 2 the file could not be written.
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fftw3.h>

#include "platform/core/WholeFile.h"
#include "platform/spl/FftBuffer.h"
#include "platform/spl/FftWisdom.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Layout { ForwardReal, InverseReal, Forward, Inverse };

// The layouts the kernels use, on aligned arrays: real out of place both ways, complex in place. `flags` is
// FFTW_MEASURE to measure, FFTW_MEASURE | FFTW_WISDOM_ONLY to ask whether the wisdom holds the layout.
fftw_plan Plan(Layout layout, int n, unsigned flags) {
  spl::FftBuffer<double> real(static_cast<std::size_t>(n), spl::Uninitialized{});
  spl::FftBuffer<std::complex<double>> a(static_cast<std::size_t>(n), spl::Uninitialized{});
  auto* ca = reinterpret_cast<fftw_complex*>(a.data());
  switch (layout) {
    case Layout::ForwardReal:
      return fftw_plan_dft_r2c_1d(n, real.data(), ca, flags);
    case Layout::InverseReal:
      return fftw_plan_dft_c2r_1d(n, ca, real.data(), flags | FFTW_DESTROY_INPUT);
    case Layout::Forward:
      return fftw_plan_dft_1d(n, ca, ca, FFTW_FORWARD, flags);
    case Layout::Inverse:
      return fftw_plan_dft_1d(n, ca, ca, FFTW_BACKWARD, flags);
  }
  return nullptr;
}

const char* Name(Layout layout) {
  switch (layout) {
    case Layout::ForwardReal: return "real forward";
    case Layout::InverseReal: return "real inverse";
    case Layout::Forward: return "complex forward";
    case Layout::Inverse: return "complex inverse";
  }
  return "";
}

constexpr Layout kLayouts[] = {Layout::ForwardReal, Layout::InverseReal, Layout::Forward, Layout::Inverse};

struct Problem {
  Layout layout;
  int log2;
};

// Shortest first, so a longer transform finds the sub-plans it shares with shorter ones already measured. The
// long ones take most of the time: the real forward layout (the convolutions' and spectra's) first, then the
// complex ones, quick to measure once the real ones are known, then the real inverse.
std::vector<Problem> MeasuringOrder() {
  constexpr int kLong = 17;
  std::vector<Problem> order;
  for (int log2 = spl::kFftWisdomMinLog2; log2 < kLong; ++log2)
    for (const Layout layout : kLayouts) order.push_back({layout, log2});
  for (const Layout layout : {Layout::ForwardReal, Layout::Forward, Layout::Inverse, Layout::InverseReal})
    for (int log2 = kLong; log2 <= spl::kFftWisdomMaxLog2; ++log2) order.push_back({layout, log2});
  return order;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: korvane-fft-wisdom <file>\n");
    return 1;
  }
  // All layouts are measured into one planner. Measuring a layout that runs out of time leaves no measured plan
  // for it (FFTW keeps its estimate) and wastes what it took, so a layout whose half length took more than half
  // of what is left is passed over; any other gets all that is left.
  const auto start = Clock::now();
  const std::vector<Problem> order = MeasuringOrder();
  std::map<std::pair<Layout, int>, double> took;
  for (const Problem& problem : order) {
    const double left = spl::kFftWisdomBudgetSeconds - std::chrono::duration<double>(Clock::now() - start).count();
    const auto half = took.find({problem.layout, problem.log2 - 1});
    if (left < 1.0 || (half != took.end() && 2 * half->second > left)) {
      took[{problem.layout, problem.log2}] = HUGE_VAL;  // and so every longer one of the layout
      continue;
    }
    fftw_set_timelimit(left);
    const auto begin = Clock::now();
    if (const fftw_plan p = Plan(problem.layout, 1 << problem.log2, FFTW_MEASURE)) fftw_destroy_plan(p);
    took[{problem.layout, problem.log2}] = std::chrono::duration<double>(Clock::now() - begin).count();
  }
  char* text = fftw_export_wisdom_to_string();
  if (!text) return 2;
  const std::string wisdom = text;
  fftw_free(text);

  // What the program will find: each layout planned from the saved wisdom alone.
  fftw_forget_wisdom();
  fftw_import_wisdom_from_string(wisdom.c_str());
  for (const Problem& problem : order) {
    if (const fftw_plan p = Plan(problem.layout, 1 << problem.log2, FFTW_MEASURE | FFTW_WISDOM_ONLY))
      fftw_destroy_plan(p);
    else
      std::fprintf(stderr, "korvane-fft-wisdom: %s 2^%d not measured in time; it will be estimated\n",
                   Name(problem.layout), problem.log2);
  }
  std::fprintf(stderr, "korvane-fft-wisdom: measured in %.0f s\n",
               std::chrono::duration<double>(Clock::now() - start).count());

  const FileResult saved = WriteFileAtomically(argv[1], wisdom);
  if (!saved.Ok()) {
    std::fprintf(stderr, "korvane-fft-wisdom: %s\n", saved.Message(argv[1]).c_str());
    return 2;
  }
  return 0;
}
