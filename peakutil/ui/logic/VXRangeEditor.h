// Sets the bounds of one detection range of a trace and, after asking, merges the ranges the new bounds cover.
// The segmented setup, the chromatogram setup and the advanced settings page each use one of three rule sets.
#pragma once

#include "peakutil/VXPeakDetectSetting.h"
#include "platform/core/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class VXPeakTableList;

namespace vxdlg {

// Shows a message box (text, type) and returns the answer.
using AskBox = std::function<int(const std::string& text, unsigned type)>;

// The ranges being edited, in order.
class Ranges {
 public:
  virtual ~Ranges() = default;
  virtual int32_t Count() const = 0;
  virtual void Get(int32_t index, double& start, double& end) const = 0;
  virtual void Set(int32_t index, double start, double end) = 0;
  virtual void Erase(int32_t index) = 0;
};

// The detection segments of a peak table list.
class ListRanges : public Ranges {
 public:
  explicit ListRanges(VXPeakTableList& list) : m_list(list) {}
  int32_t Count() const override;
  void Get(int32_t index, double& start, double& end) const override;
  void Set(int32_t index, double start, double end) override;
  void Erase(int32_t index) override;

 private:
  VXPeakTableList& m_list;
};

// An array of detection settings.
class SettingRanges : public Ranges {
 public:
  explicit SettingRanges(std::vector<VXPeakDetectSetting>& ranges) : m_ranges(ranges) {}
  int32_t Count() const override { return static_cast<int32_t>(m_ranges.size()); }
  void Get(int32_t index, double& start, double& end) const override { m_ranges[index].GetDetectionRange(start, end); }
  void Set(int32_t index, double start, double end) override { m_ranges[index].SetDetectionRange(start, end); }
  void Erase(int32_t index) override { m_ranges.erase(m_ranges.begin() + index); }

 private:
  std::vector<VXPeakDetectSetting>& m_ranges;
};

struct RangeRules {
  // Overlaps are counted against bounds widened by 0.1 x 10^-precision, shown to one more decimal, so a range
  // that ends where the new one ends as displayed counts as covered.
  bool widenByShownPrecision;
  // Equal bounds are reported (string 24710) rather than refused silently.
  bool reportEqualBounds;
  // After merging, the neighbour's bound moves to the new bound even when a gap lay between them.
  bool closeGapAfterMerge;
};

inline constexpr RangeRules kSegmentedRules{false, false, true};
inline constexpr RangeRules kChromatogramRules{true, true, false};
inline constexpr RangeRules kAdvancedRules{true, false, true};

inline constexpr int IDS_RANGE_OVERLAP = 24704;
inline constexpr int IDS_INVALID_RANGE = 24710;
extern const char* const kOverlapText;       // 24704
extern const char* const kOverlapBothText;   // the question for both sides
extern const char* const kInvalidRangeText;  // 24710

// Sets range `index` to the bounds a and b in either order. Returns TRUE when set; FALSE when the bounds are
// equal, the index names no range, or a merge question is answered other than Yes (then nothing changes).
// `index` follows the range when ranges before it are merged away.
BOOL SetRangeBounds(Ranges& ranges, int32_t& index, double a, double b, int precision, const RangeRules& rules,
                    const AskBox& ask);

}  // namespace vxdlg
