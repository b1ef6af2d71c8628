// The detection parameters of one x range (a detection segment).
#pragma once

#include <cfloat>

// Carries the thresholds, filter, width, charge and isotope limits and the x range for a detection
// run as plain values. The constructor fills nearly all of them and the setters change some
// afterwards; neither checks ranges or the order of the two x limits. Code that uses a value must
// therefore apply the limits below itself, as VXPeakTable does for filter width, charge and
// isotope count. Objects copy freely, since they own nothing.
class VXPeakDetectSetting {
 public:
  // The ranges the settings allow. Stored values beyond them are clamped on reading, and the kernels hold to
  // them too: a wider window or a higher charge only costs time (a charge of two billion never finishes).
  static constexpr int kMaxCharge = 6;
  static constexpr int kMaxIsotope = 40;
  static constexpr int kMinFilterWidth = 3;
  static constexpr int kMaxFilterWidth = 2001;

  // Every argument has a default, so this is also the default constructor. Being explicit, it
  // keeps a lone number from turning into a setting.
  explicit VXPeakDetectSetting(double x1 = 0.0, double x2 = 0.0, double relThreshold = 1.0, double absThreshold = 0.0,
                               int filterType = 0, int filterWidth = 3, int filterInc = 1, double minPeakArea = 0.0,
                               double pctPeakArea = 1.0, int minPeakWidth = 3, int maxPeakWidth = 10000,
                               int autoPeakWidth = 1, double noiseThreshold = 0.0, int integrationMethod = 1,
                               double pctCentroid = 50.0, int maxCharge = 6, int maxIsotope = 40,
                               double relMinIntensity = 0.05, double relMaxIntensity = 0.99);
  VXPeakDetectSetting(const VXPeakDetectSetting&) = default;
  VXPeakDetectSetting& operator=(const VXPeakDetectSetting&) = default;
  virtual ~VXPeakDetectSetting() = default;

  double GetRelThreshold() const { return m_relThreshold; }
  void SetRelThreshold(double v) { m_relThreshold = v; }
  double GetAbsThreshold() const { return m_absThreshold; }
  void SetAbsThreshold(double v) { m_absThreshold = v; }
  // There is no setter or constructor argument for the divisor: outside this class only the friend
  // VXPeakTableList can change it.
  double GetDivisor() const { return m_divisor; }
  double GetPctCentroid() const { return m_pctCentroid; }
  void SetPctCentroid(double v) { m_pctCentroid = v; }
  int GetFilterType() const { return m_filterType; }
  void SetFilterType(int v) { m_filterType = v; }
  int GetFilterInc() const { return m_filterInc; }
  void SetFilterInc(int v) { m_filterInc = v; }
  int GetFilterWidth() const { return m_filterWidth; }
  void SetFilterWidth(int v) { m_filterWidth = v; }
  double GetMinPeakArea() const { return m_minPeakArea; }
  void SetMinPeakArea(double v) { m_minPeakArea = v; }
  double GetPctPeakArea() const { return m_pctPeakArea; }
  void SetPctPeakArea(double v) { m_pctPeakArea = v; }
  int GetMinPeakWidth() const { return m_minPeakWidth; }
  int GetMaxPeakWidth() const { return m_maxPeakWidth; }
  int GetAutoPeakWidth() const { return m_autoPeakWidth; }
  double GetNoiseThreshold() const { return m_noiseThreshold; }
  void SetNoiseThreshold(double v) { m_noiseThreshold = v; }
  int GetIntegratedMethod() const { return m_integrationMethod; }
  void SetIntegratedMethod(int v) { m_integrationMethod = v; }
  double GetRangeX1() const { return m_rangeX1; }
  void SetRangeX1(double v) { m_rangeX1 = v; }
  double GetRangeX2() const { return m_rangeX2; }
  void SetRangeX2(double v) { m_rangeX2 = v; }
  void GetDetectionRange(double& x1, double& x2) const {
    x1 = m_rangeX1;
    x2 = m_rangeX2;
  }
  void SetDetectionRange(double x1, double x2) {
    m_rangeX1 = x1;
    m_rangeX2 = x2;
  }
  // Returns the stored number even above kMaxCharge; VXPeakTable::ProcessMassPeak applies the cap,
  // so a stored 10 is searched as 6. The isotope count works the same way with 40.
  int GetMaxCharge() const { return m_maxCharge; }
  int GetMaxIsotope() const { return m_maxIsotope; }
  double GetRelMasMinIntensity() const { return m_relMinIntensity; }
  double GetRelMassMaxIntensity() const { return m_relMaxIntensity; }
  // Every value equal (exactly; NaN never is): a detection with either finds the same peaks.
  bool SameValues(const VXPeakDetectSetting& other) const;

 private:
  friend class VXPeakTableList;

  double m_relThreshold;
  double m_absThreshold;
  double m_divisor = -DBL_MAX;
  double m_pctCentroid;
  int m_filterType;
  int m_filterInc;
  int m_filterWidth;
  double m_minPeakArea;
  double m_pctPeakArea;
  int m_minPeakWidth;
  int m_maxPeakWidth;
  int m_autoPeakWidth;
  double m_noiseThreshold;
  int m_integrationMethod;
  // Both limits default to 0. Handed to VXPeakTable::FindPeaks, 0 and 0 select the whole trace,
  // and an upper limit of 0 alone runs to its end.
  double m_rangeX1;
  double m_rangeX2;
  int m_maxCharge;
  int m_maxIsotope;
  double m_relMinIntensity;
  double m_relMaxIntensity;
};
