// One displayed trace (a spectrum or a chromatogram) with its peak results, processing history, titles and its
// link to the saved-trace store beside the data file. The two kinds are CChroTrace and CSpecTrace; the order of
// the virtual operations is part of the interface the document and the saved-trace lists rely on.
#pragma once

#include "data/records/VXAuditLog.h"
#include "peakutil/VXPeakDetectSetting.h"
#include "peakutil/VXPeakTableList.h"
#include "peakutil/VXPersistUtils.h"
#include "platform/core/WinTypes.h"

#include <cstdint>
#include <algorithm>
#include <span>
#include <string>
#include <vector>

class CTraceStorage;
class VXPeakTable;
class VXUserPkLabels;
struct tagVXPeakFilterStruct;

// The title of an empty trace (string resource 26242).
inline constexpr UINT IDS_TRACE_NOT_USED = 26242;
inline constexpr char kTraceNotUsedTitle[] = "Not Used";

class CTrace {
 public:
  CTrace(const CTrace&) = delete;
  virtual ~CTrace();

  virtual int DoPeakDetection(VXUserPkLabels* labels, double factor) = 0;
  virtual void AppendTitle(const std::string& suffix) = 0;
  virtual int AdjustTraceBaseline(double x1, double y1, double x2, double y2, int inRange, VXUserPkLabels* labels,
                                  double factor) = 0;
  virtual int TruncateWidth(double x1, double x2) = 0;
  virtual int GetXdataPointsArr(double** out);
  virtual int GetYdataPointsArr(double** out);
  virtual double GetMaxYVal() const = 0;
  virtual int SetYdataPointsArr(float* y, int n) = 0;
  virtual int SetYdataPointsArr(double* y, int n) = 0;
  virtual void PersistPeakTableSettings(const char* base, long traceIndex, VXStringList* lines, int toProfile);
  virtual void RestorePeakTableSettings(const char* base, const VXStringMap& keys, long traceIndex, unsigned flags,
                                        VXUserPkLabels* labels, double factor);
  virtual void RestorePeakTableSettings(const char* base, long traceIndex, const std::string& text, unsigned flags,
                                        VXUserPkLabels* labels, double factor);

 protected:
  // The saved-trace lists keep traces in a store through these and the storage identity below; nothing else does.
  template <class>
  friend class CTraceListOf;
  // Restoring a history entry gives the trace the entry's title as its storage title.
  friend class CKorvaneDoc;
  virtual int DeleteFromStorage();
  virtual int LoadFromStorage(const std::string& storageTitle, int readOnly) = 0;
  virtual int SaveToStorage() = 0;
  virtual void Init();

 public:
  void ClearTraceData() { Init(); }

  int GetArraySize() const { return m_count; }
  int GetDataPointsArrSize() const { return m_count; }
  // Sets the count without touching the arrays; a count above the arrays' length is refused.
  BOOL SetArraySize(int n);
  // The points in place, read-only (no copy).
  std::span<const double> XData() const { return {m_x, static_cast<size_t>(m_count > 0 && m_x ? m_count : 0)}; }
  std::span<const double> YData() const {
    return {m_y.data(), std::min(m_y.size(), static_cast<size_t>(std::max(m_count, 0)))};
  }
  double GetXVal(int i) const { return i >= 0 && i < m_count ? m_x[i] : 0.0; }
  double GetYVal(int i) const { return i >= 0 && i < m_count ? m_y[i] : 0.0; }
  void GetTraceXRange(double& first, double& last) const;
  long LowerBoundX(double v) const;
  long UpperBoundX(double v) const;
  // Only the pointer and the count can be checked here.
  static int ValidateBuffer(double* p, int n, int writable);

  std::string GetTraceTitle() const { return m_title; }
  void SetTraceTitle(const std::string& title) { m_title = title; }
  void GetShortTitle(std::string& out) const;
  unsigned long GetTraceType() const { return m_traceType; }
  void SetTraceType(unsigned long type) { m_traceType = type; }
  int IsBaseLineToZero() const { return m_baselineToZero; }
  void SetBaseLineToZero(int on) { m_baselineToZero = on; }
  void GetOrigXRange(double& min, double& max) const {
    min = m_origMin;
    max = m_origMax;
  }
  void SetOrigXRange(double min, double max) {
    m_origMin = min;
    m_origMax = max;
  }

  VXPeakTableList* GetPeakTableList() { return &m_peakResults; }
  void GetPeakTableList(VXPeakTableList& out) const { out = m_peakResults; }
  void SetPeakTableList(const VXPeakTableList& list) { m_peakResults = list; }
  VXPeakTable* GetPeakTable(long index) const { return m_peakResults.GetPeakTableFromList(index); }
  VXPeakDetectSetting GetPeakDetectionSettings(int segment) const;
  void UpdateDetectionSettings(const VXPeakDetectSetting& setting, int segment);
  void SetDefaultPkDetection();
  int32_t CreateDefaultSegment(double resolution, double linearFactor, double startMass, double endMass, double binSize,
                               double relThreshold, double absThreshold, double minPeakArea, double pctPeakArea,
                               int maxPeakWidth, double noiseThreshold, int integrationMethod, double pctCentroid,
                               int maxCharge, int maxIsotope, double relMinIntensity, double relMaxIntensity);
  void UpdatePkDetectMinMaxRange(int lo, int hi);
  int DoesPkDetectUseResolution() const { return m_peakResults.GetUseResolutionFlag(); }
  void MatchUserPeakLabels(VXUserPkLabels* labels, int useCentroid, unsigned long filterFlags,
                           tagVXPeakFilterStruct* filter);

  BOOL ComputeBaseline(double x1, double x2, int nSigma, double& baseline, double& noise) const;
  double CalcCentroidRegion(double x1, double x2) const;
  BOOL AddPeak(double x1, double x2);
  double GetDataMaxInRange(double x1, double x2) const;

  VXAuditLog m_history;
  VXPeakTableList m_peakResults;

 protected:
  std::string GetStorageTitle() const { return m_storageTitle; }
  void SetStorageTitle(const std::string& title) { m_storageTitle = title; }
  unsigned long GetStorageID() const { return m_storageID; }
  void SetStorageID(unsigned long id) { m_storageID = id; }
  CTraceStorage* GetTraceStorage() const { return m_storage; }
  void SetTraceStorage(CTraceStorage* storage) { m_storage = storage; }

  CTrace();
  CTrace(const std::string& storageTitle, CTraceStorage* storage);
  // What the base owns by value; the kinds duplicate the point arrays themselves.
  void AssignBase(const CTrace& other);
  // The nearest-index rule shared by every x lookup; -1 when empty.
  int32_t NearestIndex(double v) const;

  double m_areaFactor = 0.0;
  // The current x scale: the spectrum's own mass array, or one of a chromatogram's two scales.
  double* m_x = nullptr;
  std::vector<double> m_y;
  int m_count = 0;
  std::string m_title;
  unsigned long m_storageID = 0;
  std::string m_storageTitle;
  CTraceStorage* m_storage = nullptr;
  double m_origMin = 0.0;
  double m_origMax = 0.0;
  unsigned long m_traceType = 0;
  int m_baselineToZero = 1;
};
