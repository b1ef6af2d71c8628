// Conversion of stored spectra into doubles on the mass or flight-time axis, with the repair of repeated x
// values and the dead-time correction of counting detectors.
#include "data/analysis/AnalysisKernels.h"
#include "data/analysis/VXAnalysisBase.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kParamSecondsPerSpectrum = 8003;
constexpr uint32_t kParamMaxAnalyzerMass = 8011;
constexpr uint32_t kParamBinSize = 8039;

bool FloatIntensities(const _tagSUBHDR& record) { return static_cast<uint8_t>(record.sub.subexp) == 0x80; }

double StoredIntensity(const void* y, size_t i, bool isFloat, bool isSigned) {
  uint32_t raw;
  std::memcpy(&raw, static_cast<const uint8_t*>(y) + i * 4, 4);
  if (isFloat) return std::bit_cast<float>(raw);
  return isSigned ? static_cast<double>(static_cast<int32_t>(raw)) : static_cast<double>(raw);
}

}  // namespace

void VXAnalysisBase::RecordBasePeak(const double* x, const double* y, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (y[i] > m_basePeakY) {
      m_basePeakY = y[i];
      m_basePeakX = x[i];
    }
    if (y[i] < m_minY) m_minY = y[i];
  }
}

void VXAnalysisBase::ConvertOspreyData(const float* x, const void* y, double* xOut, double* yOut) {
  const size_t n = m_curSpec.sub.subnpts;
  const bool isFloat = FloatIntensities(m_curSpec);
  const bool recal = m_recalibrated && m_acqEngine && m_calEngine;
  for (size_t i = 0; i < n; ++i) {
    xOut[i] = recal ? m_calEngine->TimeToMass(m_acqEngine->MassToTime(x[i])) : static_cast<double>(x[i]);
    yOut[i] = StoredIntensity(y, i, isFloat, false);
  }
  const size_t kept = RepairRepeatedX(xOut, yOut, n);
  if (n > 2) m_curSpec.sub.subnpts = static_cast<uint32_t>(kept);
  if (m_tdcCorrectionOn && !GetNoTDCSaturation()) CorrectTDCSaturation(xOut, yOut);
  RecordBasePeak(xOut, yOut, kept);
}

void VXAnalysisBase::ConvertTimeOspreyData(const float* x, const void* y, double* xOut, double* yOut) {
  const size_t n = m_curSpec.sub.subnpts;
  const bool isFloat = FloatIntensities(m_curSpec);
  for (size_t i = 0; i < n; ++i) {
    xOut[i] = m_calEngine ? m_calEngine->MassToTime(x[i]) : static_cast<double>(x[i]);
    yOut[i] = StoredIntensity(y, i, isFloat, false);
  }
  const size_t kept = RepairRepeatedX(xOut, yOut, n);
  if (n > 2) m_curSpec.sub.subnpts = static_cast<uint32_t>(kept);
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
  const bool isFloat = FloatIntensities(m_curSpec);
  const double scale = MaldiScale(m_specHeader);
  const bool recal = m_recalibrated && m_acqEngine && m_calEngine;
  for (size_t i = 0; i < n; ++i) {
    xOut[i] = recal ? m_calEngine->TimeToMass(m_acqEngine->MassToTime(x[i])) : static_cast<double>(x[i]);
    yOut[i] = StoredIntensity(y, i, isFloat, true) * scale;
  }
  RecordBasePeak(xOut, yOut, n);
}

void VXAnalysisBase::ConvertTimeVantorData(const float* x, const void* y, double* xOut, double* yOut) {
  const size_t n = m_curSpec.sub.subnpts;
  const bool isFloat = FloatIntensities(m_curSpec);
  const double scale = MaldiScale(m_specHeader);
  for (size_t i = 0; i < n; ++i) {
    xOut[i] = m_acqEngine ? m_acqEngine->MassToTime(x[i]) : static_cast<double>(x[i]);
    yOut[i] = StoredIntensity(y, i, isFloat, true) * scale;
  }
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
  for (size_t i = 0; i < n; ++i) t[i] = m_calEngine->MassToTime(masses[i]);
  return CorrectTimeTDCSaturation(t.data(), y);
}

int VXAnalysisBase::CorrectTimeTDCSaturation(const double* times, double* y) {
  const size_t n = m_curSpec.sub.subnpts;
  if (n == 0 || times == nullptr || !m_calEngine) return 0;
  double bin = 1.0;
  GetBinSize(bin);
  const double shots = ShotCount();
  // A shot count that is not a positive number cannot scale counts.
  if (!std::isfinite(shots) || shots <= 0.0) return 0;
  const int binInt = std::isfinite(bin) && bin >= 1.0 && bin < 2147483647.0 ? static_cast<int>(bin) : 0;
  CorrectSaturation(times, y, n, m_tdcDeadTime, binInt, shots);
  return 1;
}
