// Conversion of stored spectra into doubles on the mass or flight-time axis, with the repair of repeated x
// values and the dead-time correction of counting detectors.
#include "data/analysis/AnalysisKernels.h"
#include "data/analysis/VXAnalysisBase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kParamSecondsPerSpectrum = 8003;
constexpr uint32_t kParamMaxAnalyzerMass = 8011;
constexpr uint32_t kParamBinSize = 8039;

bool FloatIntensities(const _tagSUBHDR& record) { return static_cast<uint8_t>(record.sub.subexp) == 0x80; }

// The stored 32-bit intensities as doubles (float, signed or unsigned words), times `scale`; one loop per kind
// keeps the per-point work free of branches.
void StoredIntensities(const void* y, size_t n, bool isFloat, bool isSigned, double scale, double* out) {
  const auto* bytes = static_cast<const uint8_t*>(y);
  auto word = [bytes](size_t i) {
    uint32_t raw;
    std::memcpy(&raw, bytes + i * 4, 4);
    return raw;
  };
  if (isFloat)
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<double>(std::bit_cast<float>(word(i))) * scale;
  else if (isSigned)
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<double>(static_cast<int32_t>(word(i))) * scale;
  else  // through the signed conversion, which has a vector form; both terms and the sum are exact
    for (size_t i = 0; i < n; ++i)
      out[i] = (static_cast<double>(static_cast<int32_t>(word(i) ^ 0x80000000u)) + 2147483648.0) * scale;
}

// The stored x values as doubles, mapped through `map` when given.
template <class Map>
void StoredX(const float* x, size_t n, double* out, Map map) {
  for (size_t i = 0; i < n; ++i) out[i] = map(static_cast<double>(x[i]));
}

void StoredX(const float* x, size_t n, double* out) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<double>(x[i]);
}

}  // namespace

void VXAnalysisBase::RecordBasePeak(const double* x, const double* y, size_t n) {
  const size_t peak = HighestIndex(y, n);
  if (peak < n && y[peak] > m_basePeakY) {
    m_basePeakY = y[peak];
    m_basePeakX = x[peak];
  }
  const double low = LowestValue(y, n);
  if (low < m_minY) m_minY = low;
}

void VXAnalysisBase::ConvertOspreyData(const float* x, const void* y, double* xOut, double* yOut) {
  const size_t n = m_curSpec.sub.subnpts;
  if (m_recalibrated && m_acqEngine && m_calEngine) {
    VXAnalysisCalEngine *acq = m_acqEngine.get(), *cal = m_calEngine.get();
    StoredX(x, n, xOut, [acq, cal](double v) { return cal->TimeToMass(acq->MassToTime(v)); });
  } else {
    StoredX(x, n, xOut);
  }
  StoredIntensities(y, n, FloatIntensities(m_curSpec), false, 1.0, yOut);
  const size_t kept = RepairRepeatedX(xOut, yOut, n);
  if (n > 2) m_curSpec.sub.subnpts = static_cast<uint32_t>(kept);
  if (m_tdcCorrectionOn && !GetNoTDCSaturation()) CorrectTDCSaturation(xOut, yOut);
  RecordBasePeak(xOut, yOut, kept);
}

void VXAnalysisBase::StoredTimes(const float* x, size_t n, double* out) {
  // The stored masses are the acquisition's: its engine gives the times the ions were recorded at, whatever
  // recalibration is in use (a caller takes its own masses to time with that).
  VXAnalysisCalEngine* acq = m_acqEngine.get();
  TimeAxisCache& cache = m_timeAxisCache;
  if (cache.on && cache.engine == acq && cache.segment == m_currentSegment && cache.stored.size() == n &&
      std::memcmp(cache.stored.data(), x, n * sizeof(float)) == 0) {
    std::copy(cache.times.begin(), cache.times.end(), out);
    return;
  }
  StoredX(x, n, out, [acq](double v) { return acq->MassToTime(v); });
  if (cache.on) {
    cache.engine = acq;
    cache.segment = m_currentSegment;
    cache.stored.assign(x, x + n);
    cache.times.assign(out, out + n);
    ++cache.generation;
    cache.rising = true;
    for (size_t i = 1; i < n && cache.rising; ++i) cache.rising = out[i] > out[i - 1];
  }
}

void VXAnalysisBase::StoredIntensityWindow(size_t from, size_t to, double* out) const {
  const auto* bytes = static_cast<const uint8_t*>(m_timeAxisCache.storedY);
  if (!bytes || from >= to) return;
  StoredIntensities(bytes + from * 4, to - from, FloatIntensities(m_curSpec), false, 1.0, out + from);
}

void VXAnalysisBase::ConvertTimeOspreyData(const float* x, const void* y, double* xOut, double* yOut) {
  const size_t n = m_curSpec.sub.subnpts;
  TimeAxisCache& cache = m_timeAxisCache;
  cache.storedY = nullptr;
  if (cache.on && cache.sumsOnly && m_acqEngine && cache.rising && cache.engine == m_acqEngine.get() &&
      cache.segment == m_currentSegment && cache.stored.size() == n &&
      std::memcmp(cache.stored.data(), x, n * sizeof(float)) == 0) {
    // A rising axis repairs to itself; the sums need only a few of the points (GetXIC).
    cache.storedY = y;
    cache.saturationLeft = m_tdcCorrectionOn && !GetNoTDCSaturation();
    return;
  }
  if (m_acqEngine)
    StoredTimes(x, n, xOut);
  else
    StoredX(x, n, xOut);
  StoredIntensities(y, n, FloatIntensities(m_curSpec), false, 1.0, yOut);
  const size_t kept = RepairRepeatedX(xOut, yOut, n);
  if (n > 2) m_curSpec.sub.subnpts = static_cast<uint32_t>(kept);
  cache.saturationLeft = false;
  if (cache.on && cache.sumsOnly) {
    // The caller sums a few ranges and corrects only those points (SumCorrectedInRange).
    cache.saturationLeft = m_tdcCorrectionOn && !GetNoTDCSaturation();
    return;
  }
  if (m_tdcCorrectionOn && !GetNoTDCSaturation()) CorrectTimeTDCSaturation(xOut, yOut);
  RecordBasePeak(xOut, yOut, kept);
}

namespace {

// The published SPC scaling of integer data, unless the file says it was written unscaled by this system.
double MaldiScale(const _tagSPCHDR& header) {
  if (header.freserv[SPC_RES_COMMON_X] != 0) return 1.0;
  const int k = (header.ftflgs & 1) ? 16 : 32;
  return std::ldexp(1.0, header.fexp - k);
}

}  // namespace

void VXAnalysisBase::ConvertVantorData(const float* x, const void* y, double* xOut, double* yOut) {
  const size_t n = m_curSpec.sub.subnpts;
  if (m_recalibrated && m_acqEngine && m_calEngine) {
    VXAnalysisCalEngine *acq = m_acqEngine.get(), *cal = m_calEngine.get();
    StoredX(x, n, xOut, [acq, cal](double v) { return cal->TimeToMass(acq->MassToTime(v)); });
  } else {
    StoredX(x, n, xOut);
  }
  StoredIntensities(y, n, FloatIntensities(m_curSpec), true, MaldiScale(m_specHeader), yOut);
  RecordBasePeak(xOut, yOut, n);
}

void VXAnalysisBase::ConvertTimeVantorData(const float* x, const void* y, double* xOut, double* yOut) {
  const size_t n = m_curSpec.sub.subnpts;
  if (VXAnalysisCalEngine* acq = m_acqEngine.get())
    StoredX(x, n, xOut, [acq](double v) { return acq->MassToTime(v); });
  else
    StoredX(x, n, xOut);
  StoredIntensities(y, n, FloatIntensities(m_curSpec), true, MaldiScale(m_specHeader), yOut);
  RecordBasePeak(xOut, yOut, n);
}

int VXAnalysisBase::GetBinSize(double& size) {
  if (!GetParamValueFromInstConfig(kParamBinSize, 0, size)) size = 1.0;
  return 1;
}

double VXAnalysisBase::ShotCount() {
  const unsigned long spectrum = static_cast<unsigned long>(m_curPosition);
  double maxMass = 0.0, seconds = 0.0;
  if (!GetParamValueFromInstConfig(kParamMaxAnalyzerMass, spectrum, maxMass) || maxMass < 0.0) maxMass = 4000.0;
  if (!GetParamValueFromInstConfig(kParamSecondsPerSpectrum, spectrum, seconds) || seconds < 0.001) seconds = 1.0;
  return seconds / (m_calEngine->MassToTime(maxMass) * 1e-9);
}

int VXAnalysisBase::CorrectTDCSaturation(const double* masses, double* y) {
  const size_t n = m_curSpec.sub.subnpts;
  if (n == 0 || masses == nullptr || !m_calEngine) return 0;
  std::vector<double> t(n);
  m_calEngine->MassesToTimes(masses, n, t.data());
  return CorrectTimeTDCSaturation(t.data(), y);
}

int VXAnalysisBase::CorrectTimeTDCSaturation(const double* times, double* y) {
  const size_t n = m_curSpec.sub.subnpts;
  if (n == 0 || times == nullptr) return 0;
  int bin = 0;
  double shots = 0.0;
  if (!SaturationTerms(bin, shots)) return 0;
  CorrectSaturation(times, y, n, m_tdcDeadTime, bin, shots);
  return 1;
}

bool VXAnalysisBase::SaturationTerms(int& bin, double& shots) {
  if (!m_calEngine) return false;
  double size = 1.0;
  GetBinSize(size);
  shots = ShotCount();
  // A shot count that is not a positive number cannot scale counts.
  if (!std::isfinite(shots) || shots <= 0.0) return false;
  bin = std::isfinite(size) && size >= 1.0 && size < 2147483647.0 ? static_cast<int>(size) : 0;
  return true;
}
