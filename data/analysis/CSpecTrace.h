// The spectrum kind of trace: mass against intensity, with its base peak, centroid flag and calibration (one
// engine, or for a stitched post-source-decay spectrum one engine per segment).
#pragma once

#include "data/analysis/CTrace.h"
#include "data/calibration/CPSDCalEngine.h"
#include "data/calibration/VXAnalysisCalEngine.h"

#include <memory>

class CSpecTrace : public CTrace {
 public:
  CSpecTrace();
  CSpecTrace(const std::string& storageTitle, CTraceStorage* storage);
  CSpecTrace(const CSpecTrace& other);
  CSpecTrace& operator=(const CSpecTrace& other);
  ~CSpecTrace() override;

  int DoPeakDetection(VXUserPkLabels* labels, double factor) override;
  void AppendTitle(const std::string& suffix) override;
  int AdjustTraceBaseline(double x1, double y1, double x2, double y2, int inRange, VXUserPkLabels* labels,
                          double factor) override;
  int TruncateWidth(double x1, double x2) override;
  double GetMaxYVal() const override { return m_baseY; }
  int SetYdataPointsArr(float* y, int n) override;
  int SetYdataPointsArr(double* y, int n) override;

  int UpdateTraceData(const double* x, const double* y, int n, VXAnalysisCalEngine* engine, VXUserPkLabels* labels,
                      double factor, const std::string& titleFormat, unsigned long traceType, int centroid,
                      int stitched, CPSDCalMgr* segments);
  // The same, taking the caller's arrays over instead of copying them (they must be of equal size).
  int UpdateTraceData(std::vector<double>&& x, std::vector<double>&& y, VXAnalysisCalEngine* engine,
                      VXUserPkLabels* labels, double factor, const std::string& titleFormat, unsigned long traceType,
                      int centroid, int stitched, CPSDCalMgr* segments);
  double GetBaseXVal() const { return m_baseX; }
  int IsCentroid() const { return m_centroid; }
  void SetCentroid(int on) { m_centroid = on; }
  int IsStitched() const { return m_stitched; }
  // The acquisition x range of the data the trace holds, which a result stores. It goes with every copy of the
  // trace and survives a data update in place; both ends 0 while nobody set it.
  void GetAcqRange(double& low, double& high) const {
    low = m_acqLow;
    high = m_acqHigh;
  }
  void SetAcqRange(double low, double high) {
    m_acqLow = low;
    m_acqHigh = high;
  }
  bool HasAcqRange() const { return m_acqLow != 0.0 || m_acqHigh != 0.0; }
  // Fills exactly two floating-point conversions with the base peak; any other '%' is kept as text.
  void FormatTitle(const std::string& format);
  int MakeSpecCentroid(VXUserPkLabels* labels, double factor);
  int Recalibrate(VXAnalysisCalEngine* newEngine, VXUserPkLabels* labels, double factor);
  void GetCalibEngine(VXAnalysisCalEngine** out, int segment);
  void SetCalibEngine(VXAnalysisCalEngine* engine);
  int GetCalibContext(std::string& out);
  void GetPSDCalibMgr(CPSDCalMgr& out) const { out = m_segments; }
  void SetPSDCalibMgr(CPSDCalMgr& mgr) { m_segments = mgr; }
  long GetSegmentNum(double mass);
  int DoesCalExist();
  // Resolving power of the peak nearest to mass at percent of its apex height; -1 when it cannot be measured.
  long CalcMassResolution(double mass, double percent);

 protected:
  template <class>
  friend class CTraceListOf;
  int LoadFromStorage(const std::string& storageTitle, int readOnly) override;
  int SaveToStorage() override;
  void Init() override;
  void CalcBasePeakCoords();

 private:
  // The points now in m_xStore and m_y become the trace's, with the rest of a data update.
  void TakeStoredPoints(VXAnalysisCalEngine* engine, const std::string& titleFormat, unsigned long traceType,
                        int centroid, int stitched, CPSDCalMgr* segments);
  void SetPeakDefaults();
  void HoldEngine(VXAnalysisCalEngine* engine);
  template <typename T>
  int SetY(const T* y, int n);

  std::vector<double> m_xStore;
  double m_baseX = 0.0;
  double m_baseY = 0.0;
  int m_centroid = 0;
  int m_stitched = 0;
  std::unique_ptr<VXAnalysisCalEngine> m_engine;
  CPSDCalMgr m_segments;
  std::string m_calContext;
  double m_acqLow = 0.0;
  double m_acqHigh = 0.0;
};
