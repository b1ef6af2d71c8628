// Writes the fixed signals' spectra to stdout as raw doubles, for the test that compares two processes.
#include <cstdio>

#include "platform/spl/tests/FftSpectra.h"

int main() {
  const auto spectra = spl::testing::SpectraOfTheFixedSignals();
  const size_t bytes = spectra.size() * sizeof spectra[0];
  return std::fwrite(spectra.data(), 1, bytes, stdout) == bytes ? 0 : 1;
}
