// Post-source-decay calibration: the engine of one segment (equation type 6, one mirror-voltage ratio) and the
// manager of all segments of a PSD spectrum, which fits the constants they share.
#pragma once

#include "data/calibration/CSimplex.h"
#include "data/calibration/MALDITofCalEngine.h"

#include <memory>
#include <vector>

class CPSDCalEngine : public MALDITofCalEngine {
 public:
  CPSDCalEngine() = default;
  CPSDCalEngine(const CPSDCalEngine&) = default;
  CPSDCalEngine& operator=(const CPSDCalEngine&) = default;
  ~CPSDCalEngine() override = default;

  int ComputeDefaultCal() override;
  unsigned long QueryParameter(const std::string& name, std::string& value) override;
  unsigned long SetParameter(const std::string& name, const std::string& value) override;
  int ImportExternalCalib(const std::string& context) override;
  int WriteCalContext(std::string& context) override;
  int ReadCalContext(const std::string& context) override;
  void CopyCalConsts(double* out) override { GetCalConsts(out); }
  int32_t GetNumCalConsts() override { return m_numPsdConsts; }
  int InspectCompatability(VXAnalysisCalEngine* other) override;
  VXAnalysisCalEngine* Copy() override { return new CPSDCalEngine(*this); }
  int SetCalConsts(double* in) override;
  int GetCalConsts(double* out) override;
  double MassToTime(double mass) override;
  double TimeToMass(double time) override;

  double GetPSDMirrorRatio() const { return m_ratio; }
  // The mass range this segment serves up to the segment of `nextRatio` (negative: the last segment).
  BOOL GetBoundary(double nextRatio, double* high, double* low);

 protected:
  int ComputeInternalCalibration(int count, tPEAKTIME* points) override;

 private:
  int32_t m_numPsdConsts = 5;
  double m_a = 0, m_b = 0, m_g = 0, m_mp = 0, m_tp = 0;
  double m_ratio = 1.0;
};

struct SStitchBoundary {
  int32_t segment = 0;
  double mirrorRatio = 1.0;
  double lowMass = 0.0;
  double highMass = 0.0;
};

class CPSDCalMgr {
 public:
  static constexpr int kMaxPoints = 50;

  CPSDCalMgr() = default;
  CPSDCalMgr(const CPSDCalMgr& other) { *this = other; }
  CPSDCalMgr& operator=(const CPSDCalMgr& other);
  ~CPSDCalMgr() { DeleteAll(); }

  int GetSize() const { return static_cast<int>(m_engines.size()); }
  CPSDCalEngine* GetAt(int i) const;
  // Puts an engine at i, which the manager owns from then on; the engine it held is not deleted. FALSE for an
  // index outside the list.
  BOOL SetAt(int i, CPSDCalEngine* engine);
  // Replaces the engine of the same mirror ratio (keeping its boundary masses) or appends one.
  void Add(CPSDCalEngine* engine, int32_t segment);
  void DeleteAt(int i);
  void DeleteAll();

  CPSDCalEngine* GetCalBySegment(int32_t segment);
  CPSDCalEngine* GetCalEngine(double mass);
  int32_t GetSegmentNum(double mass);
  int32_t GetSegmentNum(int index);
  SStitchBoundary GetStichBoundary(int i);
  // Null for an index outside the list.
  SStitchBoundary* GetStitchBoundaryNoReCalc(int i);
  SStitchBoundary CalculateStitchBoundary(int i);

  // The conversion of the engine of that mirror ratio; 0 when no engine has it.
  double MassToTime(double mass, double ratio);
  double TimeToMass(double time, double ratio);
  int32_t GetNumCalConsts();
  BOOL GetCalConsts(double* out);
  BOOL SetCalConsts(double* in);
  void HeapSort(int descending);
  BOOL ComputeCalConsts(const std::vector<VXPeakTableElement>& peaks, const std::vector<double>& referenceMasses,
                        const std::vector<double>& mirrorRatios, int count, int weighting, int centroid);

  static const double m_dStepSize[3];

 private:
  struct Point {
    double mass, time, weight;
    int engine;
  };

  int GetCalEngineByMirrorRatio(double ratio) const;
  double GetMirrorRatio(int i) const;
  BOOL OnePointCalibration(const Point& point, CVertex& vertex);
  void Optimize(int first, int last, CVertex& vertex, int iterations, double divisor);
  void SetToVertex(const CVertex& vertex);
  double GetStdError();
  CVertex FirstEngineVertex();

  std::vector<CPSDCalEngine*> m_engines;  // owned
  std::vector<std::unique_ptr<SStitchBoundary>> m_boundaries;
  CSimplex m_simplex;
  std::vector<Point> m_points;
  int m_fitted = 3;
};
