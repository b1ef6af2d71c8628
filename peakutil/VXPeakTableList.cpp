/*
 * Keeps an ordered list of peak tables, addressed by trace index, and an ordered list of detection
 * segments, each an x range with its own thresholds and widths. Segments come from the setters,
 * from two generators that spread widths over a mass range, or from stored settings. FindPeaks
 * runs them in order over one trace and collects the results in one table, which must already have
 * been added. It first measures the largest peak area, since the segments' percentage limits refer
 * to it. Several setters raise m_settingsChanged and a scan lowers it. Archives carry the tables,
 * while settings travel as key and value pairs.
 */
#include "peakutil/VXPeakTableList.h"

#include "peakutil/VXWaveletAnalysis.h"
#include "platform/core/Crt.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <string_view>

namespace {

// Index 2 with the stem MinPeakArea gives MinPeakArea-2. Saving and restoring both build their
// keys here, which keeps the names in step.
std::string SegmentKey(const char* stem, int32_t index) { return std::string(stem) + "-" + std::to_string(index); }

}  // namespace

// m_defaultSegment supplies the fallbacks for Restore. AddDetectionSetting does not start from it
// but from a plain VXPeakDetectSetting.
VXPeakTableList::VXPeakTableList() { m_defaultSegment.m_pctCentroid = 1.0; }

const serial::ArchiveClass VXPeakTableList::kArchiveClass{
    "VXPeakTableList", serial::kNoSchema, [] { return static_cast<serial::ArchiveObject*>(new VXPeakTableList); }};

// Only the tables go into the archive. Segments and detection flags are saved separately by
// PersistSettings.
void VXPeakTableList::Serialize(serial::Archive& ar) {
  if (ar.IsLoading()) {
    // Registered before the array is read, so that the archive knows the classes of the objects it
    // has to create.
    ar.Register(VXPeakTable::kArchiveClass);
    ar.Register(VXPeakTableElement::kArchiveClass);
  }
  ar.ObjectArray(m_tables);
}

// Delegating to the default constructor gives the members their initial values before the
// assignment works on them.
VXPeakTableList::VXPeakTableList(const VXPeakTableList& other) : VXPeakTableList() { *this = other; }

// Deep copy: each table and segment is cloned, so the two lists share no objects. Pointers
// obtained earlier from this list's tables or segments dangle afterwards.
VXPeakTableList& VXPeakTableList::operator=(const VXPeakTableList& other) {
  // Without this test the clearing below would empty the source as well.
  if (&other == this) return *this;
  m_tables.clear();
  m_segments.clear();
  m_massProcessing = other.m_massProcessing;
  m_centroidData = other.m_centroidData;
  m_useResolution = other.m_useResolution;
  m_gaussFit = other.m_gaussFit;
  m_autoNoise = other.m_autoNoise;
  m_resolution = other.m_resolution;
  m_defMassProcessing = other.m_defMassProcessing;
  m_defUseResolution = other.m_defUseResolution;
  m_defGaussFit = other.m_defGaussFit;
  m_defAutoNoise = other.m_defAutoNoise;
  m_defResolution = other.m_defResolution;
  m_defaultSegment = other.m_defaultSegment;
  for (const auto& t : other.m_tables) m_tables.push_back(std::make_unique<VXPeakTable>(*t));
  for (const auto& s : other.m_segments) m_segments.push_back(std::make_unique<VXPeakDetectSetting>(*s));
  m_settingsChanged = other.m_settingsChanged;
  return *this;
}

void VXPeakTableList::AddPeakTableToList() { m_tables.push_back(std::make_unique<VXPeakTable>()); }

// The list keeps ownership of the returned table. A trace of -1 means the last table, and any
// other index out of range gives null.
VXPeakTable* VXPeakTableList::GetPeakTableFromList(int32_t trace) const {
  if (m_tables.empty()) return nullptr;
  if (trace == -1) return m_tables.back().get();
  return trace >= 0 && trace < GetNumPeakTablesInList() ? m_tables[trace].get() : nullptr;
}

BOOL VXPeakTableList::DeletePeakTableFromList(int32_t index) {
  if (m_tables.empty()) return FALSE;
  if (index == -1) index = GetNumPeakTablesInList() - 1;
  if (index < 0 || index >= GetNumPeakTablesInList()) return FALSE;
  // Later tables move down by one, so trace indices above the deleted one change, and pointers to
  // the deleted table or its peaks dangle.
  m_tables.erase(m_tables.begin() + index);
  return TRUE;
}

// Empties the table but keeps it in the list, so the indices of the other traces stay valid. As in
// the lookup, -1 means the last table.
BOOL VXPeakTableList::ClearPeakTableInList(int32_t trace) {
  VXPeakTable* t = GetPeakTableFromList(trace);
  if (t == nullptr) return FALSE;
  t->DeleteAllPeaks();
  return TRUE;
}

int32_t VXPeakTableList::GetNumPeaksFromList(int32_t trace) const {
  const VXPeakTable* t = GetPeakTableFromList(trace);
  // -1 marks a missing table, so the caller can tell it from a table without peaks.
  return t ? t->GetNumPeaks() : -1;
}

VXPeakTableElement* VXPeakTableList::GetPeakFromTableList(int32_t trace, int32_t peak) const {
  const VXPeakTable* t = GetPeakTableFromList(trace);
  return t ? t->GetPeak(peak) : nullptr;
}

// Shared bounds check of the segment accessors. Unlike the table lookup, -1 does not mean the last
// segment here but gives null.
VXPeakDetectSetting* VXPeakTableList::Segment(int32_t index) const {
  return index >= 0 && index < GetNumDetectionSettings() ? m_segments[index].get() : nullptr;
}

// A negative index appends a segment with default values. An index equal to the count appends a
// copy of the last segment, a smaller one inserts and shifts the later segments, and a larger one
// fills the gap: with 2 segments, index 4 creates segments 2, 3 and 4.
void VXPeakTableList::AddDetectionSetting(int32_t index) {
  m_settingsChanged = 1;
  const int32_t count = GetNumDetectionSettings();
  if (index < 0 || index == count) {
    m_segments.push_back(std::make_unique<VXPeakDetectSetting>());
    index = index < 0 ? -1 : index;
  } else if (index > count) {
    while (GetNumDetectionSettings() <= index) m_segments.push_back(std::make_unique<VXPeakDetectSetting>());
  } else {
    m_segments.insert(m_segments.begin() + index, std::make_unique<VXPeakDetectSetting>());
  }
  // Runs after the insertion, when index and index - 1 both exist. Segment 0 has no predecessor,
  // and the negative index of a plain append skips the copy, so both keep default values.
  if (index > 0) *m_segments[index] = *m_segments[index - 1];
}

BOOL VXPeakTableList::DeleteDetectionSetting(int32_t index) {
  if (m_segments.empty()) return FALSE;
  m_settingsChanged = 1;
  // -1 selects the last segment. It has to be resolved before the range test, which refuses
  // negative indices.
  if (index == -1) index = GetNumDetectionSettings() - 1;
  if (index < 0 || index >= GetNumDetectionSettings()) return FALSE;
  m_segments.erase(m_segments.begin() + index);
  return TRUE;
}

// Replaces a whole segment. The divisor is not among the arguments, so it takes the value the
// VXPeakDetectSetting constructor gives it, not the one the segment had.
BOOL VXPeakTableList::SetDetectionSetting(int32_t index, double x1, double x2, double relThreshold, double absThreshold,
                                          int filterType, int filterWidth, int filterInc, double minPeakArea,
                                          double pctPeakArea, int minPeakWidth, int maxPeakWidth, int autoPeakWidth,
                                          double noiseThreshold, int integrationMethod, double pctCentroid,
                                          int maxCharge, int maxIsotope, double relMinIntensity,
                                          double relMaxIntensity) {
  VXPeakDetectSetting* s = Segment(index);
  if (s == nullptr) return FALSE;
  const VXPeakDetectSetting n(x1, x2, relThreshold, absThreshold, filterType, filterWidth, filterInc, minPeakArea,
                              pctPeakArea, minPeakWidth, maxPeakWidth, autoPeakWidth, noiseThreshold, integrationMethod,
                              pctCentroid, maxCharge, maxIsotope, relMinIntensity, relMaxIntensity);
  // Must be worked out before the segment is overwritten. Arguments equal to the stored values
  // leave m_settingsChanged as it was.
  const bool changed =
      s->m_rangeX1 != x1 || s->m_rangeX2 != x2 || s->m_relThreshold != relThreshold ||
      s->m_absThreshold != absThreshold || s->m_filterType != filterType || s->m_filterWidth != filterWidth ||
      s->m_filterInc != filterInc || s->m_minPeakArea != minPeakArea || s->m_pctPeakArea != pctPeakArea ||
      s->m_minPeakWidth != minPeakWidth || s->m_maxPeakWidth != maxPeakWidth || s->m_autoPeakWidth != autoPeakWidth ||
      s->m_noiseThreshold != noiseThreshold || s->m_integrationMethod != integrationMethod ||
      s->m_pctCentroid != pctCentroid || s->m_maxCharge != maxCharge || s->m_maxIsotope != maxIsotope ||
      s->m_relMinIntensity != relMinIntensity || s->m_relMaxIntensity != relMaxIntensity;
  if (changed) m_settingsChanged = 1;
  *s = n;
  return TRUE;
}

BOOL VXPeakTableList::GetDetectionSetting(int32_t index, double& x1, double& x2, double& relThreshold,
                                          double& absThreshold, int& filterType, int& filterWidth, int& filterInc,
                                          double& minPeakArea, double& pctPeakArea, int& minPeakWidth,
                                          int& maxPeakWidth, int& autoPeakWidth, double& noiseThreshold,
                                          int& integrationMethod, double& pctCentroid, int& maxCharge, int& maxIsotope,
                                          double& relMinIntensity, double& relMaxIntensity) const {
  // This overload has no output for the divisor, so a local receives it and is dropped.
  double divisor = 0.0;
  return GetAllDetectionSettings(index, x1, x2, relThreshold, absThreshold, filterType, filterWidth, filterInc,
                                 minPeakArea, pctPeakArea, minPeakWidth, maxPeakWidth, autoPeakWidth, noiseThreshold,
                                 integrationMethod, pctCentroid, divisor, maxCharge, maxIsotope, relMinIntensity,
                                 relMaxIntensity);
}

// Setter for the divisor-based scan: FindPeaks picks that path for a divisor other than -DBL_MAX.
// Area limits, noise threshold and automatic width are left as they were.
BOOL VXPeakTableList::SetDetectionSetting(int32_t index, double x1, double x2, double relThreshold, double pctCentroid,
                                          double divisor, int integrationMethod, int maxCharge, int maxIsotope,
                                          double relMinIntensity, double relMaxIntensity) {
  VXPeakDetectSetting* s = Segment(index);
  if (s == nullptr) return FALSE;
  const bool changed = s->m_rangeX1 != x1 || s->m_rangeX2 != x2 || s->m_relThreshold != relThreshold ||
                       s->m_pctCentroid != pctCentroid || s->m_divisor != divisor ||
                       s->m_integrationMethod != integrationMethod || s->m_maxCharge != maxCharge ||
                       s->m_maxIsotope != maxIsotope || s->m_relMinIntensity != relMinIntensity ||
                       s->m_relMaxIntensity != relMaxIntensity;
  if (changed) m_settingsChanged = 1;
  s->m_rangeX1 = x1;
  s->m_rangeX2 = x2;
  s->m_relThreshold = relThreshold;
  s->m_pctCentroid = pctCentroid;
  s->m_divisor = divisor;
  s->m_integrationMethod = integrationMethod;
  s->m_maxCharge = maxCharge;
  s->m_maxIsotope = maxIsotope;
  s->m_relMinIntensity = relMinIntensity;
  s->m_relMaxIntensity = relMaxIntensity;
  // The divisor-based scan is not passed these values, so leftovers from a filter setup are
  // cleared.
  s->m_filterType = s->m_filterWidth = s->m_filterInc = 0;
  s->m_minPeakWidth = s->m_maxPeakWidth = 0;
  // FindPeaks uses the absolute threshold as a floor on the divisor path too. Zero keeps an old
  // floor from overriding the relative threshold.
  s->m_absThreshold = 0.0;
  return TRUE;
}

BOOL VXPeakTableList::GetDetectionSetting(int32_t index, double& x1, double& x2, double& relThreshold,
                                          double& pctCentroid, double& divisor, int& integrationMethod, int& maxCharge,
                                          int& maxIsotope, double& relMinIntensity, double& relMaxIntensity) const {
  const VXPeakDetectSetting* s = Segment(index);
  if (s == nullptr) return FALSE;
  x1 = s->m_rangeX1;
  x2 = s->m_rangeX2;
  relThreshold = s->m_relThreshold;
  pctCentroid = s->m_pctCentroid;
  divisor = s->m_divisor;
  integrationMethod = s->m_integrationMethod;
  maxCharge = s->m_maxCharge;
  maxIsotope = s->m_maxIsotope;
  relMinIntensity = s->m_relMinIntensity;
  relMaxIntensity = s->m_relMaxIntensity;
  return TRUE;
}

// Full read-out, which the long GetDetectionSetting also relies on. When it returns FALSE, none of
// the outputs has been written, so callers must not read them unless they set them beforehand.
BOOL VXPeakTableList::GetAllDetectionSettings(int32_t index, double& x1, double& x2, double& relThreshold,
                                              double& absThreshold, int& filterType, int& filterWidth, int& filterInc,
                                              double& minPeakArea, double& pctPeakArea, int& minPeakWidth,
                                              int& maxPeakWidth, int& autoPeakWidth, double& noiseThreshold,
                                              int& integrationMethod, double& pctCentroid, double& divisor,
                                              int& maxCharge, int& maxIsotope, double& relMinIntensity,
                                              double& relMaxIntensity) const {
  const VXPeakDetectSetting* s = Segment(index);
  if (s == nullptr) return FALSE;
  x1 = s->m_rangeX1;
  x2 = s->m_rangeX2;
  relThreshold = s->m_relThreshold;
  absThreshold = s->m_absThreshold;
  filterType = s->m_filterType;
  filterWidth = s->m_filterWidth;
  filterInc = s->m_filterInc;
  minPeakArea = s->m_minPeakArea;
  pctPeakArea = s->m_pctPeakArea;
  minPeakWidth = s->m_minPeakWidth;
  maxPeakWidth = s->m_maxPeakWidth;
  autoPeakWidth = s->m_autoPeakWidth;
  noiseThreshold = s->m_noiseThreshold;
  integrationMethod = s->m_integrationMethod;
  pctCentroid = s->m_pctCentroid;
  divisor = s->m_divisor;
  maxCharge = s->m_maxCharge;
  maxIsotope = s->m_maxIsotope;
  relMinIntensity = s->m_relMinIntensity;
  relMaxIntensity = s->m_relMaxIntensity;
  return TRUE;
}

// Copies the whole object, divisor included, so later changes to the segment do not reach the
// caller's copy.
BOOL VXPeakTableList::GetDetectionSetting(int32_t index, VXPeakDetectSetting& setting) const {
  const VXPeakDetectSetting* s = Segment(index);
  if (s == nullptr) return FALSE;
  setting = *s;
  return TRUE;
}

BOOL VXPeakTableList::SetDetectionSetting(int32_t index, const VXPeakDetectSetting& setting) {
  VXPeakDetectSetting* s = Segment(index);
  if (s == nullptr) return FALSE;
  *s = setting;
  return TRUE;
}

BOOL VXPeakTableList::GetDetectionRange(int32_t index, double& x1, double& x2) const {
  const VXPeakDetectSetting* s = Segment(index);
  if (s == nullptr) return FALSE;
  s->GetDetectionRange(x1, x2);
  return TRUE;
}

BOOL VXPeakTableList::SetDetectionRange(int32_t index, double x1, double x2) {
  VXPeakDetectSetting* s = Segment(index);
  if (s == nullptr) return FALSE;
  // Compared before the new range is stored, or the difference could no longer be seen.
  if (s->m_rangeX1 != x1 || s->m_rangeX2 != x2) m_settingsChanged = 1;
  s->SetDetectionRange(x1, x2);
  return TRUE;
}

// An index of -1 sets all segments and succeeds even when there are none. While m_autoNoise is on,
// the next scan overwrites the value with its own estimate.
BOOL VXPeakTableList::SetNoiseThreshold(double noise, int32_t index) {
  if (index == -1) {
    for (auto& s : m_segments) s->m_noiseThreshold = noise;
    return TRUE;
  }
  VXPeakDetectSetting* s = Segment(index);
  if (s == nullptr) return FALSE;
  s->m_noiseThreshold = noise;
  return TRUE;
}

// Changes only the fallbacks that Restore uses for keys it does not find. Existing segments and
// m_settingsChanged stay as they are.
void VXPeakTableList::SetDefaults(double relThreshold, double absThreshold, int filterType, int filterWidth,
                                  int filterInc, double minPeakArea, double pctPeakArea, int minPeakWidth,
                                  int maxPeakWidth, int autoPeakWidth, double noiseThreshold, int integrationMethod,
                                  int defAutoNoise, double pctCentroid, int defMassProcessing, int maxCharge,
                                  int maxIsotope, double relMinIntensity, double relMaxIntensity, double defResolution,
                                  int defUseResolution, int defGaussFit) {
  // The new object is complete before the assignment takes place, so the old range can still be
  // read from the one being replaced.
  m_defaultSegment = VXPeakDetectSetting(m_defaultSegment.m_rangeX1, m_defaultSegment.m_rangeX2, relThreshold,
                                         absThreshold, filterType, filterWidth, filterInc, minPeakArea, pctPeakArea,
                                         minPeakWidth, maxPeakWidth, autoPeakWidth, noiseThreshold, integrationMethod,
                                         pctCentroid, maxCharge, maxIsotope, relMinIntensity, relMaxIntensity);
  m_defAutoNoise = defAutoNoise;
  m_defMassProcessing = defMassProcessing;
  m_defResolution = defResolution;
  m_defUseResolution = defUseResolution;
  m_defGaussFit = defGaussFit;
}

void VXPeakTableList::SetMassProcessing(int on) {
  m_massProcessing = on;
  // Centroid mode must not outlast mass processing. Switching mass processing on leaves
  // m_centroidData alone.
  if (!on) m_centroidData = 0;
}

void VXPeakTableList::SetUseResolutionFlag(int on) {
  if (on != m_useResolution) m_settingsChanged = 1;
  m_useResolution = on;
}

void VXPeakTableList::SetGaussFit(int on) {
  if (on != m_gaussFit) m_settingsChanged = 1;
  m_gaussFit = on;
}

void VXPeakTableList::SetAutoSNCalcOn(int on) {
  if (on != m_autoNoise) m_settingsChanged = 1;
  m_autoNoise = on;
}

void VXPeakTableList::SetResolution(double resolution) {
  if (resolution != m_resolution) m_settingsChanged = 1;
  m_resolution = resolution;
}

// Builds a segment with filter type 0, filter increment 1 and automatic width on. The one width
// argument serves both as filter width and as minimum peak width.
void VXPeakTableList::AddOneSegment(int32_t index, double x1, double x2, int width, double relThreshold,
                                    double absThreshold, double minPeakArea, double pctPeakArea, int maxPeakWidth,
                                    double noiseThreshold, int integrationMethod, double pctCentroid, int maxCharge,
                                    int maxIsotope, double relMinIntensity, double relMaxIntensity) {
  auto s = std::make_unique<VXPeakDetectSetting>(x1, x2, relThreshold, absThreshold, 0, width, 1, minPeakArea,
                                                 pctPeakArea, width, maxPeakWidth, 1, noiseThreshold, integrationMethod,
                                                 pctCentroid, maxCharge, maxIsotope, relMinIntensity, relMaxIntensity);
  // An index out of range is pulled to the nearest end instead of being refused, and one equal to
  // the count appends.
  index = std::clamp(index, 0, GetNumDetectionSettings());
  m_segments.insert(m_segments.begin() + index, std::move(s));
  m_settingsChanged = 1;
}

// Assumes that time grows linearly with the square root of mass, fits that line through the two
// given points and inverts it. With 10 to 20 in time and 100 to 400 in mass, g is 1 and t0 is 0,
// so time 15 gives mass 225. The two masses must differ, or g has a zero divisor.
double VXPeakTableList::TimeToMass(double t, double t1, double t2, double m1, double m2) {
  if (t2 <= 0.01 || m2 <= 0.01) return 0.0;
  const double g = (t2 - t1) / (std::sqrt(m2) - std::sqrt(m1));
  const double t0 = t2 - std::sqrt(m2) * g;
  const double r = (t - t0) / g;
  return r * r;
}

// Splits s to e into segments whose width follows the square root of x. Up to L the width is
// sqrt(x) * F / (2 * R * r), and beyond it 2000 stands in for 2 * R. Each boundary formula is the
// inverse of its width formula, so a segment ends where the next width falls due. Returns the
// number of segments.
int32_t VXPeakTableList::CreateDefaultSegment(double R, double F, double s, double e, double r, double relThreshold,
                                              double absThreshold, double minPeakArea, double pctPeakArea,
                                              int maxPeakWidth, double noiseThreshold, int integrationMethod,
                                              double pctCentroid, int maxCharge, int maxIsotope, double relMinIntensity,
                                              double relMaxIntensity) {
  // Every width and boundary divides by R, F and r: without positive values the widths never reach the end
  // mass and the segments would never end.
  if (!(e > 0.0) || !(R > 0.0) || !(F > 0.0) || !(r > 0.0) || !std::isfinite(e) || !std::isfinite(R) ||
      !std::isfinite(F) || !std::isfinite(r) || !(s >= 0.0))
    return 0;
  constexpr int32_t kMaxSegments = 10000;  // widths grow by at least a quarter per segment: never reached
  // Cleared only after the arguments have passed, so a refused call returns 0 and keeps the old
  // segments.
  m_segments.clear();
  m_settingsChanged = 1;
  // For example, 4.7 and 5.2 both give 5, and 40 gives 41.
  auto oddWidth = [](double v) {  // 2 * (trunc(v) div 2) + 1 in doubles, so no width overflows an int
    return 2.0 * std::floor(std::trunc(v) / 2.0) + 1.0;
  };
  // Grows an odd width by about a quarter and keeps it odd: 13 becomes 17. For small widths the
  // truncation can swallow the growth, as 3 would stay 3, so 2 is added instead and the loops
  // below keep moving.
  auto next = [](double w) {
    double n = 1.0 + 2.0 * std::trunc(0.625 * w);
    return n <= w ? w + 2.0 : n;
  };
  // Caps only the width that is stored. The boundaries go on using the uncapped width, so they
  // still advance once the cap is reached.
  auto width = [](double w) { return static_cast<int>(std::min(w, 2001.0)); };
  auto add = [&](double a, double b, double w) {
    AddOneSegment(GetNumDetectionSettings(), a, b, width(w), relThreshold, absThreshold, minPeakArea, pctPeakArea,
                  maxPeakWidth, noiseThreshold, integrationMethod, pctCentroid, maxCharge, maxIsotope, relMinIntensity,
                  relMaxIntensity);
  };
  // With R at or below 1000 the first formula covers the whole range, and the second stage is not
  // entered.
  const double L = R > 1000.0 ? R : e;
  double w = std::max(3.0, oddWidth(std::sqrt(s) * F / (2.0 * R * r)));
  double a = s, b = 0.0;
  for (;;) {
    const double wn = next(w);
    // With R 0.5, F 2, r 1 and s 400, w is 41 and wn is 51, so b is 25.5 squared, or 650.25.
    b = std::pow(2.0 * wn * R * r / F, 2.0);
    // Leaves the segment that starts at a unfinished. The code after the loop closes it exactly at
    // L or e.
    if (b >= L || b >= e || GetNumDetectionSettings() >= kMaxSegments) break;
    add(a, b, w);
    // Starts the next segment 5 percent of this one's length before its end, so that neighbours
    // overlap and a peak on a boundary is not cut by both. A segment from 400 to 650.25 is
    // followed by one from 637.7375.
    a = b - 0.05 * (b - a);
    w = wn;
  }
  // The second stage runs only if L lies inside the range and the next boundary does too. If the
  // current width already lasts to e, one closing segment is enough.
  if (L < e && b < e) {
    add(a, L, w);
    a = L - 0.05 * (L - a);
    double w2 = oddWidth(std::sqrt(a) * F / (2000.0 * r));
    // The second formula may give a width no larger than the last one used. Widths have to keep
    // rising across the switch, so the next odd width is taken instead.
    if (!(w < w2)) w2 = w + 2.0;
    for (;;) {
      const double wn = next(w2);
      b = std::pow(wn * r * 2000.0 / F, 2.0);
      if (b >= e || GetNumDetectionSettings() >= kMaxSegments) break;
      add(a, b, w2);
      a = b - 0.05 * (b - a);
      w2 = wn;
    }
    // Ends at e itself and not at a computed boundary, so the segments cover the range to its end.
    add(a, e, w2);
  } else {
    add(a, e, w);
  }
  return GetNumDetectionSettings();
}

// Gives each odd width from startWidth to endWidth one segment and an equal slice of the time
// axis, with the slice ends turned into masses by TimeToMass. Arguments it cannot use return 0 and
// leave the old segments in place.
int32_t VXPeakTableList::CreateDefaultSegment(double startWidth, double endWidth, double startTime, double endTime,
                                              double startMass, double endMass, double relThreshold,
                                              double absThreshold, double minPeakArea, double pctPeakArea,
                                              int maxPeakWidth, double noiseThreshold, int integrationMethod,
                                              double pctCentroid, int maxCharge, int maxIsotope, double relMinIntensity,
                                              double relMaxIntensity) {
  const double t1 = startTime, t2 = endTime, m1 = startMass, m2 = endMass;
  // The time-to-mass relation needs two distinct points on a rising axis (and gives 0 for an end at or below
  // 0.01); widths beyond 2001 are never used.
  if (!std::isfinite(t2) || !std::isfinite(m2) || !std::isfinite(startWidth) || !std::isfinite(endWidth) ||
      !(t1 >= 0.0) || !(t2 > t1) || !(t2 > 0.01) || !(m1 >= 0.0) || !(m2 > m1) || !(m2 > 0.01))
    return 0;
  // Clamping before the cast keeps the result between 3 and 2001: 10 gives 11, and 3 stays 3.
  auto oddWidth = [](double v) { return 2 * static_cast<int>(std::clamp(v, 3.0, 2001.0) / 2.0) + 1; };
  const int first = oddWidth(startWidth);
  // An end width below the start width is raised to it, which leaves a single segment.
  const int last = std::max(first, oddWidth(endWidth));
  // Widths rise in steps of 2, so 5 to 11 makes 4 segments.
  const int count = (last - first) / 2 + 1;
  m_segments.clear();
  m_settingsChanged = 1;
  double a = m1;
  for (int i = 0; i < count; ++i) {
    const bool final = i == count - 1;
    // The last boundary is endMass itself, so rounding in TimeToMass cannot leave the range short.
    const double b = final ? m2 : TimeToMass(t1 + (t2 - t1) * (i + 1) / count, t1, t2, m1, m2);
    // The last segment gets a maximum peak width of 10000 in place of the caller's limit.
    AddOneSegment(GetNumDetectionSettings(), a, b, first + 2 * i, relThreshold, absThreshold, minPeakArea,
                  pctPeakArea, final ? 10000 : maxPeakWidth, noiseThreshold, integrationMethod, pctCentroid, maxCharge,
                  maxIsotope, relMinIntensity, relMaxIntensity);
    // Same 5 percent overlap between neighbours as in the other overload.
    a = b - 0.05 * (b - a);
  }
  return GetNumDetectionSettings();
}

// Trial scan of one segment into a scratch table. The filter increment is fixed at 1, and the
// arguments for the last segment and the Gaussian fit are 0. Threshold, area limit, maximum width
// and range come from the caller, so a probe can be loosened without changing the segment.
int32_t VXPeakTableList::Probe(VXPeakTable& table, const VXPeakDetectSetting& s, const double* x, const double* y,
                               uint32_t n, double areaScale, double threshold, double areaThreshold, int maxWidth,
                               int massProcessing, double x1, double x2) {
  return table.FindPeaks(x, y, n, areaScale, threshold, s.m_filterType, s.m_filterWidth, 1, areaThreshold,
                         s.m_minPeakWidth, maxWidth, s.m_noiseThreshold, s.m_pctCentroid, s.m_integrationMethod,
                         massProcessing, s.m_maxCharge, s.m_maxIsotope, s.m_relMinIntensity, s.m_relMaxIntensity, 0, x1,
                         x2, 0);
}

// Finds the largest peak area over all segments, which FindPeaks needs to turn a percentage into
// an area limit. It probes with the absolute limits alone, since the relative ones depend on its
// result. Returns 0 when there is no input or no peak.
double VXPeakTableList::ComputeMaxPeakArea(const double* x, const double* y, uint32_t n, double areaScale) {
  if (m_segments.empty() || n == 0 || x == nullptr || y == nullptr) return 0.0;
  const double noise = m_autoNoise ? 0.75 * VXWaveletAnalysis::CalcWhiteNoiseLevel(y, n) : 0.0;
  double maxArea = 0.0;
  const VXPeakDetectSetting* previous = nullptr;
  for (auto& seg : m_segments) {
    // Written before SameValues is called, so the comparison sees the values the probe will use.
    if (m_autoNoise) seg->m_noiseThreshold = noise;
    // A repeat of the segment before finds the same peaks: skip its two probes.
    const bool repeat = previous != nullptr && seg->SameValues(*previous);
    previous = seg.get();
    if (repeat) continue;
    // A range whose ends are equal stands for the whole trace.
    const double x1 = seg->m_rangeX1 == seg->m_rangeX2 ? 0.0 : seg->m_rangeX1;
    const double x2 = seg->m_rangeX1 == seg->m_rangeX2 ? 0.0 : seg->m_rangeX2;
    // A fresh table for each segment, so the test for zero peaks below speaks of this segment
    // alone.
    VXPeakTable table;
    Probe(table, *seg, x, y, n, areaScale, seg->m_absThreshold, seg->m_minPeakArea, seg->m_maxPeakWidth,
          m_massProcessing, x1, x2);
    // An empty result may come from the segment's width limit, so the probe is repeated once with
    // a limit of 10000.
    if (table.GetNumPeaks() == 0)
      Probe(table, *seg, x, y, n, areaScale, seg->m_absThreshold, seg->m_minPeakArea, 10000, m_massProcessing, x1, x2);
    for (int32_t i = 0; i < table.GetNumPeaks(); ++i) maxArea = std::max(maxArea, table.GetPeak(i)->area);
  }
  return maxArea;
}

double VXPeakTableList::ComputeBasePeakArea(const double* x, const double* y, uint32_t n, double baseValue,
                                            double areaScale) {
  if (m_segments.empty() || n == 0 || x == nullptr || y == nullptr) return 0.0;
  uint32_t lowest = 0;
  for (uint32_t i = 1; i < n; ++i)
    if (y[i] < y[lowest]) lowest = i;
  // The first segment is the fallback when no range contains the chosen x. Otherwise the first
  // matching segment wins, which matters where ranges overlap.
  VXPeakDetectSetting* seg = m_segments[0].get();
  for (auto& s : m_segments) {
    if (s->m_rangeX1 <= x[lowest] && x[lowest] <= s->m_rangeX2) {
      seg = s.get();
      break;
    }
  }
  if (m_autoNoise) seg->m_noiseThreshold = 0.75 * VXWaveletAnalysis::CalcWhiteNoiseLevel(y, n);
  VXPeakTable table;
  // The range 0 to 0 scans the whole trace, whatever range the segment has. Only peaks above 80
  // percent of baseValue are wanted: 500 gives a threshold of 400.
  Probe(table, *seg, x, y, n, areaScale, 0.8 * baseValue, seg->m_minPeakArea, seg->m_maxPeakWidth, m_massProcessing,
        0.0, 0.0);
  if (table.GetNumPeaks() == 0)
    Probe(table, *seg, x, y, n, areaScale, 0.8 * baseValue, seg->m_minPeakArea, 10000, m_massProcessing, 0.0, 0.0);
  const VXPeakTableElement* best = nullptr;
  // Picks the tallest peak, not the one with the largest area. On equal heights the earlier peak
  // stays.
  for (int32_t i = 0; i < table.GetNumPeaks(); ++i)
    if (best == nullptr || table.GetPeak(i)->apexY > best->apexY) best = table.GetPeak(i);
  return best ? best->area : 0.0;
}

// Scans the trace with each segment in turn and returns the number of peaks left in the table, or
// -2 when the data or the table is missing. With no segments, the table keeps the peaks it had.
int32_t VXPeakTableList::FindPeaks(const double* x, const double* y, uint32_t n, double baseValue, double areaScale,
                                   int32_t trace) {
  if (m_tables.empty() || n == 0 || x == nullptr || y == nullptr) return -2;
  // Starting from 0 means ymin is never positive: a trace entirely above zero has its threshold
  // measured from zero, not from its lowest sample.
  double ymin = 0.0;
  for (uint32_t i = 0; i < n; ++i)
    if (y[i] < ymin) ymin = y[i];
  VXPeakTable* table = GetPeakTableFromList(trace);
  if (table == nullptr) return -2;
  // Measured once before the loop, because each segment's m_pctPeakArea refers to the largest area
  // found by any segment.
  double maxArea = ComputeMaxPeakArea(x, y, n, areaScale);
  const double noise = m_autoNoise ? 0.75 * VXWaveletAnalysis::CalcWhiteNoiseLevel(y, n) : 0.0;
  const int32_t count = GetNumDetectionSettings();
  double previousX1 = 0.0, previousX2 = 0.0;
  for (int32_t j = 0; j < count; ++j) {
    VXPeakDetectSetting& s = *m_segments[j];
    // Takes the percentage of the height above ymin. With ymin -20, baseValue 180 and 25 percent,
    // the threshold is 30, and an m_absThreshold of 40 would then raise it to 40.
    double threshold = ymin + (baseValue - ymin) * s.m_relThreshold * 0.01;
    if (threshold < s.m_absThreshold) threshold = s.m_absThreshold;
    // In centroid mode baseValue replaces the measured area as the reference for the percentage.
    if (m_centroidData) maxArea = baseValue;
    double areaThreshold = maxArea * s.m_pctPeakArea * 0.01;
    if (areaThreshold < s.m_minPeakArea) areaThreshold = s.m_minPeakArea;
    // BuildCentroidPeakTable takes no area limit, so in centroid mode the limit is applied by
    // raising the threshold.
    if (m_centroidData && threshold < areaThreshold) threshold = areaThreshold;
    if (m_autoNoise) s.m_noiseThreshold = noise;
    // The table is about to reflect the current settings, so the change mark is taken back.
    m_settingsChanged = 0;
    double x1 = s.m_rangeX1, x2 = s.m_rangeX2;
    // The table is emptied once, before the first segment. Later segments add to what is already
    // there.
    if (j == 0) {
      table->DeleteAllPeaks();
      // Equal ends in the first segment stand for the whole trace and are passed on as 0 and 0.
      if (x1 == x2) x1 = x2 = 0.0;
    }
    const int last = j == count - 1;
    // A segment repeating the one before (values and range scanned) would only find the same peaks again, which
    // replace their copies: only the last one still runs, for its post-processing.
    const bool repeat = j > 0 && s.SameValues(*m_segments[j - 1]) && x1 == previousX1 && x2 == previousX2;
    // Records the ends really scanned, which can differ from the stored ones. If segments 0 and 1
    // both hold 5 to 5, the first scans 0 to 0 and the second 5 to 5, so the second is not skipped
    // as a repeat.
    previousX1 = x1;
    previousX2 = x2;
    if (repeat && !last) continue;
    // -DBL_MAX marks a segment without a divisor. A divisor takes precedence over centroid mode,
    // as it is tested first.
    if (s.m_divisor != -DBL_MAX) {
      table->FindPeaks(x, y, n, threshold, s.m_divisor, s.m_pctCentroid, s.m_integrationMethod, m_massProcessing,
                       s.m_maxCharge, s.m_maxIsotope, s.m_relMinIntensity, s.m_relMaxIntensity, last, x1, x2,
                       m_gaussFit);
    } else if (m_centroidData) {
      table->BuildCentroidPeakTable(x, y, n, threshold, s.m_maxCharge, s.m_maxIsotope, s.m_relMinIntensity,
                                    s.m_relMaxIntensity, last, x1, x2);
    } else {
      table->FindPeaks(x, y, n, areaScale, threshold, s.m_filterType, s.m_filterWidth, s.m_filterInc, areaThreshold,
                       s.m_minPeakWidth, s.m_maxPeakWidth, s.m_noiseThreshold, s.m_pctCentroid, s.m_integrationMethod,
                       m_massProcessing, s.m_maxCharge, s.m_maxIsotope, s.m_relMinIntensity, s.m_relMaxIntensity, last,
                       x1, x2, m_gaussFit);
    }
  }
  // Overlapping ranges can yield the same peak twice, so duplicates go only after all segments
  // have run. The count is taken after that.
  table->RemoveDuplicatedPeaks();
  return table->GetNumPeaks();
}

// Writes the settings of one trace, first those of each segment and then those shared by all.
// Without a current profile nothing is written, not even to list. The divisor has no key of its
// own.
void VXPeakTableList::PersistSettings(const char* base, int32_t trace, VXStringList* list, int writeToProfile) {
  AppProfile* app = CurrentAppProfile();
  if (app == nullptr) return;
  // A base of App and trace 2 give App\PeakSettingsTrace-2, and a null base counts as empty.
  // Restore builds the same name, so a change here has to be made there too.
  const std::string section = std::string(base ? base : "") + "\\PeakSettingsTrace-" + std::to_string(trace);
  const char* sec = section.c_str();
  auto putInt = [&](const std::string& key, int32_t v) {
    VXPersistUtils::WriteParamSetting(app, sec, key.c_str(), v, list, writeToProfile);
  };
  auto putText = [&](const std::string& key, const std::string& v) {
    VXPersistUtils::WriteParamSetting(app, sec, key.c_str(), v.c_str(), list, writeToProfile);
  };
  putInt("NumDetectSegments", GetNumDetectionSettings());
  for (int32_t i = 0; i < GetNumDetectionSettings(); ++i) {
    const VXPeakDetectSetting& s = *m_segments[i];
    putText(SegmentKey("DetectRangeX1", i), VXPersistUtils::FormatFixed(s.m_rangeX1));
    putText(SegmentKey("DetectRangeX2", i), VXPersistUtils::FormatFixed(s.m_rangeX2));
    putText(SegmentKey("PeakThresholdPct", i), VXPersistUtils::FormatFixed(s.m_relThreshold));
    // Kept in exponent form, unlike the other doubles. Restore formats its fallback the same way
    // and parses the text with CrtAtof.
    putText(SegmentKey("AbsoluteThreshold", i), ExponentString(s.m_absThreshold));
    putInt(SegmentKey("PeakFilterType", i), s.m_filterType);
    putInt(SegmentKey("PeakFilterWidth", i), s.m_filterWidth);
    putInt(SegmentKey("PeakFilterIncrement", i), s.m_filterInc);
    putText(SegmentKey("MinPeakArea", i), VXPersistUtils::FormatFixed(s.m_minPeakArea));
    putText(SegmentKey("PctPeakArea", i), VXPersistUtils::FormatFixed(s.m_pctPeakArea));
    putInt(SegmentKey("MinPeakWidth", i), s.m_minPeakWidth);
    putInt(SegmentKey("MaxPeakWidth", i), s.m_maxPeakWidth);
    putInt(SegmentKey("AutoPeakWidth", i), s.m_autoPeakWidth);
    putInt(SegmentKey("PeakIntegrateMethod", i), s.m_integrationMethod);
    putText(SegmentKey("NoiseThreshold", i), VXPersistUtils::FormatFixed(s.m_noiseThreshold));
    // These keys exist only with mass processing on. When it is off, Restore does not look for
    // them and fills in constants.
    if (m_massProcessing) {
      putText(SegmentKey("PeakCentroidPct", i), VXPersistUtils::FormatFixed(s.m_pctCentroid));
      putInt(SegmentKey("MaxCharge", i), s.m_maxCharge);
      putInt(SegmentKey("MaxIsotope", i), s.m_maxIsotope);
      putText(SegmentKey("RelMinIntensity", i), VXPersistUtils::FormatFixed(s.m_relMinIntensity));
      putText(SegmentKey("RelMaxIntensity", i), VXPersistUtils::FormatFixed(s.m_relMaxIntensity));
    }
  }
  // The trailing 0 is part of the fixed key name here, not a segment index.
  putInt("Mass-Processing-0", m_massProcessing);
  putText("Resolution-0", VXPersistUtils::FormatFixed(m_resolution));
  putInt("UseResolutionForPkDetect", m_useResolution);
  putInt("GaussianFit", m_gaussFit);
  putInt("AutomaticNoiseThreshold", m_autoNoise);
}

// Common body for the kinds of source, which is only handed through to GetParamSetting. Existing
// segments are replaced, and a key that is not found takes its value from the defaults set by
// SetDefaults.
template <typename Source>
void VXPeakTableList::Restore(const char* base, int32_t trace, const Source& source, unsigned flags) {
  AppProfile* app = CurrentAppProfile();
  if (app == nullptr) return;
  const std::string section = std::string(base ? base : "") + "\\PeakSettingsTrace-" + std::to_string(trace);
  const char* sec = section.c_str();
  auto getInt = [&](const std::string& key, int def) {
    return static_cast<int>(VXPersistUtils::GetParamSetting(app, sec, key.c_str(), def, source, flags));
  };
  // The default makes the same trip through text as a stored value, so both are limited to the
  // digits FormatFixed writes.
  auto getDouble = [&](const std::string& key, double def) {
    return CrtAtof(
        VXPersistUtils::GetParamSetting(app, sec, key.c_str(), VXPersistUtils::FormatFixed(def).c_str(), source, flags)
            .c_str());
  };
  m_segments.clear();
  // Has to be read before the segments, because m_massProcessing decides which of their keys are
  // looked up. Going through the setter also clears m_centroidData when the value is 0.
  SetMassProcessing(getInt("Mass-Processing-0", m_defMassProcessing));
  // Without a stored count there is one segment, filled from the defaults. A stored 0 is accepted
  // and leaves none.
  int32_t count = getInt("NumDetectSegments", 1);
  if (count < 0 || count > kMaxStoredSegments) count = 1;  // a damaged count
  const VXPeakDetectSetting& d = m_defaultSegment;
  for (int32_t i = 0; i < count; ++i) {
    // The index -1 appends without copying the segment before, so no value leaks from one segment
    // into the next. It also raises m_settingsChanged.
    AddDetectionSetting(-1);
    VXPeakDetectSetting& s = *m_segments.back();
    // The fallback is 0 to 0 and not the range of the default segment, since equal ends stand for
    // the whole trace.
    s.m_rangeX1 = getDouble(SegmentKey("DetectRangeX1", i), 0.0);
    s.m_rangeX2 = getDouble(SegmentKey("DetectRangeX2", i), 0.0);
    s.m_relThreshold = getDouble(SegmentKey("PeakThresholdPct", i), d.m_relThreshold);
    s.m_absThreshold = CrtAtof(VXPersistUtils::GetParamSetting(app, sec, SegmentKey("AbsoluteThreshold", i).c_str(),
                                                               ExponentString(d.m_absThreshold).c_str(), source, flags)
                                   .c_str());
    s.m_filterType = getInt(SegmentKey("PeakFilterType", i), d.m_filterType);
    // Stored text can hold any number, so the width is forced into the permitted range before a
    // scan uses it.
    s.m_filterWidth = std::clamp(getInt(SegmentKey("PeakFilterWidth", i), d.m_filterWidth),
                                 VXPeakDetectSetting::kMinFilterWidth, VXPeakDetectSetting::kMaxFilterWidth);
    s.m_filterInc = getInt(SegmentKey("PeakFilterIncrement", i), d.m_filterInc);
    s.m_minPeakArea = getDouble(SegmentKey("MinPeakArea", i), d.m_minPeakArea);
    s.m_pctPeakArea = getDouble(SegmentKey("PctPeakArea", i), d.m_pctPeakArea);
    s.m_minPeakWidth = getInt(SegmentKey("MinPeakWidth", i), d.m_minPeakWidth);
    s.m_maxPeakWidth = getInt(SegmentKey("MaxPeakWidth", i), d.m_maxPeakWidth);
    s.m_autoPeakWidth = getInt(SegmentKey("AutoPeakWidth", i), d.m_autoPeakWidth);
    s.m_integrationMethod = getInt(SegmentKey("PeakIntegrateMethod", i), d.m_integrationMethod);
    s.m_noiseThreshold = getDouble(SegmentKey("NoiseThreshold", i), d.m_noiseThreshold);
    if (m_massProcessing) {
      s.m_pctCentroid = getDouble(SegmentKey("PeakCentroidPct", i), d.m_pctCentroid);
      // A negative percentage is raised to 0, so the -1 set below appears only with mass
      // processing off.
      if (s.m_pctCentroid < 0.0) s.m_pctCentroid = 0.0;
      s.m_maxCharge = std::clamp(getInt(SegmentKey("MaxCharge", i), d.m_maxCharge), 0, VXPeakDetectSetting::kMaxCharge);
      s.m_maxIsotope =
          std::clamp(getInt(SegmentKey("MaxIsotope", i), d.m_maxIsotope), 0, VXPeakDetectSetting::kMaxIsotope);
      s.m_relMinIntensity = getDouble(SegmentKey("RelMinIntensity", i), d.m_relMinIntensity);
      s.m_relMaxIntensity = getDouble(SegmentKey("RelMaxIntensity", i), d.m_relMaxIntensity);
    } else {
      // Fixed values apply here even if SetDefaults was given others.
      s.m_pctCentroid = -1.0;
      s.m_maxCharge = 6;
      s.m_maxIsotope = 40;
      s.m_relMinIntensity = 0.05;
      s.m_relMaxIntensity = 0.99;
    }
  }
  // Assigned directly and not through the setters, so these four do not raise m_settingsChanged
  // themselves.
  m_resolution = getDouble("Resolution-0", m_defResolution);
  m_useResolution = getInt("UseResolutionForPkDetect", m_defUseResolution);
  m_gaussFit = getInt("GaussianFit", m_defGaussFit);
  m_autoNoise = getInt("AutomaticNoiseThreshold", m_defAutoNoise);
}

// Chooses how the text is searched. Without PERSIST_FROM_TEXT, or when base contains an equals
// sign, the text is passed on unindexed. Both ways end in the same Restore body, so the fallbacks
// and clamps are the same.
void VXPeakTableList::RestoreSettings(const char* base, int32_t trace, const char* text, unsigned flags) {
  // Thousands of segments mean tens of thousands of keys: index the text once instead of searching it for each.
  const bool indexable = std::string_view(base ? base : "").find('=') == std::string_view::npos;
  if ((flags & PERSIST_FROM_TEXT) && indexable)
    Restore(base, trace, VXPersistUtils::IndexEntries(text), flags);
  else
    Restore(base, trace, text, flags);
}

// Restores from a map the caller has already filled, with the same fallbacks and clamps as the
// text form.
void VXPeakTableList::RestoreSettings(const char* base, const VXStringMap& map, int32_t trace, unsigned flags) {
  Restore(base, trace, map, flags);
}
