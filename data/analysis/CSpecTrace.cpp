#include "data/analysis/CSpecTrace.h"

#include "data/analysis/AnalysisKernels.h"

#include "peakutil/VXNonLinFit.h"
#include "peakutil/VXPeakTable.h"
#include "platform/core/Crt.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

static constexpr char kBasePeakFormat[] = "[BP = %.1f, %.0f]";

CSpecTrace::CSpecTrace() {
  CSpecTrace::Init();
  SetPeakDefaults();
}

CSpecTrace::CSpecTrace(const std::string& storageTitle, CTraceStorage* storage) : CTrace(storageTitle, storage) {
  CSpecTrace::Init();
  SetPeakDefaults();
}

CSpecTrace::CSpecTrace(const CSpecTrace& other) : CSpecTrace() { *this = other; }

CSpecTrace::~CSpecTrace() = default;

void CSpecTrace::SetPeakDefaults() {
  m_peakResults.SetDefaults(1.0, 0.0, 0, 5, 1, 0.0, 0.1, 5, 10000, 1, 0.0, 1, 0, 50.0, 1, 6, 6, 0.0, 1.0, 5000.0, 1, 0);
}

void CSpecTrace::Init() {
  m_xStore = {};
  CTrace::Init();
  m_baseX = m_baseY = 0.0;
  m_centroid = 0;
  m_stitched = 0;
  m_engine.reset();
  m_calContext.clear();
  m_segments = CPSDCalMgr();
}

void CSpecTrace::HoldEngine(VXAnalysisCalEngine* engine) {
  m_engine.reset(engine != nullptr ? engine->Copy() : nullptr);
  if (m_engine) {
    m_calContext.clear();
    m_engine->WriteCalContext(m_calContext);
  }
}

CSpecTrace& CSpecTrace::operator=(const CSpecTrace& other) {
  if (this == &other) return *this;
  Init();
  m_history = other.m_history;
  try {
    const auto n = static_cast<size_t>(other.m_count);
    std::vector<double> x(other.m_x, other.m_x + n);
    std::vector<double> y(other.m_y.begin(), other.m_y.begin() + n);
    m_xStore.swap(x);
    m_y.swap(y);
    m_count = other.m_count;
  } catch (const std::bad_alloc&) {
    m_count = 0;
  }
  m_x = m_count > 0 ? m_xStore.data() : nullptr;
  AssignBase(other);
  if (other.m_engine) m_engine.reset(other.m_engine->Copy());
  m_baseX = other.m_baseX;
  m_baseY = other.m_baseY;
  m_centroid = other.m_centroid;
  m_stitched = other.m_stitched;
  m_segments = other.m_segments;
  m_calContext = other.m_calContext;
  m_acqLow = other.m_acqLow;
  m_acqHigh = other.m_acqHigh;
  return *this;
}

int CSpecTrace::UpdateTraceData(const double* x, const double* y, int n, VXAnalysisCalEngine* engine, VXUserPkLabels*,
                                double, const std::string& titleFormat, unsigned long traceType, int centroid,
                                int stitched, CPSDCalMgr* segments) {
  Init();
  if (n < 0 || (n > 0 && (x == nullptr || y == nullptr))) return FALSE;
  try {
    m_xStore.assign(x, x + n);
    m_y.assign(y, y + n);
  } catch (const std::bad_alloc&) {
    Init();
    return FALSE;
  }
  TakeStoredPoints(engine, titleFormat, traceType, centroid, stitched, segments);
  return TRUE;
}

int CSpecTrace::UpdateTraceData(std::vector<double>&& x, std::vector<double>&& y, VXAnalysisCalEngine* engine,
                                VXUserPkLabels*, double, const std::string& titleFormat, unsigned long traceType,
                                int centroid, int stitched, CPSDCalMgr* segments) {
  Init();
  if (x.size() != y.size() || x.size() > static_cast<size_t>(INT_MAX)) return FALSE;
  m_xStore = std::move(x);
  m_y = std::move(y);
  TakeStoredPoints(engine, titleFormat, traceType, centroid, stitched, segments);
  return TRUE;
}

void CSpecTrace::TakeStoredPoints(VXAnalysisCalEngine* engine, const std::string& titleFormat,
                                  unsigned long traceType, int centroid, int stitched, CPSDCalMgr* segments) {
  const int n = static_cast<int>(m_xStore.size());
  m_count = n;
  m_x = n > 0 ? m_xStore.data() : nullptr;
  HoldEngine(engine);
  m_centroid = centroid;
  m_stitched = stitched;
  m_traceType = traceType;
  if (stitched == 1 && segments != nullptr) m_segments = *segments;
  CalcBasePeakCoords();
  if (!titleFormat.empty()) FormatTitle(titleFormat);
  if (n > 0) SetOrigXRange(m_x[0], m_x[n - 1]);
}

void CSpecTrace::CalcBasePeakCoords() {
  m_baseX = m_baseY = 0.0;
  if (m_count == 0) return;
  // As a walk from the first point keeping strictly higher ones finds it: the first of the highest, the first
  // point itself when it is NaN or nothing lies above minus infinity.
  const size_t n = static_cast<size_t>(m_count);
  size_t best = std::isnan(m_y[0]) ? 0 : HighestIndex(m_y.data(), n);
  if (best >= n) best = 0;
  m_baseX = m_x[best];
  m_baseY = m_y[best];
}

template <typename T>
int CSpecTrace::SetY(const T* y, int n) {
  if (n != m_count || (n > 0 && y == nullptr)) return FALSE;
  for (int i = 0; i < n; ++i) m_y[i] = static_cast<double>(y[i]);
  CalcBasePeakCoords();
  return TRUE;
}

int CSpecTrace::SetYdataPointsArr(float* y, int n) { return SetY(y, n); }
int CSpecTrace::SetYdataPointsArr(double* y, int n) { return SetY(y, n); }

void CSpecTrace::FormatTitle(const std::string& format) {
  // A title is user text: only the two floating-point conversions are filled, so "50% ACN" stays as it is.
  const double values[2] = {m_baseX, m_baseY};
  int used = 0;
  std::string out;
  for (size_t i = 0; i < format.size();) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    size_t j = i + 1;
    while (j < format.size() && std::strchr("-+ #0", format[j]) != nullptr) ++j;
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
    if (j < format.size() && format[j] == '.') {
      ++j;
      while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
    }
    const bool conversion = j < format.size() && std::strchr("fFeEgG", format[j]) != nullptr && j - i < 16;
    if (!conversion || used == 2) {
      out += format[i++];
      continue;
    }
    const std::string spec = format.substr(i, j + 1 - i);
    // The usual "%.Nf" without printf; flags, widths and other conversions through it.
    if (format[j] == 'f' && format[i + 1] == '.' && j - i >= 3 && j - i <= 5)
      out += PrintfFixed(values[used++], std::atoi(spec.c_str() + 2));
    else
      out += StringPrintf(spec.c_str(), values[used++]);
    i = j + 1;
  }
  m_title = out;
}

void CSpecTrace::AppendTitle(const std::string& suffix) {
  std::string shortTitle;
  GetShortTitle(shortTitle);
  m_title = shortTitle + suffix + StringPrintf(kBasePeakFormat, m_baseX, m_baseY);
}

int CSpecTrace::DoPeakDetection(VXUserPkLabels* labels, double factor) {
  m_areaFactor = factor;
  if (m_peakResults.GetPeakTableFromList(-1) == nullptr) return 0;
  m_peakResults.SetCentroidSpecData(m_centroid);
  m_peakResults.FindPeaks(m_x, m_y.data(), static_cast<uint32_t>(m_count), m_baseY, factor, -1);
  VXPeakTable* table = m_peakResults.GetPeakTableFromList(-1);
  table->MatchUserPeakLabels(labels, 0, 1, nullptr);
  return table->GetNumPeaks();
}

int CSpecTrace::MakeSpecCentroid(VXUserPkLabels*, double) {
  VXPeakTable* table = m_peakResults.GetPeakTableFromList(-1);
  if (table == nullptr) return FALSE;
  table->SortPeakTable(0);
  const int32_t peaks = table->GetNumPeaks();
  std::vector<double> x, y;
  try {
    x.resize(static_cast<size_t>(peaks));
    y.resize(static_cast<size_t>(peaks));
  } catch (const std::bad_alloc&) {
    m_xStore = {};
    m_y = {};
    m_x = nullptr;
    m_count = 0;
    m_baseX = m_baseY = 0.0;
    return FALSE;
  }
  double bx = 0.0, by = 0.0;
  for (int32_t i = 0; i < peaks; ++i) {
    const VXPeakTableElement* p = table->GetPeak(i);
    x[i] = p->centroidX;
    y[i] = p->area;
    if (y[i] > by) {
      bx = x[i];
      by = y[i];
    }
  }
  m_xStore.swap(x);
  m_y.swap(y);
  m_count = peaks;
  m_x = peaks > 0 ? m_xStore.data() : nullptr;
  m_baseX = bx;
  m_baseY = by;
  std::string shortTitle;
  GetShortTitle(shortTitle);
  m_title = shortTitle + "=>CT" + StringPrintf(kBasePeakFormat, m_baseX, m_baseY);
  m_centroid = 1;
  return TRUE;
}

int CSpecTrace::Recalibrate(VXAnalysisCalEngine* newEngine, VXUserPkLabels*, double) {
  if (newEngine == nullptr || (m_count > 0 && !m_engine)) return FALSE;
  for (int i = 0; i < m_count; ++i) m_x[i] = newEngine->TimeToMass(m_engine->MassToTime(m_x[i]));
  CalcBasePeakCoords();
  HoldEngine(newEngine);
  return TRUE;
}

int CSpecTrace::AdjustTraceBaseline(double x1, double y1, double x2, double y2, int inRange, VXUserPkLabels*, double) {
  if (m_count == 0) return FALSE;
  if (x2 >= 0.0 && x1 <= 0.0 && x2 == 0.0) return FALSE;
  // Two equal x give no line: refused rather than guessed.
  if (x2 >= 0.0 && x1 == x2) return FALSE;
  int32_t first = 0, last = m_count - 1;
  if (inRange) {
    first = NearestIndex(x1);
    last = NearestIndex(x2);
  }
  for (int32_t i = first; i <= last; ++i) {
    if (m_y[i] == 0.0) continue;
    const double base = x2 < 0.0 ? y1 : y1 + (y2 - y1) * (m_x[i] - x1) / (x2 - x1);
    const double v = m_y[i] - base;
    m_y[i] = v <= 0.0 ? 1.0 : v;
  }
  CalcBasePeakCoords();
  AppendTitle("=>BO");
  return TRUE;
}

int CSpecTrace::TruncateWidth(double x1, double x2) {
  double lo = 0.0, hi = 0.0;
  GetTraceXRange(lo, hi);
  if (lo == 0.0 && hi == 0.0) GetOrigXRange(lo, hi);
  if (x2 < lo || x1 > hi) return FALSE;
  std::vector<double> x, y;
  try {
    for (int i = 0; i < m_count && m_x[i] <= x2; ++i) {
      if (m_x[i] < x1) continue;
      x.push_back(m_x[i]);
      y.push_back(m_y[i]);
    }
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  // The calibration stays with the truncated spectrum; only the points and the peaks change.
  m_xStore.swap(x);
  m_y.swap(y);
  m_count = static_cast<int>(m_y.size());
  m_x = m_count > 0 ? m_xStore.data() : nullptr;
  m_peakResults.ClearPeakTableInList(-1);
  CalcBasePeakCoords();
  SetOrigXRange(x1, x2);
  return TRUE;
}

void CSpecTrace::GetCalibEngine(VXAnalysisCalEngine** out, int segment) {
  if (out == nullptr) return;
  *out = nullptr;
  if (!m_stitched) {
    if (m_engine) *out = m_engine->Copy();
    return;
  }
  VXAnalysisCalEngine* engine = m_segments.GetCalBySegment(segment < 0 ? -1 : segment);
  if (engine != nullptr) *out = engine->Copy();
}

void CSpecTrace::SetCalibEngine(VXAnalysisCalEngine* engine) {
  if (engine == nullptr) {
    m_engine.reset();
    return;
  }
  HoldEngine(engine);
}

int CSpecTrace::GetCalibContext(std::string& out) {
  if (m_engine) return m_engine->WriteCalContext(out);
  out = m_calContext;
  return TRUE;
}

long CSpecTrace::GetSegmentNum(double mass) { return m_stitched ? m_segments.GetSegmentNum(mass) : -1; }

int CSpecTrace::DoesCalExist() {
  if (!m_stitched) return m_engine != nullptr;
  return m_segments.GetCalBySegment(-1) != nullptr;
}

long CSpecTrace::CalcMassResolution(double mass, double percent) {
  if (!(percent > 0.0 && percent < 100.0)) return -1;
  VXPeakTable* table = m_peakResults.GetPeakTableFromList(-1);
  if (table == nullptr || m_count == 0) return -1;
  const int32_t index = table->GetPeakNearest(mass, 0);
  const VXPeakTableElement* p = index >= 0 ? table->GetPeak(index) : nullptr;
  if (p == nullptr || mass < p->leftX || mass > p->rightX) return -1;
  if (p->rightIndex >= static_cast<uint32_t>(m_count) || p->leftIndex > p->rightIndex) return -1;
  int32_t resolution = -1;
  p->DoResCalcOnPeak(m_x, m_y.data(), percent, resolution);
  if (resolution >= 0) return resolution;
  // No clean crossings: fit one Gaussian on a sloped baseline over the peak's points.
  const double b0 = std::min(p->leftY, p->rightY);
  std::vector<VXNonLinFitParam> params = {
      VXNonLinFitParam(p->apexY - b0, 0.0, DBL_MAX), VXNonLinFitParam(p->centroidX, p->leftX, p->rightX),
      VXNonLinFitParam(0.1, DBL_MIN, DBL_MAX), VXNonLinFitParam(b0, -DBL_MAX, DBL_MAX),
      VXNonLinFitParam(0.0, -DBL_MAX, DBL_MAX, 0)};
  const uint32_t points = p->rightIndex - p->leftIndex + 1;
  if (points < 5) return -1;  // four fitted parameters need more points than that
  // A refused fit runs no iteration.
  if (VXNonLinFit::DeconvoluteSimilarGaussPeaks(m_x + p->leftIndex, m_y.data() + p->leftIndex, points, params, 0.001,
                                                30) == 0)
    return -1;
  const double w = params[2].fittedValue;
  if (!std::isfinite(w) || !(w > 0.0) || !std::isfinite(params[0].fittedValue)) return -1;
  // Full width at percent of the height of exp(-((x - c) / w)^2).
  const double width = 2.0 * w * std::sqrt(std::log(100.0 / percent));
  const double r = p->centroidX / width;
  if (!std::isfinite(r) || std::fabs(r) >= 2147483648.0) return -1;
  return static_cast<long>(r);
}
