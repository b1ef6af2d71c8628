#include "app/document/CExtractedAbsorbanceChroBuilder.h"

#include "app/document/DocOutputKernels.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/VXAnalysisCalEngine.h"

#include <algorithm>
#include <cfloat>
#include <memory>
#include <new>
#include <span>

void CExtractedAbsorbanceChroBuilder::Free() {
  m_pTimes = {};
  m_pSpecNums = {};
  m_pEvents = {};
  m_pMaxima = {};
  m_ppChros = {};
  m_nChros = 0;
  m_nPoints = 0;
}

bool CExtractedAbsorbanceChroBuilder::Prepare(bool separate, int rangeCount) {
  Free();
  m_failure = FileBuffers::kSized;
  if (!m_pAnalysis || rangeCount < 1) return false;
  const unsigned long n = m_pAnalysis->GetChroChSize(WRAPPER_DAD_DATA, 0);
  if (n == 0) return false;
  if ((m_failure = SizeFileBuffers(n, m_pTimes, m_pSpecNums, m_pEvents)) != FileBuffers::kSized) return false;
  try {
    m_nChros = separate ? rangeCount : 1;
    m_pMaxima.assign(m_nChros, -DBL_MAX);
    m_ppChros.assign(m_nChros, std::vector<double>(n, 0.0));
  } catch (const std::bad_alloc&) {
    Free();
    m_failure = FileBuffers::kNoMemory;
    return false;
  }
  if (!m_pAnalysis->GetChroChData(WRAPPER_DAD_DATA, 0, m_pTimes.data(), m_pSpecNums.data(), m_ppChros[0].data(),
                                  m_pEvents.data())) {
    Free();
    return false;
  }
  // The channel's own values are not kept.
  std::fill(m_ppChros[0].begin(), m_ppChros[0].end(), 0.0);
  m_nPoints = n;
  return true;
}

unsigned long CExtractedAbsorbanceChroBuilder::Compute(const double* starts, const double* ends, int rangeCount,
                                                       std::vector<std::vector<double>>& chros,
                                                       std::vector<double>& maxima, bool separate) {
  const long remembered = m_pAnalysis->GetSpectrumIndex(WRAPPER_DAD_DATA);
  unsigned long processed = 0;
  for (unsigned long i = 0; i < m_nPoints; ++i) {
    if (m_pAnalysis->SetCurSpectrum(WRAPPER_DAD_DATA, static_cast<long>(i)) < 0) break;
    const unsigned long size = m_pAnalysis->GetSpectrumSize(WRAPPER_DAD_DATA);
    unsigned long n = 0;
    if (size > 0) {
      if (m_pSpecX.size() < size && (m_failure = SizeFileBuffers(size, m_pSpecX, m_pSpecY)) != FileBuffers::kSized) {
        processed = 0;
        break;
      }
      // Only the points read are looked at, so the buffers are not cleared between spectra.
      n = size;
      VXAnalysisCalEngine* engine = nullptr;
      const int read =
          m_pAnalysis->GetSpectrumData(WRAPPER_DAD_DATA, m_pSpecX.data(), m_pSpecY.data(), &n, engine, nullptr);
      delete engine;
      if (!read) {
        for (std::vector<double>& c : chros) c[i] = 0.0;
        processed = 0;
        break;
      }
      n = std::min(n, size);
    }
    const std::span<const double> x(m_pSpecX.data(), n), y(m_pSpecY.data(), n);
    for (int k = 0; k < rangeCount; ++k) {
      const double value = dockernels::AbsorbanceRangeValue(x, y, starts[k], ends[k]);
      if (separate) {
        chros[k][i] = value;
        maxima[k] = std::max(maxima[k], value);
      } else {
        chros[0][i] += value;
        maxima[0] = std::max(maxima[0], chros[0][i]);
      }
    }
    ++processed;
  }
  m_pAnalysis->SetCurSpectrum(WRAPPER_DAD_DATA, remembered);
  return processed;
}

bool CExtractedAbsorbanceChroBuilder::Build(const double* starts, const double* ends, int rangeCount, bool separate) {
  if (!starts || !ends || !Prepare(separate, rangeCount)) return false;
  m_nPoints = Compute(starts, ends, rangeCount, m_ppChros, m_pMaxima, separate);
  if (m_nPoints == 0) {
    Free();
    return false;
  }
  return true;
}
