// The builders behind the extracted-ion and combined-spectrum commands: each lives for one command.
#pragma once

#include "app/document/DocRules.h"
#include "data/analysis/AnalysisRecords.h"
#include "data/calibration/VXAnalysisCalEngine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class VXAnalysisWrapper;
class VXPeakTableList;

// Extracted-ion and mass-difference chromatograms over every mass spectrum of a file, on its chromatogram axis.
class CExtractedIonChroBuilder {
 public:
  explicit CExtractedIonChroBuilder(VXAnalysisWrapper& wrapper) : wrapper_(wrapper) {}

  // Allocates the axis and `individual ? count : 1` zeroed chromatograms; false when the file has no axis.
  bool Prepare(bool individual, int count);
  void Free();
  bool BuildIonChro(const double* low, const double* high, int count, bool individual);
  // For every spectrum: peaks detected with `list`, then per range the areas of every peak pair delta[k] apart
  // (within tolerance[k]). `step` is called every tenth of the spectra; its false answer ends the walk with no result.
  bool BuildMassDifference(VXPeakTableList& list, const double* delta, const double* tolerance, int count,
                           bool individual, const std::function<bool()>& step = {});

  long PointCount() const { return count_; }
  // Why the last build could not size its buffers; kSized when it could.
  FileBuffers Failure() const { return failure_; }
  const std::vector<double>& Time() const { return time_; }
  const std::vector<double>& Scan() const { return scan_; }
  const std::vector<unsigned long>& Events() const { return events_; }
  const std::vector<std::vector<double>>& Chromatograms() const { return chromatograms_; }
  const std::vector<double>& Maxima() const { return maxima_; }

 private:
  VXAnalysisWrapper& wrapper_;
  long count_ = 0;
  FileBuffers failure_ = FileBuffers::kSized;
  std::vector<double> time_, scan_;
  std::vector<unsigned long> events_;
  std::vector<std::vector<double>> chromatograms_;
  std::vector<double> maxima_;
  std::vector<double> specX_, specY_;
};

// A combined spectrum: mass spectra through the data layer, diode-array spectra summed here on their 1024-point
// wavelength axis.
class CSpectrumAccumulator {
 public:
  explicit CSpectrumAccumulator(VXAnalysisWrapper& wrapper) : wrapper_(wrapper) {}
  virtual ~CSpectrumAccumulator() = default;
  CSpectrumAccumulator(const CSpectrumAccumulator&) = delete;
  CSpectrumAccumulator& operator=(const CSpectrumAccumulator&) = delete;

  void Free();
  bool CombineSpectra(const RangeInt* sum, int sumCount, const RangeInt* background, int backgroundCount, int mode,
                      unsigned long eventFilter, double window);
  bool AllocateDADBuffers();
  // Adds the current diode-array spectrum (1 to 1024 points) into `target`.
  bool AddDADSpectrum(long index, std::vector<double>& target);
  VXAnalysisCalEngine* GetCalEngine();
  bool CombineDADSpectra(const RangeInt* sum, int sumCount, const RangeInt* background, int backgroundCount, int mode,
                         unsigned long eventFilter, double window);

  const std::vector<double>& X() const { return x_; }
  const std::vector<double>& Y() const { return y_; }

 private:
  VXAnalysisWrapper& wrapper_;
  std::vector<double> x_, y_, workX_, workY_, background_;
  std::unique_ptr<VXAnalysisCalEngine> engine_;
};
