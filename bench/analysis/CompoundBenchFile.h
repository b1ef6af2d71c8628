// The recorded 10,000-spectrum compound analysis of the compound benchmarks, for other benchmarks of the same
// program that read it (made once, on first use).
#pragma once

#include <string>

const std::string& CompoundBenchFile();
// Spectra and points per spectrum of that file.
inline constexpr int kCompoundBenchSpectra = 10000;
inline constexpr int kCompoundBenchPoints = 4000;
