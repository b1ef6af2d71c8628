// Measured FFT plans without measuring in the program: korvane-fft-wisdom measures the power-of-two layouts the
// kernels use once, when Korvane is built, and writes FFTW's wisdom beside the library; the plan cache reads it
// once per process and only plans from it. Every process of one installation then makes the same plans, so the
// same input gives the same bits.
#pragma once

#include <string>

namespace spl {

// The wisdom file's name, beside libplatform_spl: FFTW's own wisdom text.
inline constexpr char kFftWisdomFileName[] = "korvane-fftw.wisdom";

// Power-of-two lengths from 2^kFftWisdomMinLog2 to 2^kFftWisdomMaxLog2 are measured.
inline constexpr int kFftWisdomMinLog2 = 10;
inline constexpr int kFftWisdomMaxLog2 = 20;

// Seconds the tool may spend measuring in all; a layout still unmeasured when they run out keeps FFTW's estimate.
// The real forward transform of 2^20 points alone takes a minute or more to measure on a busy machine, and its
// estimate runs about half as fast.
inline constexpr double kFftWisdomBudgetSeconds = 300.0;

// The file beside the library that holds this code; empty when it cannot be told.
std::string FftWisdomPath();

}  // namespace spl
