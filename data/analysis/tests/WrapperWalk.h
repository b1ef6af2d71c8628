// Byte mutations of a data file and a walk over everything a facade can read, for the mutation loops.
#pragma once

#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "data/records/VXStorage.h"
#include "data/records/VXStream.h"
#include "data/records/VXSubStorage.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace wrapperwalk {

// Flips, overwrites with extreme words, truncates or extends the file; compound files keep their first
// 512-byte header so the mutations reach the streams.
inline void MutateFile(const std::string& path, std::mt19937& rng) {
  std::vector<uint8_t> b;
  {
    std::ifstream in(path, std::ios::binary);
    b.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const size_t keep = b.size() > 1024 && rng() % 4 ? 512 : 0;
  auto pick = [&]() { return b.size() > keep ? keep + static_cast<size_t>(rng() % (b.size() - keep)) : 0; };
  for (int edits = 1 + static_cast<int>(rng() % 4); edits > 0; --edits) {
    switch (rng() % 6) {
      case 0:
        if (!b.empty()) b[pick()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1:
        if (b.size() >= keep + 4) {
          const uint32_t values[] = {0, 1, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0x10000000u, 63, 65};
          const uint32_t v = values[rng() % 8];
          const size_t at = std::min(pick(), b.size() - 4);
          for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
        }
        break;
      case 2:
        if (rng() % 4 == 0) b.resize(pick());
        break;
      case 3:
        b.resize(b.size() + 1 + rng() % 70, static_cast<uint8_t>(rng()));
        break;
      default:
        if (!b.empty()) b[pick()] = static_cast<uint8_t>(rng());
        break;
    }
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Overwrites a calibration entry's length word (or any word) of the "cal" stream of a compound analysis with an
// extreme value, so the loop reaches the entries past the first; false when the file has no such stream.
inline bool MutateCalStream(const std::string& path, std::mt19937& rng) {
  VXStorage file;
  try {
    if (!file.Open(path, 0)) return false;
  } catch (...) {
    return false;
  }
  VXStorageBase* raw = file.OpenSubStorage("RawData", 0);
  if (!raw) raw = file.OpenSubStorage("RawSpectrum", 0);
  VXStream* cal = raw ? raw->OpenStream("cal", 0) : nullptr;
  if (!cal) return false;
  std::vector<uint8_t> b(cal->GetSize());
  if (b.size() < 8 || !cal->Read(b.data(), static_cast<DWORD>(b.size()))) return false;
  // Entry length words sit at 4, then behind each entry; a random word otherwise.
  std::vector<size_t> lengths;
  for (size_t at = 4; at + 4 <= b.size();) {
    lengths.push_back(at);
    at += 4 + (b[at] | b[at + 1] << 8 | b[at + 2] << 16 | size_t{b[at + 3]} << 24);
  }
  const size_t at = !lengths.empty() && rng() % 3 ? lengths[rng() % lengths.size()] : rng() % (b.size() - 3);
  const uint32_t values[] = {0, 1, 0x7FFFFFFF, 0x80000000u, 0xC0000000u, 0xFFFFFFFFu, 63, 65};
  const uint32_t v = values[rng() % 8];
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
  if (cal->SetFilePointer(0, 0) != 0) return false;
  return cal->Write(b.data(), static_cast<DWORD>(b.size()));
}

// Reads the current spectrum with arrays of the size the facade announces (skipped beyond `cap` points).
inline void ReadCurrent(VXAnalysisWrapper& w, WrapperDataType data, unsigned long cap) {
  const unsigned long n = w.GetSpectrumSize(data);
  if (n > cap) return;
  std::vector<double> x(n + 1), y(n + 1);
  unsigned long got = n;
  VXAnalysisCalEngine* engine = nullptr;
  std::string text;
  w.GetSpectrumData(data, x.data(), y.data(), &got, engine, &text);
  delete engine;
  double low = 0, high = 0, bx = 0, by = 0;
  w.GetSpectrumAcqRange(data, low, high);
  w.GetSpectrumBasePeak(data, &bx, &by);
  w.GetSpectrumTime(data);
}

// Every spectrum (up to 64 of each data kind), every channel, the combination of the first spectra, an
// extracted-ion chromatogram and every result spectrum.
inline void WalkEverything(VXAnalysisWrapper& w) {
  constexpr unsigned long kCap = 1ul << 20;
  for (WrapperDataType data : {WRAPPER_MS_DATA, WRAPPER_DAD_DATA}) {
    const unsigned long spectra = w.GetNumSpectra(data);
    int walked = 0;
    for (long i = w.SetCurSpectrum(data, 0); i >= 0 && walked < 64; i = w.SetCurSpectrum(data, -1), ++walked)
      ReadCurrent(w, data, kCap);
    w.SetCurSpectrum(data, static_cast<long>(spectra));
    const int channels = std::min(w.GetNumChroCh(data), 16);
    for (int c = 0; c < channels; ++c) {
      const unsigned long n = w.GetChroChSize(data, c);
      std::string name;
      w.GetChroChName(data, c, name);
      w.GetChroChMax(data, c);
      w.GetChroChMin(data, c);
      if (n > kCap) continue;
      // Chromatograms hold a point per spectrum; the larger of the two sizes the arrays.
      const size_t size = std::max<size_t>(n, std::min<unsigned long>(spectra, kCap)) + 1;
      std::vector<double> t(size), s(size), v(size);
      std::vector<unsigned long> events(size);
      w.GetChroChData(data, c, t.data(), s.data(), v.data(), events.data());
    }
  }
  w.GetChroEventAt(0);
  w.GetBaseMassAt(1);
  w.IsSpectrumCentroid();
  w.GetBinSize();
  const unsigned long spectra = w.GetNumSpectra(WRAPPER_MS_DATA);
  if (spectra > 0 && spectra <= kCap && w.GetChroChSize(WRAPPER_MS_DATA, 0) <= kCap) {
    double* x = nullptr;
    double* y = nullptr;
    unsigned long n = 0;
    VXAnalysisCalEngine* engine = nullptr;
    RangeInt range{0, static_cast<int>(std::min<unsigned long>(spectra, 4)) - 1};
    w.CombineSpectra(&x, &y, &n, engine, nullptr, &range, 1, nullptr, 0, 0, 0, 0.0);
    delete[] x;
    delete[] y;
    delete engine;
    // The chromatogram has a point per scan of its first channel.
    const double low[] = {0.0}, high[] = {5000.0};
    std::vector<double> out(std::max<unsigned long>(spectra, w.GetChroChSize(WRAPPER_MS_DATA, 0)) + 1);
    double* outs[] = {out.data()};
    double maximum = 0;
    w.GetXIC(low, high, 1, outs, &maximum, 0);
  }
  for (int index : {0, 1, 2, -1}) {
    std::string entry;
    w.ReadNewCalibConst(nullptr, entry, index, 0);
  }
  unsigned long results = 0;
  if (w.GetNumResultSpcs(&results) && results > 0 && results < 64) {
    std::vector<std::string> list(results);
    std::string* names = list.data();  // the caller's array, filled by the back-end
    if (w.GetResultSpcList(names, static_cast<unsigned>(results))) {
      for (const std::string& name : list) {
        std::vector<double> x(VXAnalysisWrapper::kResultCapacity), y(VXAnalysisWrapper::kResultCapacity);
        unsigned long n = VXAnalysisWrapper::kResultCapacity;
        VXAnalysisCalEngine* engine = nullptr;
        std::string description, log;
        VXStringMap map;
        w.ReadResultSpectrum(x.data(), y.data(), &n, name, engine, description, &map, log);
        delete engine;
      }
    }
  }
}

}  // namespace wrapperwalk
