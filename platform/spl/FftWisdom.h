// Measured FFT plans without measuring in the program: korvane-fft-wisdom measures the power-of-two layouts the
// kernels use once, when Korvane is built, and writes FFTW's wisdom beside the library; the plan cache only
// reads it. Every process of one installation then makes the same plans, so the same input gives the same bits.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace spl {

// The wisdom file's name, beside libplatform_spl.
inline constexpr char kFftWisdomFileName[] = "korvane-fftw.wisdom";

// Power-of-two lengths from 2^kFftWisdomMinLog2 to 2^kFftWisdomMaxLog2 are measured.
inline constexpr int kFftWisdomMinLog2 = 10;
inline constexpr int kFftWisdomMaxLog2 = 20;

// Seconds the tool may spend measuring one layout of length 2^log2: long transforms take long to time, and one
// that runs out keeps the estimated plan, twice as slow at a million points.
inline double FftWisdomTimeLimit(int log2) { return log2 <= 14 ? 5.0 : log2 <= 16 ? 15.0 : 40.0; }

// The file holds one section per length: this line, then FFTW's wisdom for that length alone.
inline std::string FftWisdomSectionHeader(std::size_t n) { return "length " + std::to_string(n) + "\n"; }

// The sections of a wisdom file by length; text before the first header, or a header without a number, counts for
// nothing.
inline std::map<std::size_t, std::string> FftWisdomSections(std::string_view file) {
  std::map<std::size_t, std::string> sections;
  std::string* current = nullptr;
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t end = file.find('\n', pos);
    end = end == std::string_view::npos ? file.size() : end + 1;
    const std::string_view line = file.substr(pos, end - pos);
    pos = end;
    if (line.starts_with("length ")) {
      std::size_t n = 0;
      const auto [last, error] = std::from_chars(line.data() + 7, line.data() + line.size(), n);
      current = error == std::errc() && last != line.data() + 7 ? &sections[n] : nullptr;
      if (current) current->clear();
    } else if (current) {
      current->append(line);
    }
  }
  return sections;
}

// The file beside the library that holds this code; empty when it cannot be told.
std::string FftWisdomPath();

}  // namespace spl
