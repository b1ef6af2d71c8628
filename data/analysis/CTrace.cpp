#include "data/analysis/CTrace.h"

#include "peakutil/VXKorvaneUtils.h"
#include "peakutil/VXPeakTable.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

CTrace::CTrace() {
  m_peakResults.AddPeakTableToList();
  CTrace::Init();
}

CTrace::CTrace(const std::string& storageTitle, CTraceStorage* storage) : CTrace() {
  m_storageTitle = storageTitle;
  m_storage = storage;
}

CTrace::~CTrace() = default;

void CTrace::Init() {
  m_y.clear();
  m_y.shrink_to_fit();
  m_x = nullptr;
  m_count = 0;
  m_areaFactor = 0.0;
  m_storageID = 0;
  m_traceType = 0;
  m_baselineToZero = 1;
  m_title = kTraceNotUsedTitle;
  m_origMin = DBL_MAX;
  m_origMax = -DBL_MAX;
  m_peakResults.ClearPeakTableInList(-1);
}

void CTrace::AssignBase(const CTrace& other) {
  m_history = other.m_history;
  m_peakResults = other.m_peakResults;
  m_title = other.m_title;
  m_storageID = other.m_storageID;
  m_storageTitle = other.m_storageTitle;
  m_storage = other.m_storage;
  m_origMin = other.m_origMin;
  m_origMax = other.m_origMax;
  m_traceType = other.m_traceType;
}

BOOL CTrace::SetArraySize(int n) {
  if (n < 0 || static_cast<size_t>(n) > m_y.size()) return FALSE;
  m_count = n;
  return TRUE;
}

void CTrace::GetTraceXRange(double& first, double& last) const {
  first = m_count > 0 ? m_x[0] : 0.0;
  last = m_count > 0 ? m_x[m_count - 1] : 0.0;
}

static int CopyOut(const double* src, int n, double** out) {
  if (out == nullptr) return 0;
  *out = nullptr;
  if (n <= 0 || src == nullptr) return 0;
  double* p = new (std::nothrow) double[static_cast<size_t>(n)];
  if (p == nullptr) return 0;
  std::copy(src, src + n, p);
  *out = p;
  return n;
}

int CTrace::GetXdataPointsArr(double** out) { return CopyOut(m_x, m_count, out); }
int CTrace::GetYdataPointsArr(double** out) { return CopyOut(m_y.data(), m_count, out); }

long CTrace::LowerBoundX(double v) const {
  if (m_count < 2) return 0;
  const double* end = m_x + m_count;
  const double* p = std::lower_bound(static_cast<const double*>(m_x), end, v);
  return p == end ? m_count - 1 : static_cast<long>(p - m_x);
}

long CTrace::UpperBoundX(double v) const {
  if (m_count < 2) return 0;
  const double* end = m_x + m_count;
  const double* p = std::upper_bound(static_cast<const double*>(m_x), end, v);
  return p == end ? m_count - 1 : static_cast<long>(p - m_x);
}

int CTrace::ValidateBuffer(double* p, int n, int /*writable*/) { return p != nullptr && n >= 1 ? TRUE : FALSE; }

void CTrace::GetShortTitle(std::string& out) const {
  const size_t bracket = m_title.find('[');
  out = bracket != std::string::npos && bracket >= 2 ? m_title.substr(0, bracket) : m_title;
}

int32_t CTrace::NearestIndex(double v) const {
  return VXKorvaneUtils::HuntNearestIndex(m_x, static_cast<uint32_t>(m_count), v);
}

VXPeakDetectSetting CTrace::GetPeakDetectionSettings(int segment) const {
  VXPeakDetectSetting setting;
  m_peakResults.GetDetectionSetting(segment, setting);
  return setting;
}

void CTrace::UpdateDetectionSettings(const VXPeakDetectSetting& setting, int segment) {
  if (segment < 0 || segment >= VXPeakTableList::kMaxStoredSegments) return;
  while (m_peakResults.GetNumDetectionSettings() <= segment) m_peakResults.AddDetectionSetting(-1);
  m_peakResults.SetDetectionSetting(segment, setting);
}

void CTrace::SetDefaultPkDetection() {
  m_peakResults.DeleteAllDetectionSettings();
  m_peakResults.AddDetectionSetting(-1);
  double first = 0.0, last = 0.0;
  GetTraceXRange(first, last);
  m_peakResults.SetDetectionRange(0, first, last);
}

int32_t CTrace::CreateDefaultSegment(double resolution, double linearFactor, double startMass, double endMass,
                                     double binSize, double relThreshold, double absThreshold, double minPeakArea,
                                     double pctPeakArea, int maxPeakWidth, double noiseThreshold, int integrationMethod,
                                     double pctCentroid, int maxCharge, int maxIsotope, double relMinIntensity,
                                     double relMaxIntensity) {
  return m_peakResults.CreateDefaultSegment(resolution, linearFactor, startMass, endMass, binSize, relThreshold,
                                            absThreshold, minPeakArea, pctPeakArea, maxPeakWidth, noiseThreshold,
                                            integrationMethod, pctCentroid, maxCharge, maxIsotope, relMinIntensity,
                                            relMaxIntensity);
}

void CTrace::UpdatePkDetectMinMaxRange(int lo, int hi) {
  const int32_t n = m_peakResults.GetNumDetectionSettings();
  if (n <= 0) return;
  int32_t low = 0, high = 0;
  double lowStart = 0.0, highEnd = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    double a = 0.0, b = 0.0;
    m_peakResults.GetDetectionRange(i, a, b);
    if (i == 0 || a < lowStart) {
      low = i;
      lowStart = a;
    }
    if (i == 0 || b > highEnd) {
      high = i;
      highEnd = b;
    }
  }
  const double dlo = lo, dhi = hi;
  if (lowStart > dlo) {
    double a = 0.0, b = 0.0;
    m_peakResults.GetDetectionRange(low, a, b);
    m_peakResults.SetDetectionRange(low, dlo, b);
  }
  if (highEnd < dhi) {
    double a = 0.0, b = 0.0;
    m_peakResults.GetDetectionRange(high, a, b);
    m_peakResults.SetDetectionRange(high, a, dhi);
  }
}

void CTrace::MatchUserPeakLabels(VXUserPkLabels* labels, int useCentroid, unsigned long filterFlags,
                                 tagVXPeakFilterStruct* filter) {
  VXPeakTable* table = m_peakResults.GetPeakTableFromList(-1);
  if (table == nullptr) return;
  table->ClearUserPeakLabels();
  table->MatchUserPeakLabels(labels, useCentroid, static_cast<uint32_t>(filterFlags), filter);
}

void CTrace::PersistPeakTableSettings(const char* base, long traceIndex, VXStringList* lines, int toProfile) {
  m_peakResults.PersistSettings(base, static_cast<int32_t>(traceIndex), lines, toProfile);
}

void CTrace::RestorePeakTableSettings(const char* base, const VXStringMap& keys, long traceIndex, unsigned flags,
                                      VXUserPkLabels* labels, double factor) {
  m_peakResults.RestoreSettings(base, keys, static_cast<int32_t>(traceIndex), flags);
  if (labels != nullptr && m_count > 0) DoPeakDetection(labels, factor);
}

void CTrace::RestorePeakTableSettings(const char* base, long traceIndex, const std::string& text, unsigned flags,
                                      VXUserPkLabels* labels, double factor) {
  m_peakResults.RestoreSettings(base, static_cast<int32_t>(traceIndex), text.c_str(), flags);
  if (labels != nullptr && m_count > 0) DoPeakDetection(labels, factor);
}

BOOL CTrace::ComputeBaseline(double x1, double x2, int nSigma, double& baseline, double& noise) const {
  return VXKorvaneUtils::ComputeBaseline(m_x, m_y.data(), static_cast<uint32_t>(m_count), x1, x2, nSigma, baseline,
                                         noise);
}

// Region mode walks the points between the index limits, so they span the whole trace.
double CTrace::CalcCentroidRegion(double x1, double x2) const {
  double first = 0.0, last = 0.0;
  GetTraceXRange(first, last);
  if (m_count == 0 || x1 > last || x2 < first) return -DBL_MAX;
  // The kernel leaves an end's y as given where it cannot interpolate (at the last point or beyond).
  double lx = x1, ly = GetYVal(NearestIndex(x1)), rx = x2, ry = GetYVal(NearestIndex(x2)), centroid = 0.0;
  if (!VXKorvaneUtils::CentroidRegion(m_x, m_y.data(), static_cast<uint32_t>(m_count), -DBL_MAX, 0, m_count - 1, 0, lx,
                                      ly, rx, ry, centroid))
    return -DBL_MAX;
  return centroid;
}

BOOL CTrace::AddPeak(double x1, double x2) {
  VXPeakTable* table = m_peakResults.GetPeakTableFromList(-1);
  if (m_count == 0 || table == nullptr) return FALSE;
  const int32_t i1 = NearestIndex(x1), i2 = NearestIndex(x2);
  int32_t apex = i1;
  for (int32_t i = i1; i <= i2 && i < m_count; ++i)
    if (m_y[i] > m_y[apex]) apex = i;
  // The kernel leaves an end's y as given where it cannot interpolate (at the last point or beyond).
  double lx = x1, ly = GetYVal(NearestIndex(x1)), rx = x2, ry = GetYVal(NearestIndex(x2)), centroid = 0.0;
  if (!VXKorvaneUtils::CentroidRegion(m_x, m_y.data(), static_cast<uint32_t>(m_count), -DBL_MAX, 0, m_count - 1, 0, lx,
                                      ly, rx, ry, centroid))
    return FALSE;
  const VXPeakDetectSetting setting = GetPeakDetectionSettings(0);
  const double xa = m_x[i1], ya = m_y[i1], xb = m_x[i2], yb = m_y[i2];
  auto baseline = [&](double x) {
    if (setting.GetIntegratedMethod() != 1) return std::min(ya, yb);
    if (xa == xb) return 0.0;
    return ya + (yb - ya) * (x - xa) / (xb - xa);
  };
  double area = 0.0;
  for (int32_t i = i1; i <= i2 && i < m_count; ++i) area += std::max(0.0, m_y[i] - baseline(m_x[i]));
  area *= m_areaFactor;
  table->AddPeak(m_x[apex], m_y[apex], static_cast<uint32_t>(apex), x1, ly, static_cast<uint32_t>(i1), x2, ry,
                 static_cast<uint32_t>(i2), centroid, area, x1, ly, x2, ry, 0);
  table->GetPeak(table->GetNumPeaks() - 1)->flags |= VX_PEAK_MONOISOTOPIC | VX_PEAK_MOST_INTENSE;
  table->SortPeakTable(0);
  return TRUE;
}

double CTrace::GetDataMaxInRange(double x1, double x2) const {
  if (m_count == 0) return -DBL_MAX;
  const int32_t i1 = NearestIndex(x1), i2 = NearestIndex(x2);
  if (i1 > i2) return -DBL_MAX;
  return *std::max_element(m_y.begin() + i1, m_y.begin() + i2 + 1);
}
