// Every spectrum of the open data file written into one text file: an ASCII listing, or a JCAMP-DX 5.00 file with
// one NTUPLES page per spectrum. The pages and point lines are formatted from spans; the walk reads the spectra
// through an ExportSource (the analysis facade in the program).
#pragma once

#include "data/analysis/VXAnalysisWrapper.h"

#include <span>
#include <string>
#include <vector>

class DocHost;

// The spectra the exporter walks.
class ExportSource {
 public:
  virtual ~ExportSource() = default;
  virtual unsigned long NumSpectra() = 0;
  virtual long CurrentIndex() = 0;
  // >= 0 when spectrum `index` is now current.
  virtual long SetCurrent(long index) = 0;
  virtual unsigned long Size() = 0;
  // Reads the current spectrum into x and y (room for Size() points); the count read, 0 on failure.
  virtual unsigned long Read(double* x, double* y, unsigned long capacity) = 0;
  virtual double Time() = 0;
  virtual std::string Comment() = 0;
  virtual unsigned StorageType() = 0;
};

class CDataFileExporter {
 public:
  explicit CDataFileExporter(VXAnalysisWrapper* analysis);
  // Walks `source` instead of a facade (not owned).
  explicit CDataFileExporter(ExportSource& source);
  virtual ~CDataFileExporter();

  // Both write through a temporary file renamed over the target: false (target untouched) when the file cannot be
  // written or a spectrum's buffers cannot be had. `host` (may be null) shows the progress.
  bool ExportASCII(const std::string& path, DocHost* host = nullptr);
  bool ExportJCAMPDX(const std::string& path, int polarity, DocHost* host = nullptr);

  // The global header lines (set, not appended) and the NTUPLES table header (appended; `pages` is VAR_DIM's third
  // entry).
  static void BuildJCAMPHeader(std::string& out, const std::string& title, unsigned storageType, int polarity,
                               const std::string& owner);
  static void BuildNTuplesHeader(std::string& out, const std::string& pages);
  static void AppendASCIISpectrum(std::string& out, long number, std::span<const double> x, std::span<const double> y,
                                  double time);
  static void AppendJCAMPPage(std::string& out, std::span<const double> x, std::span<const double> y, double time);

  WrapperDataType m_nDataType = WRAPPER_MS_DATA;

 private:
  bool Walk(const std::string& path, DocHost* host, bool jcamp, int polarity);

  VXAnalysisWrapper* m_pAnalysis = nullptr;
  ExportSource* source_ = nullptr;
};
