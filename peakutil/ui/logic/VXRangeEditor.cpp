/*
 * Gives one range new bounds and adjusts its neighbours to fit. SetRangeBounds counts the ranges
 * covered on each side, asks before merging, and only then writes the bounds, erases the covered
 * ranges and trims the ones next to them. It works through the Ranges interface, so the same steps
 * serve a peak table list and a vector of settings.
 */
#include "peakutil/ui/logic/VXRangeEditor.h"

#include "peakutil/VXPeakTableList.h"
#include "peakutil/ui/logic/VXDlgText.h"

#include <algorithm>
#include <cmath>

namespace vxdlg {

namespace {
constexpr unsigned kMbOk = 0x0, kMbYesNo = 0x4, kMbIconQuestion = 0x20;
constexpr int kIdYes = 6;
}  // namespace

const char* const kOverlapText =
    "A new %s bound of %.1f overlaps the %s bound of Range %d.\n\nDo you want to combine Ranges %d -> %d?";
const char* const kOverlapBothText =
    "New range bounds of %.1f and  %.1f overlap multiple ranges to the right and left of Range %d.\n\nDo you want "
    "to combine ranges?";
const char* const kInvalidRangeText = "%lf to %lf is not a valid range.";

int32_t ListRanges::Count() const { return m_list.GetNumDetectionSettings(); }

void ListRanges::Get(int32_t index, double& start, double& end) const { m_list.GetDetectionRange(index, start, end); }

void ListRanges::Set(int32_t index, double start, double end) { m_list.SetDetectionRange(index, start, end); }

void ListRanges::Erase(int32_t index) { m_list.DeleteDetectionSetting(index); }

namespace {

double Start(const Ranges& r, int32_t i) {
  double s = 0, e = 0;
  r.Get(i, s, e);
  return s;
}

double End(const Ranges& r, int32_t i) {
  double s = 0, e = 0;
  r.Get(i, s, e);
  return e;
}

// Set writes both bounds, so the one that stays is read first.
void SetStart(Ranges& r, int32_t i, double v) { r.Set(i, v, End(r, i)); }
void SetEnd(Ranges& r, int32_t i, double v) { r.Set(i, Start(r, i), v); }

}  // namespace

BOOL SetRangeBounds(Ranges& ranges, int32_t& index, double a, double b, int precision, const RangeRules& rules,
                    const AskBox& ask) {
  if (index < 0 || index >= ranges.Count()) return FALSE;
  if (a == b) {
    if (rules.reportEqualBounds && ask) ask(StringPrintf(kInvalidRangeText, a, b), kMbOk);
    return FALSE;
  }
  const double lower = std::min(a, b), upper = std::max(a, b);
  double lowerTest = lower, upperTest = upper;
  if (rules.widenByShownPrecision) {
    const int p = std::max(precision, 0);
    // With precision 1 and an upper bound of 5.0, eps is 0.01 and the test bound 5.01, so a
    // neighbour ending at 5.004 counts as covered.
    const double eps = 0.1 * std::pow(10.0, -p);
    upperTest = RoundShown(upper + eps, p + 1);
    lowerTest = RoundShown(lower - eps, p + 1);
  }
  const int32_t count = ranges.Count();
  int32_t h = 0, l = 0;
  // Each scan stops at the first range not wholly covered, so the ranges must be in ascending
  // order.
  for (int32_t i = index + 1; i < count && End(ranges, i) <= upperTest; ++i) ++h;
  for (int32_t i = index - 1; i >= 0 && Start(ranges, i) >= lowerTest; --i) ++l;

  if (h > 0 || l > 0) {
    const int n = index + 1;
    std::string question;
    if (h > 0 && l > 0)
      question = StringPrintf(kOverlapBothText, lower, upper, n);
    else if (h > 0)
      question = StringPrintf(kOverlapText, "right", upper, "right", n + h, n, n + h);
    else
      question = StringPrintf(kOverlapText, "left", lower, "left", n - l, n, n - l);
    if (!ask || ask(question, kMbYesNo | kMbIconQuestion) != kIdYes) return FALSE;
  }

  ranges.Set(index, lower, upper);
  // Every erase moves the next range down to index + 1, so the position stays the same.
  for (int32_t k = 0; k < h; ++k) ranges.Erase(index + 1);
  // With ranges 0-2, 2-4 and 4-6, setting the first to 0-5 erases 2-4 and trims 4-6 to 5-6.
  if (index + 1 < ranges.Count() && ((rules.closeGapAfterMerge && h > 0) || upper > Start(ranges, index + 1)))
    SetStart(ranges, index + 1, upper);
  // Decrementing first erases the left neighbour and keeps index on the edited range: index 3 with
  // two merged ends at 1.
  for (int32_t k = 0; k < l; ++k) ranges.Erase(--index);
  if (index - 1 >= 0 && ((rules.closeGapAfterMerge && l > 0) || lower < End(ranges, index - 1)))
    SetEnd(ranges, index - 1, lower);
  return TRUE;
}

}  // namespace vxdlg
