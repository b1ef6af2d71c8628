// Writes one processed trace of the open data file as a result data file of its own, with what the source carries
// about its acquisition. Made on the stack for one export. Every file is written under a temporary name beside its
// target and put in place by Finish, after the last write; a writer destroyed unfinished leaves no file behind.
#pragma once

#include "app/document/DocStagedFiles.h"
#include "data/analysis/AnalysisLayouts.h"
#include "peakutil/VXPersistUtils.h"

#include <memory>
#include <string>
#include <vector>

class VXAnalysisBase;
class VXAnalysisWrapper;

class CResultFileWriter {
 public:
  // Keeps both, reads the source's storage type and opens the new file (Create). A chromatogram export from a
  // flat source writes its file in one piece later (WriteChromatogram) and opens nothing here.
  CResultFileWriter(VXAnalysisWrapper* analysis, const std::string& path, bool chromatogram);
  virtual ~CResultFileWriter();
  CResultFileWriter(const CResultFileWriter&) = delete;
  CResultFileWriter& operator=(const CResultFileWriter&) = delete;

  BOOL Create();
  BOOL IsOpen() const { return open_; }
  // The source's chromatogram and method side files under the result's base name (flat sources).
  BOOL CopySideFiles(bool msMethod);
  // A settings file beside the result, written by `write` at the temporary path it is given.
  template <class Write>
  BOOL WriteSettingsFile(Write write) {
    const std::string temporary = staged_.Stage(SideFile(".set"));
    return !temporary.empty() && write(temporary);
  }
  // Compound sources: the configurations of each segment and the new calibration constants.
  BOOL SaveAcquisitionData();
  // Compound sources: the raw instrument log and the settings text ("Version\Version=3.1" and the lines).
  BOOL SaveSettings(const VXStringList& lines);
  BOOL WriteSpectrum(const double* x, const double* y, int n, double low, double high, const std::string& title,
                     int centroid);
  BOOL WriteChromatogram(const double* times, const double* values, int n, const std::string& title);
  BOOL SaveSegments();
  // Closes the new file and puts every file in its place; false when a write failed or the data file is empty.
  BOOL Finish();

  std::string m_strPath;
  VXAnalysisWrapper* m_pAnalysis;
  unsigned long m_nStorageType = 0;
  int m_nDataType = 1;  // 1 mass data, 0 absorbance data
  std::unique_ptr<VXAnalysisBase> m_pBackend;
  std::vector<SEGMENTRECORD_V40> m_pSegments;

 private:
  std::string SideFile(const char* extension) const;
  std::string Comment(const std::string& title) const;
  bool Compound() const { return m_nStorageType == 4 || m_nStorageType == 5; }

  StagedFiles staged_;
  std::string dataTemporary_;
  bool chromatogram_;
  bool open_ = false;
  bool closed_ = false;
  bool failed_ = false;
};

// The configurations, calibration constants, raw chromatogram and raw log of an open compound file copied into a
// new compound file, shared by the centroided copy and the result files.
namespace outputcopies {
// Per segment record: its MS method or raw instrument configuration, then its LC method, under its name.
bool CopySegmentConfigurations(VXAnalysisWrapper& source, VXAnalysisBase& writer,
                               const std::vector<SEGMENTRECORD_V40>& segments);
// The calibration constants the source is shown with, stored as the new file's first entry; false when the store
// fails. A source that keeps no constants has none to copy.
bool CopyNewCalibration(VXAnalysisWrapper& source, VXAnalysisBase& writer);
// The raw chromatogram or raw log stream; true when the source has none.
bool CopyRawStream(VXAnalysisWrapper& source, VXAnalysisBase& writer, bool chromatogram);
}  // namespace outputcopies
