// A trace's peak tables (one per trace index), its detection segments with list-wide switches and defaults,
// the segment-by-segment detection driver, and the settings lines of all of it.
#pragma once

#include "peakutil/VXPeakDetectSetting.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPersistUtils.h"
#include "platform/core/WinTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class VXPeakTableList : public serial::ArchiveObject {
 public:
  static const serial::ArchiveClass kArchiveClass;  // no schema of its own

  // Segment counts above this in a settings text are taken as damage, not as a request.
  static constexpr int32_t kMaxStoredSegments = 4096;

  VXPeakTableList();
  VXPeakTableList(const VXPeakTableList& other);
  VXPeakTableList& operator=(const VXPeakTableList& other);
  ~VXPeakTableList() override = default;
  void CopyPeakTableList(const VXPeakTableList& other) { *this = other; }

  // The stored form: the peak tables as the framework's object array; segments and switches are not stored.
  const serial::ArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
  void Serialize(serial::Archive& ar) override;

  void AddPeakTableToList();
  VXPeakTable* GetPeakTableFromList(int32_t trace) const;
  BOOL DeletePeakTableFromList(int32_t index);
  BOOL ClearPeakTableInList(int32_t trace);
  int32_t GetNumPeakTablesInList() const { return static_cast<int32_t>(m_tables.size()); }
  int32_t GetNumPeaksFromList(int32_t trace) const;
  VXPeakTableElement* GetPeakFromTableList(int32_t trace, int32_t peak) const;
  void DeleteAllPeakTables() { m_tables.clear(); }
  void DeleteAllDetectionSettings() { m_segments.clear(); }

  int32_t GetNumDetectionSettings() const { return static_cast<int32_t>(m_segments.size()); }
  void AddDetectionSetting(int32_t index);
  BOOL DeleteDetectionSetting(int32_t index);
  BOOL SetDetectionSetting(int32_t index, double x1, double x2, double relThreshold, double absThreshold,
                           int filterType, int filterWidth, int filterInc, double minPeakArea, double pctPeakArea,
                           int minPeakWidth, int maxPeakWidth, int autoPeakWidth, double noiseThreshold,
                           int integrationMethod, double pctCentroid, int maxCharge, int maxIsotope,
                           double relMinIntensity, double relMaxIntensity);
  BOOL GetDetectionSetting(int32_t index, double& x1, double& x2, double& relThreshold, double& absThreshold,
                           int& filterType, int& filterWidth, int& filterInc, double& minPeakArea, double& pctPeakArea,
                           int& minPeakWidth, int& maxPeakWidth, int& autoPeakWidth, double& noiseThreshold,
                           int& integrationMethod, double& pctCentroid, int& maxCharge, int& maxIsotope,
                           double& relMinIntensity, double& relMaxIntensity) const;
  BOOL SetDetectionSetting(int32_t index, double x1, double x2, double relThreshold, double pctCentroid, double divisor,
                           int integrationMethod, int maxCharge, int maxIsotope, double relMinIntensity,
                           double relMaxIntensity);
  BOOL GetDetectionSetting(int32_t index, double& x1, double& x2, double& relThreshold, double& pctCentroid,
                           double& divisor, int& integrationMethod, int& maxCharge, int& maxIsotope,
                           double& relMinIntensity, double& relMaxIntensity) const;
  BOOL GetAllDetectionSettings(int32_t index, double& x1, double& x2, double& relThreshold, double& absThreshold,
                               int& filterType, int& filterWidth, int& filterInc, double& minPeakArea,
                               double& pctPeakArea, int& minPeakWidth, int& maxPeakWidth, int& autoPeakWidth,
                               double& noiseThreshold, int& integrationMethod, double& pctCentroid, double& divisor,
                               int& maxCharge, int& maxIsotope, double& relMinIntensity, double& relMaxIntensity) const;
  BOOL GetDetectionSetting(int32_t index, VXPeakDetectSetting& setting) const;
  BOOL SetDetectionSetting(int32_t index, const VXPeakDetectSetting& setting);
  BOOL GetDetectionRange(int32_t index, double& x1, double& x2) const;
  BOOL SetDetectionRange(int32_t index, double x1, double x2);
  BOOL SetNoiseThreshold(double noise, int32_t index);
  void SetDefaults(double relThreshold, double absThreshold, int filterType, int filterWidth, int filterInc,
                   double minPeakArea, double pctPeakArea, int minPeakWidth, int maxPeakWidth, int autoPeakWidth,
                   double noiseThreshold, int integrationMethod, int defAutoNoise, double pctCentroid,
                   int defMassProcessing, int maxCharge, int maxIsotope, double relMinIntensity, double relMaxIntensity,
                   double defResolution, int defUseResolution, int defGaussFit);
  const VXPeakDetectSetting& GetDefaultSegment() const { return m_defaultSegment; }
  // Segments whose filter width follows the peak width on a time-of-flight mass axis. Returns the number of
  // segments, or 0 (nothing changed) unless end mass, resolution, linear factor and bin size are positive.
  int32_t CreateDefaultSegment(double resolution, double linearFactor, double startMass, double endMass, double binSize,
                               double relThreshold, double absThreshold, double minPeakArea, double pctPeakArea,
                               int maxPeakWidth, double noiseThreshold, int integrationMethod, double pctCentroid,
                               int maxCharge, int maxIsotope, double relMinIntensity, double relMaxIntensity);
  // The same for data with a time axis: odd filter widths stepped by 2 from the start width to the end width,
  // one segment each over equal parts of [start time, end time], the boundaries converted to mass through the
  // time-of-flight relation of the two points (start time, start mass) and (end time, end mass); each segment
  // overlaps the one before by 5 % of that one, and the last takes maximum width 10000. Returns the number of
  // segments, or 0 (nothing changed) unless times and masses are not negative and ascend.
  int32_t CreateDefaultSegment(double startWidth, double endWidth, double startTime, double endTime, double startMass,
                               double endMass, double relThreshold, double absThreshold, double minPeakArea,
                               double pctPeakArea, int maxPeakWidth, double noiseThreshold, int integrationMethod,
                               double pctCentroid, int maxCharge, int maxIsotope, double relMinIntensity,
                               double relMaxIntensity);

  int32_t FindPeaks(const double* x, const double* y, uint32_t n, double baseValue, double areaScale, int32_t trace);
  double ComputeMaxPeakArea(const double* x, const double* y, uint32_t n, double areaScale);
  double ComputeBasePeakArea(const double* x, const double* y, uint32_t n, double baseValue, double areaScale);

  void PersistSettings(const char* base, int32_t trace, VXStringList* list, int writeToProfile);
  void RestoreSettings(const char* base, int32_t trace, const char* text, unsigned flags);
  void RestoreSettings(const char* base, const VXStringMap& map, int32_t trace, unsigned flags);

  int SettingsChanged() const { return m_settingsChanged; }
  void ForceSettingChange(int changed) { m_settingsChanged = changed; }
  int MassProcessingOn() const { return m_massProcessing; }
  void SetMassProcessing(int on);
  int CentroidSpecData() const { return m_centroidData; }
  void SetCentroidSpecData(int on) { m_centroidData = on; }
  int GetUseResolutionFlag() const { return m_useResolution; }
  void SetUseResolutionFlag(int on);
  int IsGaussFitOn() const { return m_gaussFit; }
  void SetGaussFit(int on);
  int IsAutoSNCalcOn() const { return m_autoNoise; }
  void SetAutoSNCalcOn(int on);
  double GetResolution() const { return m_resolution; }
  void SetResolution(double resolution);

 private:
  void AddOneSegment(int32_t index, double x1, double x2, int width, double relThreshold, double absThreshold,
                     double minPeakArea, double pctPeakArea, int maxPeakWidth, double noiseThreshold,
                     int integrationMethod, double pctCentroid, int maxCharge, int maxIsotope, double relMinIntensity,
                     double relMaxIntensity);
  static double TimeToMass(double t, double t1, double t2, double m1, double m2);
  VXPeakDetectSetting* Segment(int32_t index) const;
  // The larger-area probe of the two area estimates: the profile kernel without post-processing.
  static int32_t Probe(VXPeakTable& table, const VXPeakDetectSetting& s, const double* x, const double* y, uint32_t n,
                       double areaScale, double threshold, double areaThreshold, int maxWidth, int massProcessing,
                       double x1, double x2);
  template <typename Source>
  void Restore(const char* base, int32_t trace, const Source& source, unsigned flags);

  std::vector<std::unique_ptr<VXPeakTable>> m_tables;
  std::vector<std::unique_ptr<VXPeakDetectSetting>> m_segments;
  int m_settingsChanged = 1;
  int m_massProcessing = 0;
  int m_centroidData = 0;
  int m_useResolution = 0;
  int m_gaussFit = 0;
  int m_autoNoise = 0;
  double m_resolution = 2000.0;
  int m_defMassProcessing = 0;
  int m_defUseResolution = 0;
  int m_defGaussFit = 0;
  int m_defAutoNoise = 0;
  double m_defResolution = 2000.0;
  VXPeakDetectSetting m_defaultSegment;
};
