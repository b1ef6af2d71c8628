// korvane-fft-wisdom <file>: measures FFTW plans for the power-of-two lengths and layouts of the plan cache
// (each within a time limit) and saves FFTW's wisdom to the file, one section per length. Run once at build time;
// the program only reads what it wrote. Exit codes: 0 written, 1 usage, 2 the file could not be written.
#include <complex>
#include <cstdio>
#include <string>

#include <fftw3.h>

#include "platform/core/WholeFile.h"
#include "platform/spl/FftBuffer.h"
#include "platform/spl/FftWisdom.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: korvane-fft-wisdom <file>\n");
    return 1;
  }
  std::string file;
  for (int log2 = spl::kFftWisdomMinLog2; log2 <= spl::kFftWisdomMaxLog2; ++log2) {
    const int n = 1 << log2;
    // Each length is measured from nothing, so its section holds every sub-plan its plans use and the cache can
    // plan a length from its section alone, whatever else the process transformed before.
    fftw_forget_wisdom();
    // Measuring a long transform can take many seconds on a busy machine; a layout whose measuring runs out of
    // time keeps FFTW's estimate (the planner records no measured plan for it).
    fftw_set_timelimit(spl::FftWisdomTimeLimit(log2));
    spl::FftBuffer<double> real(static_cast<std::size_t>(n));
    spl::FftBuffer<std::complex<double>> a(static_cast<std::size_t>(n));
    auto* ca = reinterpret_cast<fftw_complex*>(a.data());
    // The layouts the kernels use, on aligned arrays: real out of place both ways, complex in place.
    const fftw_plan plans[] = {
        fftw_plan_dft_r2c_1d(n, real.data(), ca, FFTW_MEASURE),
        fftw_plan_dft_c2r_1d(n, ca, real.data(), FFTW_MEASURE | FFTW_DESTROY_INPUT),
        fftw_plan_dft_1d(n, ca, ca, FFTW_FORWARD, FFTW_MEASURE),
        fftw_plan_dft_1d(n, ca, ca, FFTW_BACKWARD, FFTW_MEASURE),
    };
    for (fftw_plan p : plans)
      if (p) fftw_destroy_plan(p);
    char* text = fftw_export_wisdom_to_string();
    if (!text) return 2;
    file += spl::FftWisdomSectionHeader(static_cast<std::size_t>(n));
    file += text;
    fftw_free(text);
  }
  const FileResult saved = WriteFileAtomically(argv[1], file);
  if (!saved.Ok()) {
    std::fprintf(stderr, "korvane-fft-wisdom: %s\n", saved.Message(argv[1]).c_str());
    return 2;
  }
  return 0;
}
