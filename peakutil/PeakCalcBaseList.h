// The ordered, owned targets of a peak calculator.
#pragma once

#include "peakutil/PeakCalcBase.h"
#include "platform/core/WinTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class PeakCalcBaseList {
 public:
  PeakCalcBaseList() = default;
  PeakCalcBaseList(const PeakCalcBaseList&) = delete;
  PeakCalcBaseList& operator=(const PeakCalcBaseList&) = delete;
  virtual ~PeakCalcBaseList() = default;

  int32_t GetNumSettings() const { return static_cast<int32_t>(m_targets.size()); }
  PeakCalcBase* GetSetting(int32_t index) const;
  BOOL AddSetting(int32_t index);
  BOOL MoveSetting(int32_t a, int32_t b);
  BOOL DeleteSetting(int32_t index);

 protected:
  // The number of targets written for a count argument: all of them unless 1 <= count <= size.
  int32_t CountToWrite(int32_t count) const;
  // Appends default targets until there are `count`, then reads target x and delta of the first `count`.
  void ReadTargets(const char* section, int32_t count, const char* xStem, const char* deltaStem, double defaultX,
                   double defaultDelta, const char* text, unsigned flags);
  void WriteTargets(const char* section, int32_t count, const char* xStem, const char* deltaStem,
                    std::vector<std::string>* list, int toProfile) const;

  std::vector<std::unique_ptr<PeakCalcBase>> m_targets;
};
