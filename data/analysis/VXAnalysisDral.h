// The back-end of the sibling program's ".dral" files. It does not read the file itself: it hands the path to
// that program's installed components and walks samples, periods, experiments and cycles through them, building
// one continuous run (a segment per sample, a total-ion chromatogram, spectra read on demand). Without the
// components nothing opens. Side files lie beside the data file as with flat analyses.
#pragma once

#include "data/analysis/VXAnalysisBase.h"
#include "data/analysis/VXAnalysisDralComponents.h"
#include "platform/com/ComPtr.h"

#include <list>
#include <string>

class VXAnalysisDral : public VXAnalysisBase {
 public:
  // Scans of one run and points of one spectrum beyond which a file is refused.
  static constexpr long kMaxScans = 100000;
  static constexpr long kMaxPoints = 262144;

  VXAnalysisDral() = default;
  ~VXAnalysisDral() override;

  float GetPercentCentroid() override { return m_specHeader.fspare[6]; }
  float GetStartTime() override { return m_specHeader.fspare[3]; }
  int OpenSpecFile(const char*, int, const std::string&, unsigned long) override { return 0; }
  // The flat writers work on a data file this back-end never opens, so they write nothing.
  int SaveSpecAnalysisHeader(int, double, double, const char*) override { return 0; }
  int SaveSpecData(const double*, const double*, int, int, int, unsigned, unsigned, std::string*, int) override {
    return 0;
  }
  int SaveLogData(double, double) override { return 0; }
  int ReadTimeSpectrum(double* time, double* y, unsigned long* count) override;
  unsigned long GetChroChData(int channel, double* times, double* scans, double* values,
                              unsigned long* events) override;
  int GetSettingsData(std::string& text) override;
  int SaveSettingsData(const std::string& text) override;
  int GetSpecPeakLabel(std::string& text) override;
  int SaveSpecPeakLabel(const std::string& text) override;
  int GetChroPeakLabel(std::string& text) override;
  int SaveChroPeakLabel(const std::string& text) override;
  void SetNewCalibConst(VXAnalysisCalEngine* engine) override { ReplaceRecalibration(engine); }
  int SaveNewCalibConst(const char* path) override;
  int ReadNewCalibConst(const char* path, std::string& text, int, int) override;
  int ReadNewCalibConst(const char* path, double* constants, int, int) override;
  int SaveSpecDataFile(const char* path, const double* x, const double* y, int n, const char* title, double first,
                       double last, VXAnalysisCalEngine* engine, int centroid) override;
  int SaveSpecDataFile(const char* path, const double* x, const double* y, int n, const char* title, double first,
                       double last, const double* constants, int unused, int centroid) override;
  int SaveChroDataFile(const char* path, const double* x, const double* y, int n, const char* title) override;
  int ReadResultSpectrumXRange(double*, double*) override { return 0; }
  int ReadResultSpectrum(double*, double*, unsigned long*, const std::string&, VXAnalysisCalEngine*&,
                         std::string&) override {
    return 0;
  }
  unsigned ReadResultChromatogram(double*, double*, double*, unsigned long*, const std::string&,
                                  std::string&) override {
    return 0;
  }
  void SetStorageTitle(const std::string& text) override { m_storageTitle = text; }
  void SetSampleName(const std::string& text) override { m_sampleName = text; }
  void SetAuthor(const std::string& text) override { m_author = text; }
  void SetSampleType(const std::string& text) override { m_sampleTypeText = text; }
  void SetComments(const std::string& text) override { m_comments = text; }
  void SetCompanyName(const std::string& text) override { m_companyName = text; }
  void SetManagerName(const std::string& text) override { m_managerName = text; }
  int CreateCalEngine(const char* path) override;
  int OpenChroData(const char* path, int readOnly) override;
  int OpenSpecData(const char* path, int readOnly) override;
  int ReadSpectrum(double* x, double* y, unsigned long* count, VXAnalysisCalEngine*& engine) override;
  int ReadSubHdr(void* file, tagSUBHDR& out) override;

  // The text of the last component error (empty when none failed).
  const std::string& GetComponentError() const { return m_componentError; }

 protected:
  int ReadAcquInfo() { return 1; }

 private:
  // The side file of the data file with `extension`.
  std::string SidePath(const char* extension) const;
  // Selects the spectrum of one scan; its point count.
  long SelectSpectrum(long sample, long period, long experiment, float time);
  struct ExperimentInfo {
    korvane::com::ComPtr<IDralExperiment> object;
    long ranges = 0;
    short scanType = 0;
  };
  // The experiment object with its mass-range count and scan type.
  ExperimentInfo OpenExperiment(long sample, long period, long experiment);
  void KeepError(const std::exception& e);

  korvane::com::ComPtr<IDralRun> m_run;
  korvane::com::ComPtr<IDralSpectrumReader> m_spectrumReader;
  korvane::com::ComPtr<IDralChroReader> m_chroReader;
  korvane::com::ComPtr<IUnknown> m_unusedA, m_unusedB;
  HANDLE m_flatFile = INVALID_HANDLE_VALUE, m_unusedFileA = INVALID_HANDLE_VALUE, m_unusedFileB = INVALID_HANDLE_VALUE;
  std::list<std::string> m_newLogLines;
  int m_msMethodFlag = 0;
  std::string m_storageTitle, m_sampleTypeText, m_sampleName, m_author, m_comments, m_companyName, m_managerName;
  std::string m_componentError;
};
