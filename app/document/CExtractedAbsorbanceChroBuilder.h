// Extracted absorbance chromatograms: for each wavelength range, one value per diode-array spectrum of the open
// file, the mean absorbance of the spectrum's points inside the range; the ranges give one chromatogram each or
// one summed chromatogram. Made for one command; the caller reads the arrays after a successful Build.
#pragma once

#include "app/document/DocRules.h"

#include <vector>

class VXAnalysisWrapper;

class CExtractedAbsorbanceChroBuilder {
 public:
  explicit CExtractedAbsorbanceChroBuilder(VXAnalysisWrapper* analysis) : m_pAnalysis(analysis) {}
  virtual ~CExtractedAbsorbanceChroBuilder() { Free(); }
  CExtractedAbsorbanceChroBuilder(const CExtractedAbsorbanceChroBuilder&) = delete;
  CExtractedAbsorbanceChroBuilder& operator=(const CExtractedAbsorbanceChroBuilder&) = delete;

  void Free();
  // Sizes the arrays from channel 0 of the diode-array chromatograms and reads its time, spectrum-number and
  // event arrays; every value 0 and every maximum the lowest double. False without diode-array points or when
  // the channel cannot be read (the builder is then empty).
  bool Prepare(bool separate, int rangeCount);
  // Prepare, then Compute; false (the builder empty) when no spectrum was processed.
  bool Build(const double* starts, const double* ends, int rangeCount, bool separate);
  // Why the arrays could not be sized; kSized when they could (or the build failed otherwise).
  FileBuffers Failure() const { return m_failure; }
  // The number of spectra processed: a spectrum that cannot be made current ends the walk early, one that cannot
  // be read gives 0. The file's current diode-array spectrum is restored.
  unsigned long Compute(const double* starts, const double* ends, int rangeCount,
                        std::vector<std::vector<double>>& chros, std::vector<double>& maxima, bool separate);

  VXAnalysisWrapper* m_pAnalysis;
  std::vector<double> m_pTimes;
  std::vector<double> m_pSpecNums;
  std::vector<unsigned long> m_pEvents;
  std::vector<double> m_pMaxima;
  std::vector<std::vector<double>> m_ppChros;
  int m_nChros = 0;
  unsigned long m_nPoints = 0;
  // One spectrum's wavelengths and absorbances; they grow to the largest spectrum read.
  std::vector<double> m_pSpecX;
  std::vector<double> m_pSpecY;
  FileBuffers m_failure = FileBuffers::kSized;
};
