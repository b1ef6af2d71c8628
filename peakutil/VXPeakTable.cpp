/*
 * Holds a list of owned peaks and the kernels that fill it from a trace. A kernel notes the
 * table's state with BeginKernel, appends its peaks, and FinishKernel merges them with the earlier
 * ones in apex x order; after the last segment the table can be grouped into isotope clusters and
 * refined by a Gaussian fit. Look-ups by x sort the table first and then search by bisection.
 * m_sortMethod records the known order, -1 for none. m_filterCursor is shared by the range look-up
 * and the filtered walk, so a successful look-up moves that walk.
 */
#include "peakutil/VXPeakTable.h"

#include "peakutil/ResCalcPeakCalc.h"
#include "peakutil/SNPeakCalc.h"
#include "peakutil/VXPeakDetectSetting.h"
#include "peakutil/VXKorvaneUtils.h"
#include "peakutil/VXNonLinFit.h"
#include "peakutil/VXPersistUtils.h"
#include "peakutil/VXUserPkLabels.h"
#include "peakutil/VXTextFile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iterator>

VXPeakTable::VXPeakTable(const VXPeakTable& other) { CopyPeakTable(&other); }

VXPeakTable& VXPeakTable::operator=(const VXPeakTable& other) {
  CopyPeakTable(&other);
  return *this;
}

VXPeakTable::~VXPeakTable() { DeleteAllPeaks(); }

const serial::ArchiveClass VXPeakTable::kArchiveClass{
    "VXPeakTable", serial::kNoSchema, [] { return static_cast<serial::ArchiveObject*>(new VXPeakTable); }};

// One routine both stores and loads. On loading, the element class is registered ahead of the
// array that contains such elements.
void VXPeakTable::Serialize(serial::Archive& ar) {
  if (ar.IsLoading()) ar.Register(VXPeakTableElement::kArchiveClass);
  ar.ObjectArray(m_peaks);
  // The look-ups by x trust the sort method: loaded peaks come in whatever order they were stored in.
  if (ar.IsLoading() && ar.ok()) {
    // -1 matches neither order, so the next SortPeakTable really sorts instead of returning early.
    m_sortMethod = -1;
    m_filterCursor = 0;
  }
}

// Clones every element, so the two tables share no peaks. A null source or the table itself
// returns before DeleteAllPeaks, which would otherwise destroy the peaks about to be copied. The
// sort method comes along because the clones keep the source order.
void VXPeakTable::CopyPeakTable(const VXPeakTable* other) {
  if (other == nullptr || other == this) return;
  DeleteAllPeaks();
  m_sortMethod = other->m_sortMethod;
  m_peaks.reserve(other->m_peaks.size());
  for (const auto& p : other->m_peaks) m_peaks.push_back(std::make_unique<VXPeakTableElement>(*p));
}

// Maps a caller's index to a valid position, or to -1 if there is none. With 5 peaks, -1 means the
// last one and becomes 4, 3 stays 3, and 5 or -2 is refused.
int32_t VXPeakTable::ResolveIndex(int32_t index) const {
  const int32_t count = GetNumPeaks();
  if (count == 0) return -1;
  if (index == -1) return count - 1;
  return index >= 0 && index < count ? index : -1;
}

VXPeakTableElement* VXPeakTable::GetPeak(int32_t index) const {
  const int32_t i = ResolveIndex(index);
  return i < 0 ? nullptr : m_peaks[i].get();
}

// Either output pointer may be null when just one coordinate is wanted. On FALSE neither is
// written.
BOOL VXPeakTable::GetPeakApex(double* x, double* y, int32_t index) const {
  const VXPeakTableElement* p = GetPeak(index);
  if (p == nullptr) return FALSE;
  if (x) *x = p->apexX;
  if (y) *y = p->apexY;
  return TRUE;
}

// Stores a copy, so the caller keeps its element. An appended peak can belong anywhere in the
// order, hence the reset of the sort method here and in the other overloads.
void VXPeakTable::AddPeak(const VXPeakTableElement& element) {
  m_peaks.push_back(std::make_unique<VXPeakTableElement>(element));
  m_sortMethod = -1;
}

// Takes ownership: the element must come from new, and the caller must not delete it. Null is
// ignored.
void VXPeakTable::AddPeak(VXPeakTableElement* element) {
  if (element == nullptr) return;
  m_peaks.emplace_back(element);
  m_sortMethod = -1;
}

void VXPeakTable::AddPeak(double apexX, double apexY, uint32_t apexIndex, double leftX, double leftY,
                          uint32_t leftIndex, double rightX, double rightY, uint32_t rightIndex, double centroidX,
                          double area, double centroidLeftX, double centroidLeftY, double centroidRightX,
                          double centroidRightY, int32_t charge) {
  m_peaks.push_back(std::make_unique<VXPeakTableElement>(apexX, apexY, apexIndex, leftX, leftY, leftIndex, rightX,
                                                         rightY, rightIndex, centroidX, area, centroidLeftX,
                                                         centroidLeftY, centroidRightX, centroidRightY, charge));
  m_sortMethod = -1;
}

// Overwrites the peak in place, so pointers to it stay valid. An index that ResolveIndex refuses
// changes nothing and is not reported.
void VXPeakTable::SetPeak(double apexX, double apexY, uint32_t apexIndex, double leftX, double leftY,
                          uint32_t leftIndex, double rightX, double rightY, uint32_t rightIndex, double centroidX,
                          double area, double centroidLeftX, double centroidLeftY, double centroidRightX,
                          double centroidRightY, int32_t charge, int32_t index) {
  VXPeakTableElement* p = GetPeak(index);
  if (p == nullptr) return;
  p->SetPeakValues(apexX, apexY, apexIndex, leftX, leftY, leftIndex, rightX, rightY, rightIndex, centroidX, area,
                   centroidLeftX, centroidLeftY, centroidRightX, centroidRightY, charge);
}

// Hands ownership to the caller, who must delete the peak; DeletePeak destroys it instead. The
// remaining peaks keep their order, so the sort method still holds.
VXPeakTableElement* VXPeakTable::RemovePeak(int32_t index) {
  const int32_t i = ResolveIndex(index);
  if (i < 0) return nullptr;
  VXPeakTableElement* p = m_peaks[i].release();
  m_peaks.erase(m_peaks.begin() + i);
  return p;
}

BOOL VXPeakTable::DeletePeak(int32_t index) {
  const int32_t i = ResolveIndex(index);
  if (i < 0) return FALSE;
  m_peaks.erase(m_peaks.begin() + i);
  return TRUE;
}

void VXPeakTable::DeleteAllPeaks() {
  while (!m_peaks.empty()) m_peaks.pop_back();
}

// The sort key follows m_sortMethod: 0 means apex x, any other value apex height. SortPeakTable
// must therefore set the method before it sorts.
double VXPeakTable::Key(int32_t i) const { return m_sortMethod == 0 ? m_peaks[i]->apexX : m_peaks[i]->apexY; }

void VXPeakTable::SwapPeaks(int32_t i, int32_t j) { std::swap(m_peaks[i], m_peaks[j]); }

// Three compare-and-swap steps bring the positions into ascending key order; QuickSort then takes
// the middle one as its pivot.
void VXPeakTable::Sort3Peaks(int32_t i, int32_t j, int32_t k) {
  if (Key(i) > Key(j)) SwapPeaks(i, j);
  if (Key(j) > Key(k)) SwapPeaks(j, k);
  if (Key(i) > Key(j)) SwapPeaks(i, j);
}

void VXPeakTable::Swap3Peaks(int32_t i, int32_t j, int32_t k) {
  // Rotates the three positions: i takes j's peak, j takes k's, k takes i's.
  SwapPeaks(i, j);
  SwapPeaks(j, k);
}

// Sorts ascending, in place and not stably. It recurses into the smaller part and loops on the
// larger one, which keeps the recursion depth logarithmic even for unfavourable input. Only the
// owning pointers are swapped, so the addresses of the elements survive a sort.
void VXPeakTable::QuickSort(int32_t start, int32_t count) {
  while (count > 2) {
    const int32_t last = start + count - 1;
    const int32_t mid = start + (count - 1) / 2;
    Sort3Peaks(start, mid, last);
    if (count == 3) return;
    const double pivot = Key(mid);
    int32_t i = start - 1, j = last + 1;
    for (;;) {
      // Both scans stop on a key equal to the pivot, which splits long runs of equal keys evenly.
      // The index tests keep them inside the part.
      do ++i;
      while (i < last && Key(i) < pivot);
      do --j;
      while (j > start && Key(j) > pivot);
      if (i >= j) break;
      SwapPeaks(i, j);
    }
    if (j >= last) j = last - 1;  // both parts keep at least one peak
    // With start 0, last 9 and j 3 the parts hold 4 and 6 peaks: the call sorts the 4, the next
    // turn of the loop the 6.
    const int32_t leftCount = j - start + 1, rightCount = last - j;
    if (leftCount < rightCount) {
      QuickSort(start, leftCount);
      start = j + 1;
      count = rightCount;
    } else {
      QuickSort(j + 1, rightCount);
      count = leftCount;
    }
  }
  if (count == 2 && Key(start) > Key(start + 1)) SwapPeaks(start, start + 1);
}

void VXPeakTable::SortPeakTable(int method) {
  if (method == m_sortMethod) return;
  m_sortMethod = method;
  QuickSort(0, GetNumPeaks());
}

// Index of the peak whose x is closest to value, or -1 for an empty table. It may reorder the
// table, so indices taken under another order no longer apply.
int32_t VXPeakTable::GetPeakNearest(double value, int useCentroid) {
  const int32_t count = GetNumPeaks();
  if (count == 0) return -1;
  SortPeakTable(0);
  auto key = [&](int32_t i) { return m_peaks[i]->GetXVal(useCentroid); };
  // lo and hi start just outside the table and close in on the last key not above value. For keys
  // 10, 20, 30 and value 24, lo ends at 1, and 20 wins because 4 is less than 6. A tie goes to the
  // lower index.
  int32_t lo = -1, hi = count;
  while (hi - lo > 1) {
    const int32_t mid = (lo + hi) / 2;
    if (value >= key(mid))
      lo = mid;
    else
      hi = mid;
  }
  if (lo < 0) lo = 0;
  if (lo == count - 1) return lo;
  return std::fabs(value - key(lo + 1)) < std::fabs(value - key(lo)) ? lo + 1 : lo;
}

// Returns the highest peak in [x1, x2], ends included, that passes the filter, or null. With x2 at
// -DBL_MAX it returns the peak nearest x1 instead, however far away and without the filter. A hit
// leaves the filter cursor just past the returned peak, which the table still owns.
VXPeakTableElement* VXPeakTable::GetPeakInRange(double x1, double x2, uint32_t flags,
                                                const tagVXPeakFilterStruct* filter, int useCentroid) {
  if (m_peaks.empty()) return nullptr;
  if (x1 > x2 && x2 != -DBL_MAX) std::swap(x1, x2);
  int32_t lo = GetPeakNearest(x1, useCentroid);
  if (x2 == -DBL_MAX) {
    m_filterCursor = lo + 1;
    return m_peaks[lo].get();
  }
  const int32_t last = GetNumPeaks() - 1;
  // The nearest peak can lie just outside the range. For peaks at 10, 20, 30 and the range 12 to
  // 28 the nearest are 10 and 30, so lo steps up and hi steps down, both to 20.
  if (m_peaks[lo]->GetXVal(useCentroid) < x1 && lo != last) ++lo;
  int32_t hi = GetPeakNearest(x2, useCentroid);
  if (m_peaks[hi]->GetXVal(useCentroid) > x2) --hi;
  int32_t best = -1;
  for (int32_t i = lo; i <= hi; ++i) {
    if (!m_peaks[i]->DoesPeakMatchCriteria(flags, filter)) continue;
    // Strictly greater, so among equally high peaks the first one found is kept.
    if (best < 0 || m_peaks[i]->apexY > m_peaks[best]->apexY) best = i;
  }
  if (best < 0) return nullptr;
  const double key = m_peaks[best]->GetXVal(useCentroid);
  // Needed when even the last peak lies below x1: lo could not step up then. The negated form also
  // refuses NaN.
  if (!(x1 <= key && key <= x2)) return nullptr;
  m_filterCursor = best + 1;
  return m_peaks[best].get();
}

// Collects the matches in table order and leaves the filter cursor alone. An x2 of -DBL_MAX gives
// an empty list here. The table keeps ownership, so the pointers last no longer than their peaks.
void VXPeakTable::GetAllPeaksInRange(std::vector<VXPeakTableElement*>& peaks, double x1, double x2, uint32_t flags,
                                     const tagVXPeakFilterStruct* filter, int useCentroid) {
  peaks.clear();
  if (m_peaks.empty() || x2 == -DBL_MAX) return;
  if (x1 > x2) std::swap(x1, x2);
  int32_t lo = GetPeakNearest(x1, useCentroid);
  const int32_t last = GetNumPeaks() - 1;
  if (m_peaks[lo]->GetXVal(useCentroid) < x1 && lo != last) ++lo;
  int32_t hi = GetPeakNearest(x2, useCentroid);
  if (m_peaks[hi]->GetXVal(useCentroid) > x2) --hi;
  for (int32_t i = lo; i <= hi; ++i) {
    const double key = m_peaks[i]->GetXVal(useCentroid);
    if (m_peaks[i]->DoesPeakMatchCriteria(flags, filter) && x1 <= key && key <= x2) peaks.push_back(m_peaks[i].get());
  }
}

// Goes on from the cursor in the table's current order and stops just past the returned peak, so
// repeated calls walk through the matches until null. A sort or a range look-up between two calls
// changes where the walk continues.
VXPeakTableElement* VXPeakTable::GetNextFilteredPeak(uint32_t flags, const tagVXPeakFilterStruct* filter) {
  if (m_filterCursor < 0) m_filterCursor = 0;
  while (m_filterCursor < GetNumPeaks()) {
    VXPeakTableElement* p = m_peaks[m_filterCursor++].get();
    if (p->DoesPeakMatchCriteria(flags, filter)) return p;
  }
  return nullptr;
}

// x1 is included and x2 is not, so a peak on the border of two adjacent regions counts for one of
// them. The scan needs no order.
bool VXPeakTable::IsPeakInRegion(double x1, double x2) const {
  for (const auto& p : m_peaks)
    if (x1 <= p->apexX && p->apexX < x2) return true;
  return false;
}

// Compares neighbours only, so equal apices must be adjacent, as they are in apex x order. Apices
// 5, 5, 7 leave the second 5 and the 7.
void VXPeakTable::RemoveDuplicatedPeaks() {
  if (m_peaks.empty()) return;
  // Walk from the end, keeping the last of each run of equal apex x; compact in one pass.
  std::vector<std::unique_ptr<VXPeakTableElement>> kept;
  kept.reserve(m_peaks.size());
  // Copied before the move, after which the slot holds a null pointer.
  double reference = m_peaks.back()->apexX;
  kept.push_back(std::move(m_peaks.back()));
  for (int64_t i = static_cast<int64_t>(m_peaks.size()) - 2; i >= 0; --i) {
    if (m_peaks[i]->apexX == reference) continue;  // deleted with the old array
    reference = m_peaks[i]->apexX;
    kept.push_back(std::move(m_peaks[i]));
  }
  std::reverse(kept.begin(), kept.end());
  m_peaks.swap(kept);
}

namespace {
// A peak can match several labels; their texts are joined with commas in the order of matching.
void AttachLabel(VXPeakTableElement* peak, const std::string& text) {
  peak->flags |= VX_PEAK_USER_LABEL;
  if (peak->label.empty())
    peak->label = text;
  else
    peak->label += "," + text;
}
}  // namespace

// Type 0 puts a label on the highest peak within tolerance of its x; type 1 compares the label's x
// with the distance between successive filtered peaks. Other types attach nothing. Texts are added
// to those already there, so matching again without ClearUserPeakLabels repeats them.
void VXPeakTable::MatchUserPeakLabels(VXUserPkLabels* labels, int useCentroid, uint32_t flags,
                                      const tagVXPeakFilterStruct* filter) {
  if (labels == nullptr || labels->GetNumUserLabels() == 0) return;
  const int useCharge = labels->GetUseChargeState();
  const int type = labels->GetUserLabelType();
  const int32_t count = labels->GetNumUserLabels();
  // The charge counts only if the label set asks for it, and a label charge of 0 fits any peak.
  auto chargeMatches = [&](int labelCharge, const VXPeakTableElement* peak) {
    return !useCharge || labelCharge == 0 || labelCharge == peak->charge;
  };
  std::string text;
  double x = 0, tolerance = 0;
  int charge = 0;
  if (type == 0) {
    for (int32_t i = 0; i < count; ++i) {
      labels->GetUserLabel(i, text, x, tolerance, charge);
      VXPeakTableElement* peak = GetPeakInRange(x - tolerance, x + tolerance, VX_FILTER_ALL, nullptr, useCentroid);
      if (peak != nullptr && chargeMatches(charge, peak)) AttachLabel(peak, text);
    }
  } else if (type == 1) {
    RestartFilteredPeak();
    VXPeakTableElement* p = GetNextFilteredPeak(flags, filter);
    while (p != nullptr) {
      VXPeakTableElement* q = GetNextFilteredPeak(flags, filter);
      if (q == nullptr) break;
      // Centroids 100 and 118 are 18 apart, so a label with x 18 and tolerance 0.5 goes to the
      // first of the pair, at 100.
      const double d = std::fabs(q->centroidX - p->centroidX);
      for (int32_t i = 0; i < count; ++i) {
        labels->GetUserLabel(i, text, x, tolerance, charge);
        if (std::fabs(d - x) < tolerance && chargeMatches(charge, p)) AttachLabel(p, text);
      }
      p = q;
    }
  }
  labels->SetLabelsChanged(0);
}

// Clears the whole text, but only on peaks that carry the user label flag; other labels stay.
void VXPeakTable::ClearUserPeakLabels() {
  for (auto& p : m_peaks) {
    if (p->flags & VX_PEAK_USER_LABEL) {
      p->flags &= ~VX_PEAK_USER_LABEL;
      p->label.clear();
    }
  }
}

// A setting without a peak in its window ends with resolution -1 and matchedX 0; one whose peak is
// below minIntensity keeps the -1 but reports the centroid. TRUE means that at least one peak was
// high enough to be passed to DoResCalcOnPeak.
BOOL VXPeakTable::DoResCalcOnList(const double* x, const double* y, ResCalcPeakCalc* calc) {
  if (m_peaks.empty() || calc == nullptr) return FALSE;
  BOOL computed = FALSE;
  for (int32_t i = 0; i < calc->GetNumSettings(); ++i) {
    PeakCalcBase* t = calc->GetSetting(i);
    t->resolution = -1;
    t->matchedX = 0.0;
    VXPeakTableElement* p = GetPeakInRange(t->targetX - t->delta, t->targetX + t->delta, VX_FILTER_ALL, nullptr, 0);
    if (p == nullptr) continue;
    t->matchedX = p->centroidX;
    if (calc->minIntensity <= p->apexY) {
      p->DoResCalcOnPeak(x, y, calc->percent, t->resolution);
      computed = TRUE;
    }
  }
  return computed;
}

// Determines one baseline and noise for the trace, then applies them to the peak of each setting.
// It returns 0 and leaves the settings as they were when the table is empty or ComputeBaseline
// gives 0. A setting without a peak gets the result -1.
int VXPeakTable::DoSignalToNoiseOnList(const double* x, const double* y, uint32_t n, SNPeakCalc* calc) {
  if (calc == nullptr) return 0;
  int result = 1;
  if (calc->baselineX1 != calc->baselineX2) {
    result =
        VXKorvaneUtils::ComputeBaseline(x, y, n, calc->baselineX1, calc->baselineX2, 2, calc->baseline, calc->noise);
  } else {
    calc->baseline = 0.0;
    calc->noise = 1.0;
  }
  if (m_peaks.empty() || result == 0) return 0;
  for (int32_t i = 0; i < calc->GetNumSettings(); ++i) {
    PeakCalcBase* t = calc->GetSetting(i);
    t->result = -1.0;
    t->matchedX = 0.0;
    VXPeakTableElement* p = GetPeakInRange(t->targetX - t->delta, t->targetX + t->delta, VX_FILTER_ALL, nullptr, 0);
    if (p == nullptr) continue;
    t->result = p->DoSigToNoiseOnPeak(calc->baseline, calc->noise);
    t->matchedX = p->centroidX;
  }
  return result;
}

// Builds the tab-separated text in memory and hands it over in one call. A null or empty path
// writes nothing.
void VXPeakTable::DumpToFile(const char* path) const {
  if (path == nullptr || *path == '\0') return;
  std::string text;
  char line[1024];
  std::snprintf(line, sizeof line, "# Peaks\t%d\n", GetNumPeaks());
  text += line;
  text +=
      "Apex Mass\tIntensity\tLeftBound X\tLeftBound Y\tRightBound X\tRightBound Y\t Area\tCentroid Mass\t"
      "CentroidLeft X\tCentroid Left Y\tCentroid Right X\tCentroid Right Y\n";
  for (const auto& p : m_peaks) {
    std::string row;
    // The order of the values must match the column titles above.
    for (double v : {p->apexX, p->apexY, p->leftX, p->leftY, p->rightX, p->rightY, p->area, p->centroidX,
                     p->centroidLeftX, p->centroidLeftY, p->centroidRightX, p->centroidRightY}) {
      if (!row.empty()) row += '\t';
      row += VXPersistUtils::FormatFixed(v);
    }
    text += row;
    text += '\n';
  }
  VXTextFile::WriteTextFile(path, text);
}

// ---------------------------------------------------------------------------------------------------------------
// Peak-finding kernels

namespace {
constexpr double kIsotopeSpacing = 1.007825;
constexpr double kIsotopeTolerance = 0.15117375;  // 0.15 spacings, divided by the charge
}  // namespace

// The profile scan, shared by the double and the float/unsigned forms.
template <typename X, typename Y>
struct ProfileScan {
  const X* x;
  const Y* y;
  int64_t n;
  int filterType;
  int64_t width;
  int64_t inc;
  double noise;

  double yv(int64_t i) const { return static_cast<double>(y[i]); }
  // Mean of the window that starts at k, by the chosen filter. Its centre is k + width / 2, and
  // callers must keep the window inside the trace.
  double Mean(int64_t k) const {
    if (filterType == 0) return VXKorvaneUtils::NormGaussMean(y + k, static_cast<int>(width));
    if (filterType == 1) return VXKorvaneUtils::Mean(y + k, static_cast<int>(width));
    return 0.0;  // no other filter is defined: a flat mean finds nothing
  }

  // The bound by the slope rule: the valley where the window mean starts to rise again.
  int64_t SlopeBound(int dir, int64_t start, int64_t apex, int64_t end, double& lastMean) const {
    // If not even one window fits, the mean is 0 and the loop does not run; the bound is then
    // picked from the points that are there.
    double prev = end < start + width ? 0.0 : Mean(start);
    // c is the start of the last window whose mean did not rise. With means 5, 3, 2, 6 from start
    // 10 in steps of 1 it ends at 12, and the bound is the lowest point from 12 to 12 + width, cut
    // off at end.
    int64_t c = start;
    for (int64_t k = start + inc; k <= end - width; k += inc) {
      const double m = Mean(k);
      if (m > prev) break;
      prev = m;
      c = k;
    }
    // A right bound must not fall before the apex.
    if (dir == 1 && c < apex) c = apex;
    lastMean = prev;
    const int64_t hi = std::min(c + width, end);
    const int64_t lo = std::min(c, hi);
    int64_t best;
    // Among equally low points the one nearest the apex wins: the leftmost for a right bound, the
    // rightmost for a left one.
    if (dir == 1) {
      best = lo;
      for (int64_t i = lo + 1; i <= hi; ++i)
        if (yv(i) < yv(best)) best = i;
    } else {
      best = hi;
      for (int64_t i = hi - 1; i >= lo; --i)
        if (yv(i) < yv(best)) best = i;
    }
    return best;
  }

  // Finds the left bound (dir 0) or the right bound (dir 1). Without a positive noise level the
  // slope rule decides alone. With one, the bound is the centre of the first window whose mean
  // differs from the one before by at least noise.
  int64_t Bound(int dir, int64_t start, int64_t apex, int64_t end, double& lastMean) const {
    if (start < 0) start = 0;
    if (noise <= 0.0 || std::isnan(noise)) return SlopeBound(dir, start, apex, end, lastMean);
    if (dir == 0) {
      // With noise 3, width 4, steps of 1 and means 1, 2, 6 from start 10, the change of 4 at
      // window 12 gives the bound 12 + 2 = 14.
      double prev = end < start + width ? 0.0 : Mean(start);
      lastMean = prev;
      int64_t bound = start;
      for (int64_t k = start + inc; k + width <= end; k += inc) {
        const double m = Mean(k);
        bound = k + width / 2;
        lastMean = m;
        if (std::fabs(m - prev) >= noise) return bound;
        prev = m;
      }
      return bound;
    }
    // The right side starts from the slope bound and walks back towards the apex, which cuts off a
    // flat tail. The result never lies before the apex.
    const int64_t r = SlopeBound(1, start, apex, end, lastMean);
    double prev = lastMean;
    int64_t centre = r;
    for (int64_t k = r - 1; k >= apex && k >= 0 && k <= end - width; k -= inc) {
      const double m = Mean(k);
      centre = k + width / 2;
      if (std::fabs(m - prev) >= noise) return centre < apex ? apex : centre;
      prev = m;
    }
    return centre < apex ? apex : centre;
  }

  // Appends the peaks found in [s, e] to the table.
  void Run(VXPeakTable& table, int64_t s, int64_t e, double areaScale, double threshold, double areaThreshold,
           int maxWidth, int method) const {
    // The loops below index the arrays directly, so the range must end inside the trace and be
    // longer than one window.
    if (width < 1 || !(s < e && e < n && width < e - s)) return;
    // p is where the search for the left bound begins, q the start of the last rising window, and
    // lastRestart the furthest bound the scan has resumed from.
    int64_t p = -1, q = 0, lastRestart = -1;
    double prevMean = -DBL_MAX, mean = -DBL_MAX;
    bool rising = false;
    for (int64_t B = s; B <= e; B += inc) {
      if (B + width <= e)
        mean = Mean(B);
      else if (rising)
        mean = prevMean - 1.0;  // closes a peak still open at the end of the range
      if (mean > prevMean) {
        if (yv(B + width / 2 < n ? B + width / 2 : n - 1) >= threshold || mean >= threshold) {
          q = B;
          rising = true;
        }
      } else if (rising) {
        if (q > 0) {
          // The smoothed curve has just stopped rising. The apex is the highest raw point from the
          // last rising window to the end of the current one.
          const int64_t top = std::min(B + width - 1, n - 1);
          int64_t G = q;
          for (int64_t i = q + 1; i <= top; ++i)
            if (yv(i) > yv(G)) G = i;
          if (p < 0) p = s;
          double lastMean = 0.0;
          const int64_t H = Bound(0, p, G, G, lastMean);
          // The search for the right bound must begin beyond the left one.
          if (H > q) q = H;
          const int64_t R = Bound(1, q + 1, G, e, lastMean);
          const double area = areaScale * VXKorvaneUtils::IntegrateSummedRegion(x, y, static_cast<int32_t>(H),
                                                                                static_cast<int32_t>(R), method);
          // Counts the points strictly between the bounds: H 100 and R 110 give 9. A filter of
          // width 7 asks for at least 3.
          const int64_t w = R - H - 1;
          if (G < R && w >= width / 2 && w <= maxWidth && area >= areaThreshold && yv(G) >= threshold) {
            table.AddPeak(static_cast<double>(x[G]), yv(G), static_cast<uint32_t>(G), static_cast<double>(x[H]), yv(H),
                          static_cast<uint32_t>(H), static_cast<double>(x[R]), yv(R), static_cast<uint32_t>(R), 0, area,
                          0, 0, 0, 0, 0);
          }
          // Whether or not the peak was accepted, its right bound is where the next search for a
          // left bound begins.
          p = R;
          // Resume at the right bound, but never go back to where a scan already resumed: that would find
          // the same peak again and again.
          if (R > lastRestart) {
            lastRestart = R;
            // The loop adds inc again, so the next window starts exactly at R.
            B = R - inc;
          }
          // The next rise is judged against the mean at the right bound, not against the window
          // where the peak closed.
          mean = lastMean;
        }
        rising = false;
      } else {
        p = B;
      }
      prevMean = mean;
    }
  }
};

namespace {
// Apex x order with NaN last, so that sorting never meets an inconsistent comparison.
bool ApexBefore(const std::unique_ptr<VXPeakTableElement>& a, const std::unique_ptr<VXPeakTableElement>& b) {
  const double u = a->apexX, v = b->apexX;
  return u < v || (!std::isnan(u) && std::isnan(v));
}
}  // namespace

// Must run before a kernel adds its first peak: AddPeak resets the sort method, and with it the
// knowledge that the earlier peaks were in x order.
VXPeakTable::KernelMark VXPeakTable::BeginKernel() const { return {m_peaks.size(), m_sortMethod == 0}; }

// Leaves the table in apex x order. Earlier apices 1, 2, 5 and new ones 2, 3 become 1, 2, 3, 5,
// where the 2 is the new peak. Equal apices among the new peaks are all kept.
void VXPeakTable::FinishKernel(const KernelMark& mark) {
  using Peaks = std::vector<std::unique_ptr<VXPeakTableElement>>;
  const Peaks::iterator begin = m_peaks.begin(), end = m_peaks.end();
  const Peaks::iterator mid = begin + static_cast<std::ptrdiff_t>(std::min(mark.start, m_peaks.size()));
  if (!mark.earlierSorted && !std::is_sorted(begin, mid, ApexBefore)) std::stable_sort(begin, mid, ApexBefore);
  if (!std::is_sorted(mid, end, ApexBefore)) std::stable_sort(mid, end, ApexBefore);
  m_sortMethod = 0;
  if (mid == end) return;
  // Only the earlier peaks from the first new apex on take part: segments in x order merge at the cost of their
  // own peaks, and a segment that covers earlier ones replaces their copies instead of piling up more.
  const Peaks::iterator from = std::lower_bound(begin, mid, *mid, ApexBefore);
  // No earlier peak reaches the first new apex, so the two parts already follow each other in
  // order.
  if (from == mid) return;
  Peaks merged;
  merged.reserve(static_cast<size_t>(end - from));
  Peaks::iterator i = from, j = mid;
  while (i != mid && j != end) {
    if (ApexBefore(*j, *i))
      merged.push_back(std::move(*j++));
    else if ((*i)->apexX == (*j)->apexX)
      ++i;  // found again: the later copy stands, as duplicate removal would keep it
    else
      merged.push_back(std::move(*i++));
  }
  for (; i != mid; ++i) merged.push_back(std::move(*i));
  for (; j != end; ++j) merged.push_back(std::move(*j));
  // The surviving peaks are in merged by now; this drops the emptied slots and the replaced
  // copies.
  m_peaks.erase(from, end);
  std::move(merged.begin(), merged.end(), std::back_inserter(m_peaks));
}

namespace {
// Limits of 0 and 0 select the whole trace, and an x2 of 0 alone means up to its end.
template <typename X>
void RangeByNearest(const X* x, uint32_t n, double x1, double x2, int64_t& s, int64_t& e) {
  s = 0;
  e = static_cast<int64_t>(n) - 1;
  if (x1 != 0.0 || x2 != 0.0) {
    s = VXKorvaneUtils::FindNearestIndex(x, n, x1);
    e = x2 != 0.0 ? VXKorvaneUtils::FindNearestIndex(x, n, x2) : static_cast<int64_t>(n) - 1;
  }
}

// Index of the point nearest value, held to the first or last point outside the trace. Between
// points 10 and 20, the value 16 selects 20; a tie goes to the lower index.
template <typename X>
int64_t HuntNearest(const X* x, uint32_t n, double value) {
  const int32_t lo = VXKorvaneUtils::HuntIndex(x, n, n, value);
  if (lo < 0) return 0;
  if (lo >= static_cast<int32_t>(n) - 1) return static_cast<int64_t>(n) - 1;
  return std::fabs(value - static_cast<double>(x[lo + 1])) < std::fabs(value - static_cast<double>(x[lo])) ? lo + 1
                                                                                                           : lo;
}
}  // namespace

// Adds the peaks of one segment and returns the count of the whole table, or -1 on missing input.
// lastSegment belongs on the final call: the steps after the scan work on the complete table, not
// just on the new peaks.
int32_t VXPeakTable::FindPeaks(const double* x, const double* y, uint32_t n, double areaScale, double threshold,
                               int filterType, int filterWidth, int filterIncrement, double areaThreshold, int minWidth,
                               int maxWidth, double noiseThreshold, double centroidPercent, int integrationMethod,
                               int massProcessing, int maxCharge, int maxIsotopes, double relMin, double relMax,
                               int lastSegment, double x1, double x2, int gaussFit) {
  if (x == nullptr || y == nullptr || n == 0) return -1;
  int64_t s, e;
  RangeByNearest(x, n, x1, x2, s, e);
  // With a negative start nothing is scanned, but the table still ends in apex x order.
  if (s >= 0)
    ScanRange(x, y, n, s, e, areaScale, threshold, filterType, filterWidth, filterIncrement, areaThreshold,
              integrationMethod, maxWidth, noiseThreshold);
  else
    FinishKernel(BeginKernel());
  const int32_t count = GetNumPeaks();
  if (!lastSegment) return count;
  if (massProcessing) {
    // Must come before the clusters, which measure distances between centroids; the scan leaves
    // those at 0.
    CentroidPeaks(x, y, n, centroidPercent);
    ProcessMassPeak(maxCharge, maxIsotopes, relMin, relMax);
  }
  if (gaussFit) VXNonLinFit::GaussFitPeakList(this, x, y, static_cast<int>(n));
  return count;
}

template <typename X, typename Y>
void VXPeakTable::ScanRange(const X* x, const Y* y, uint32_t n, int64_t s, int64_t e, double areaScale,
                            double threshold, int filterType, int filterWidth, int filterIncrement,
                            double areaThreshold, int integrationMethod, int maxWidth, double noiseThreshold) {
  const KernelMark mark = BeginKernel();
  // Only the upper limit is applied here, as Run refuses a width below 1. The increment is raised
  // to at least 1 because the scan would not move on with 0.
  const int width = std::min(filterWidth, VXPeakDetectSetting::kMaxFilterWidth);
  const ProfileScan<X, Y> scan{x, y, n, filterType, width, std::max(filterIncrement, 1), noiseThreshold};
  scan.Run(*this, s, e, areaScale, threshold, areaThreshold, maxWidth, integrationMethod);
  FinishKernel(mark);
}

// Scans the whole trace as one segment. A negative centroidPercent skips the centroids, which then
// stay 0 for the new peaks.
int32_t VXPeakTable::FindPeaks(const float* x, const uint32_t* y, uint32_t n, double areaScale, double threshold,
                               int filterType, int filterWidth, int filterIncrement, double areaThreshold, int minWidth,
                               int maxWidth, double noiseThreshold, double centroidPercent, int integrationMethod) {
  if (x == nullptr || y == nullptr || n == 0) return -1;
  ScanRange(x, y, n, 0, static_cast<int64_t>(n) - 1, areaScale, threshold, filterType, filterWidth, filterIncrement,
            areaThreshold, integrationMethod, maxWidth, noiseThreshold);
  if (centroidPercent >= 0.0) CentroidPeaks(x, y, n, centroidPercent);
  return GetNumPeaks();
}

// Scans between the points nearest x1 and x2; a limit of 0 has no special meaning here. The result
// is 1 even for missing input, so the outcome must be read from the table.
int32_t VXPeakTable::FindPeaksSlidingWindow(const double* x, const double* y, uint32_t n, double x1, double x2,
                                            double areaScale, double threshold, int filterType, int filterWidth,
                                            int filterIncrement, double areaThreshold, int integrationMethod,
                                            int minWidth, int maxWidth, double noiseThreshold) {
  if (x != nullptr && y != nullptr && n > 0)
    ScanRange(x, y, n, HuntNearest(x, n, x1), HuntNearest(x, n, x2), areaScale, threshold, filterType, filterWidth,
              filterIncrement, areaThreshold, integrationMethod, maxWidth, noiseThreshold);
  return 1;
}

int32_t VXPeakTable::FindPeaksSlidingWindow(const float* x, const uint32_t* y, uint32_t n, double x1, double x2,
                                            double areaScale, double threshold, int filterType, int filterWidth,
                                            int filterIncrement, double areaThreshold, int integrationMethod,
                                            int minWidth, int maxWidth, double noiseThreshold) {
  if (x != nullptr && y != nullptr && n > 0)
    ScanRange(x, y, n, HuntNearest(x, n, x1), HuntNearest(x, n, x2), areaScale, threshold, filterType, filterWidth,
              filterIncrement, areaThreshold, integrationMethod, maxWidth, noiseThreshold);
  return 1;
}

// Turns every point at or above the threshold into a peak without scanning for shape: x serves as
// apex, bounds and centroid, y as both height and area. The stored indices are 0, so they do not
// lead back to the trace.
int32_t VXPeakTable::BuildCentroidPeakTable(const double* x, const double* y, uint32_t n, double threshold,
                                            int maxCharge, int maxIsotopes, double relMin, double relMax,
                                            int lastSegment, double x1, double x2) {
  const KernelMark mark = BeginKernel();
  if (x != nullptr && y != nullptr && n > 0) {
    int64_t start = 0, end = static_cast<int64_t>(n) - 1;
    if (x1 != 0.0 || x2 != 0.0) {
      start = HuntNearest(x, n, x1);
      if (x2 != 0.0) end = HuntNearest(x, n, x2);
    }
    for (int64_t i = start; i <= end; ++i)
      if (y[i] >= threshold) AddPeak(x[i], y[i], 0, x[i], 0, 0, x[i], 0, 0, x[i], y[i], 0, 0, 0, 0, 0);
  }
  FinishKernel(mark);
  if (lastSegment) ProcessMassPeak(maxCharge, maxIsotopes, relMin, relMax);
  return GetNumPeaks();
}

BOOL VXPeakTable::FindMaxIndex(const double* y, uint32_t n, int32_t start, int32_t end, int32_t mode, int32_t& index,
                               double threshold) const {
  if (y == nullptr || n == 0) return FALSE;
  start = std::max(start, 0);
  end = std::min<int32_t>(end, static_cast<int32_t>(n) - 1);
  // Any mode but 0 looks for the highest point of the range, the first one if several are equal,
  // and ignores the threshold.
  if (mode != 0) {
    if (start > end) return FALSE;
    index = start;
    for (int32_t i = start + 1; i <= end; ++i)
      if (y[i] > y[index]) index = i;
    return TRUE;
  }
  index = -1;
  // Mode 0 takes the first point above the threshold and climbs to the local top. For y 1, 4, 7, 6
  // and threshold 3 it starts at index 1 and returns 2. A plateau ends the climb.
  for (int32_t i = start; i <= end; ++i) {
    if (y[i] > threshold) {
      while (i < end && y[i + 1] > y[i]) ++i;
      index = i;
      return TRUE;
    }
  }
  return FALSE;
}

// Converts an x value to a fractional index by linear interpolation: between x 10 at index 0 and
// 12 at index 1, the value 11.5 gives 0.75. On -1 index is not written; equal neighbouring x
// values are refused because they would divide by zero.
int32_t VXPeakTable::gLXToTime(const double* x, int32_t n, double value, double& index) const {
  if (x == nullptr || n < 2) return -1;
  const int32_t lo = VXKorvaneUtils::HuntIndex(x, static_cast<uint32_t>(n), static_cast<uint32_t>(n), value);
  if (lo < 0 || lo >= n - 1 || x[lo + 1] == x[lo]) return -1;
  index = lo + (value - x[lo]) / (x[lo + 1] - x[lo]);
  return 1;
}

// Centroid of the part of the highest peak in [start, end] that rises above a cut level. Returns 1
// on success, 0 for unusable input, -4 or -5 when the left or right side never falls to the level,
// and -6 when the crossings or the area are degenerate.
int32_t VXPeakTable::ComputeCentroid(const double* x, const double* y, uint32_t n, double percent, int32_t start,
                                     int32_t end, double& leftX, double& rightX, double& leftLevel, double& rightLevel,
                                     double& centroid, double& fractionalIndex) const {
  if (start == end || x == nullptr || y == nullptr || n == 0) return 0;
  start = std::max(start, 0);
  end = std::min<int32_t>(end, static_cast<int32_t>(n) - 1);
  if (start > end) return 0;
  int32_t apex = start;
  for (int32_t i = start + 1; i <= end; ++i)
    if (y[i] > y[apex]) apex = i;
  // percent is measured downwards from the apex: a height of 200 with 40 percent gives a level of
  // 120.
  const double level = y[apex] - y[apex] * percent * 0.01;
  leftLevel = rightLevel = level;
  if (percent == 0.0) {
    centroid = leftX = rightX = x[apex];
  } else {
    int32_t j = apex;
    while (j >= start && !(y[j] <= level)) --j;
    if (j < start) return -4;
    int32_t i = apex;
    while (i <= end && !(y[i] <= level)) ++i;
    if (i > end) return -5;
    if (j + 1 > end || i - 1 < start) return -6;
    // Interpolates where the line between two points meets the level: from (10, 50) to (11, 150)
    // the level 100 is met at 10.5. Equal x or y gives no usable crossing.
    auto cross = [&](int32_t a, int32_t b, double& out) {
      if (x[a] == x[b] || y[a] == y[b]) return false;
      out = x[a] + (level - y[a]) * (x[b] - x[a]) / (y[b] - y[a]);
      return true;
    };
    if (!cross(j, j + 1, leftX) || !cross(i - 1, i, rightX)) return -6;
    // Trapezoids of (y - level) from the left crossing over the inner points to the right crossing.
    double area = 0.0, moment = 0.0, px = leftX, py = 0.0;
    auto add = [&](double qx, double qy) {
      const double dx = qx - px;
      area += dx * (py + qy) * 0.5;
      // Exact integral of x times height over a straight segment. From (0, 0) to (1, 6) the area
      // is 3 and the moment 2, which puts the centroid at 2/3.
      moment += dx * (py * (2.0 * px + qx) + qy * (px + 2.0 * qx)) / 6.0;
      px = qx;
      py = qy;
    };
    for (int32_t k = j + 1; k <= i - 1; ++k) add(x[k], y[k] - level);
    add(rightX, 0.0);
    if (area == 0.0) return -6;
    centroid = moment / area;
  }
  // Stays 0 if the conversion fails; the centroid is still reported as found.
  fractionalIndex = 0.0;
  gLXToTime(x, static_cast<int32_t>(n), centroid, fractionalIndex);
  return 1;
}

// Moves overlapping windows across the range and records the highest point of a window when its
// centroid can be computed. It returns -3 before touching the table if no point in the range
// exceeds the threshold. New peaks get no bounds or area, just the crossings of the cut level.
int32_t VXPeakTable::CentroidFindPeaks(const double* x, const double* y, uint32_t n, double x1, double x2,
                                       double threshold, double divisor, double centroidPercent) {
  int64_t s = 0, e = static_cast<int64_t>(n) - 1;
  if (x1 != 0.0 || x2 != 0.0) {
    s = VXKorvaneUtils::FindNearestIndex(x, n, x1);
    e = VXKorvaneUtils::FindNearestIndex(x, n, x2);
  }
  if (s < 0 || e < s) return -3;
  int32_t i = -1;
  if (!FindMaxIndex(y, n, static_cast<int32_t>(s), static_cast<int32_t>(e), 0, i, threshold)) return -3;
  // Window width grows with the index, as i / divisor. The start moves back by half a window:
  // index 1000 and divisor 50 give a width of 20 and a start of 990, held inside the range. A
  // divisor of 0 makes the window span the whole range.
  if (divisor != 0.0) {
    const double moved = i - (i / divisor) * 0.5;
    i = !(moved > static_cast<double>(s)) ? static_cast<int32_t>(s)
                                          : static_cast<int32_t>(std::min(moved, static_cast<double>(e)));
  } else {
    i = static_cast<int32_t>(s);
  }
  double previous = x[s];
  // The last element is a blank that the next peak found fills in place, after which a new blank
  // follows. The one left over is removed after the loop, so the table must not be sorted in
  // between.
  AddPeak(VXPeakTableElement());
  const double span = static_cast<double>(e - s);
  do {
    double wd = divisor != 0.0 ? std::trunc(i / divisor) : span;
    // A width of at least 2 makes the loop advance by at least one point; the upper limit keeps
    // the conversion to an integer in range.
    if (!(wd >= 2.0)) wd = 2.0;
    if (wd > span + 2.0) wd = span + 2.0;
    const int64_t w = static_cast<int64_t>(wd);
    const int64_t lo = std::max<int64_t>(i, s), hi = std::min<int64_t>(i + w, e);
    int64_t m = lo;
    for (int64_t k = lo + 1; k <= hi; ++k)
      if (y[k] > y[m]) m = k;
    double leftX = 0, rightX = 0, leftLevel = 0, rightLevel = 0, centroid = 0, fractional = 0;
    // Overlapping windows can meet the same peak twice, so a centroid that compares equal to the
    // previous one is not added again.
    if (y[m] > threshold &&
        ComputeCentroid(x, y, n, centroidPercent, static_cast<int32_t>(lo), static_cast<int32_t>(hi), leftX, rightX,
                        leftLevel, rightLevel, centroid, fractional) == 1 &&
        !VXKorvaneUtils::dCompare(centroid, previous, 4)) {
      previous = centroid;
      VXPeakTableElement* placeholder = m_peaks.back().get();
      if (!VXKorvaneUtils::dCompare(centroid, placeholder->apexX, 4)) {
        placeholder->SetPeakValues(x[m], y[m], static_cast<uint32_t>(m), 0, 0, 0, 0, 0, 0, centroid, 0, leftX,
                                   leftLevel, rightX, rightLevel, 0);
        AddPeak(VXPeakTableElement());
      }
    }
    // Half a window per step: a width of 20 at index 1000 covers 1000 to 1020, and the next window
    // starts at 1010.
    i += static_cast<int32_t>(w / 2);
  } while (i < e);
  m_peaks.pop_back();
  return 1;
}

// Centroid-window form of the search. Finding no point above the threshold gives -1, as missing
// input does, and leaves the table as it was. Areas, clusters and the fit wait for the last
// segment.
int32_t VXPeakTable::FindPeaks(const double* x, const double* y, uint32_t n, double threshold, double divisor,
                               double centroidPercent, int integrationMethod, int massProcessing, int maxCharge,
                               int maxIsotopes, double relMin, double relMax, int lastSegment, double x1, double x2,
                               int gaussFit) {
  if (x == nullptr || y == nullptr || n == 0) return -1;
  const KernelMark mark = BeginKernel();
  if (CentroidFindPeaks(x, y, n, x1, x2, threshold, divisor, centroidPercent) < 1) return -1;
  FinishKernel(mark);
  const int32_t count = GetNumPeaks();
  if (count <= 0 || !lastSegment) return count;
  if (integrationMethod != 2) {
    // These peaks carry no bounds: integrate between the points nearest their centroid crossings.
    for (auto& p : m_peaks) {
      // The lower index is passed first, whichever crossing it came from.
      const int64_t a = HuntNearest(x, n, p->centroidLeftX), b = HuntNearest(x, n, p->centroidRightX);
      p->area = VXKorvaneUtils::IntegrateSummedRegion(x, y, static_cast<int32_t>(std::min(a, b)),
                                                      static_cast<int32_t>(std::max(a, b)), integrationMethod);
    }
  }
  if (massProcessing) ProcessMassPeak(maxCharge, maxIsotopes, relMin, relMax);
  if (gaussFit) VXNonLinFit::GaussFitPeakList(this, x, y, static_cast<int>(n));
  return count;
}

namespace {
// Uses the bounds and apex index stored in the peaks, so x and y must be the trace they were found
// in. If CentroidRegion fails, the apex stands in for the centroid and both crossings, so no stale
// values remain.
template <typename X, typename Y>
void CentroidAll(std::vector<std::unique_ptr<VXPeakTableElement>>& peaks, const X* x, const Y* y, uint32_t n,
                 double percent) {
  for (auto& p : peaks) {
    double lx = 0, ly = 0, rx = 0, ry = 0, c = 0;
    if (VXKorvaneUtils::CentroidRegion(x, y, n, percent, p->leftIndex, p->rightIndex, p->apexIndex, lx, ly, rx, ry,
                                       c)) {
      p->centroidLeftX = lx;
      p->centroidLeftY = ly;
      p->centroidRightX = rx;
      p->centroidRightY = ry;
      p->centroidX = c;
    } else {
      p->centroidX = p->centroidLeftX = p->centroidRightX = p->apexX;
      p->centroidLeftY = p->centroidRightY = p->apexY;
    }
  }
}
}  // namespace

void VXPeakTable::CentroidPeaks(const double* x, const double* y, uint32_t n, double percent) {
  CentroidAll(m_peaks, x, y, n, percent);
}

void VXPeakTable::CentroidPeaks(const float* x, const uint32_t* y, uint32_t n, double percent) {
  CentroidAll(m_peaks, x, y, n, percent);
}

// Replaces the stored areas, integrating between the stored bound indices; it therefore suits
// peaks that carry bounds in this same trace.
void VXPeakTable::IntegratePeaks(const double* x, const double* y, int method) {
  for (auto& p : m_peaks)
    p->area = VXKorvaneUtils::IntegrateSummedRegion(x, y, static_cast<int32_t>(p->leftIndex),
                                                    static_cast<int32_t>(p->rightIndex), method);
}

// Groups peaks into isotope clusters, starting from the highest and looking for neighbours at the
// spacing of each charge. Peaks already flagged as clustered neither start a cluster nor join one.
// The look-ups move the filter cursor.
void VXPeakTable::ProcessMassPeak(int maxCharge, int maxIsotopes, double relMin, double relMax) {
  if (m_peaks.empty()) return;
  maxCharge = std::min(maxCharge, VXPeakDetectSetting::kMaxCharge);
  maxIsotopes = std::min(maxIsotopes, VXPeakDetectSetting::kMaxIsotope);
  // Sorting by height yields the processing order, and the second sort restores the x order the
  // look-ups need. The collected pointers stay valid because sorting moves only their owners.
  SortPeakTable(1);
  std::vector<VXPeakTableElement*> byIntensity;
  byIntensity.reserve(m_peaks.size());
  for (auto it = m_peaks.rbegin(); it != m_peaks.rend(); ++it) byIntensity.push_back(it->get());
  SortPeakTable(0);

  std::vector<VXPeakTableElement*> members;
  for (VXPeakTableElement* s : byIntensity) {
    if (s->flags & VX_PEAK_IN_CLUSTER) continue;
    VXPeakTableElement* most = s;
    VXPeakTableElement* lowest = s;
    // Goes from high charge to low: every second peak of a charge 2 series is also one full
    // spacing apart, so charge 1 tried first could claim it.
    for (int z = maxCharge; z >= 1; --z) {
      members.clear();
      const double t = kIsotopeTolerance / z;
      const double step = kIsotopeSpacing / z;
      auto walk = [&](double direction) {
        // Each step is measured from the peak found last, not from the seed, and the walk ends at
        // the first neighbour that is missing, taken or unsuitable.
        VXPeakTableElement* u = s;
        for (int k = 0; k < maxIsotopes - 1; ++k) {
          const double target = u->centroidX + direction * step;
          VXPeakTableElement* c = GetPeakInRange(target - t, target + t, VX_FILTER_ALL, nullptr, u->apexX != 0.0);
          if (c == nullptr || (c->flags & VX_PEAK_IN_CLUSTER)) return;
          // The height limits are relative to the previous peak, both excluded. With 0.05 and 0.99
          // a neighbour of a peak of height 1000 must lie between 50 and 990.
          if (!(c->apexY > relMin * u->apexY && c->apexY < relMax * u->apexY)) return;
          // Adding 0.5 and truncating rounds to the nearest charge: a distance of 0.5 gives
          // 2.5157, hence 2. Equal centroids give infinity, which the next test stops before the
          // conversion to int.
          const double ratio = kIsotopeSpacing / std::fabs(c->centroidX - u->centroidX) + 0.5;
          if (!(ratio < 2147483647.0) || static_cast<int32_t>(ratio) != z) return;
          members.push_back(c);
          if (c->apexY > most->apexY) most = c;
          if (direction < 0) lowest = c;
          u = c;
        }
      };
      if (maxIsotopes > 1) {
        walk(1.0);
        walk(-1.0);
      }
      if (!members.empty()) {
        // The seed is not among the members, so it is marked separately.
        s->charge = z;
        s->flags |= VX_PEAK_IN_CLUSTER;
        const size_t flagged = std::min<size_t>(members.size(), static_cast<size_t>(maxIsotopes));
        for (size_t k = 0; k < flagged; ++k) {
          members[k]->charge = z;
          members[k]->flags |= VX_PEAK_IN_CLUSTER;
        }
        break;
      }
    }
    // A peak that found no partners is its own lowest and most intense member and gets both flags,
    // while its charge stays as it was.
    lowest->flags |= VX_PEAK_MONOISOTOPIC;
    most->flags |= VX_PEAK_MOST_INTENSE;
  }
}
