/*
 * Keeps targets in order and saves or loads their targetX and delta as text under numbered keys.
 * Writing and reading build the keys the same way from a stem and the position in the list, so
 * moving, inserting or deleting a target changes the key it is stored under. The match results are
 * not stored.
 */
#include "peakutil/PeakCalcBaseList.h"

#include "peakutil/VXPersistUtils.h"
#include "platform/core/Crt.h"
#include "platform/core/Profile.h"

#include <cstdio>
#include <new>
#include <string>

namespace {
std::string IndexedKey(const char* stem, int32_t i) { return std::string(stem) + "-" + std::to_string(i); }
}  // namespace

// The list keeps ownership. Targets are allocated one by one, so the pointer survives insertions
// and moves and ends only when its target is deleted.
PeakCalcBase* PeakCalcBaseList::GetSetting(int32_t index) const {
  return index >= 0 && index < GetNumSettings() ? m_targets[index].get() : nullptr;
}

BOOL PeakCalcBaseList::AddSetting(int32_t index) {
  if (index < -1) return FALSE;
  std::unique_ptr<PeakCalcBase> target(new (std::nothrow) PeakCalcBase());
  if (!target) return FALSE;
  // An index past the end appends without leaving a gap: index 5 in a list of two puts the new
  // target at 2.
  if (index == -1 || index >= GetNumSettings())
    m_targets.push_back(std::move(target));
  else
    m_targets.insert(m_targets.begin() + index, std::move(target));
  return TRUE;
}

BOOL PeakCalcBaseList::MoveSetting(int32_t a, int32_t b) {
  if (a < 0 || a >= GetNumSettings() || b < 0 || b >= GetNumSettings()) return FALSE;
  std::swap(m_targets[a], m_targets[b]);
  return TRUE;
}

BOOL PeakCalcBaseList::DeleteSetting(int32_t index) {
  if (index < 0 || index >= GetNumSettings()) return FALSE;
  m_targets.erase(m_targets.begin() + index);
  return TRUE;
}

int32_t PeakCalcBaseList::CountToWrite(int32_t count) const {
  return count >= 1 && count <= GetNumSettings() ? count : GetNumSettings();
}

void PeakCalcBaseList::WriteTargets(const char* section, int32_t count, const char* xStem, const char* deltaStem,
                                    std::vector<std::string>* list, int toProfile) const {
  AppProfile* app = CurrentAppProfile();
  const int32_t n = CountToWrite(count);
  for (int32_t i = 0; i < n; ++i) {
    VXPersistUtils::WriteParamSetting(app, section, IndexedKey(xStem, i).c_str(),
                                      VXPersistUtils::FormatFixed(m_targets[i]->targetX).c_str(), list, toProfile);
    VXPersistUtils::WriteParamSetting(app, section, IndexedKey(deltaStem, i).c_str(),
                                      VXPersistUtils::FormatFixed(m_targets[i]->delta).c_str(), list, toProfile);
  }
}

void PeakCalcBaseList::ReadTargets(const char* section, int32_t count, const char* xStem, const char* deltaStem,
                                   double defaultX, double defaultDelta, const char* text, unsigned flags) {
  AppProfile* app = CurrentAppProfile();
  // The list must be long enough before the loop indexes it; if a target cannot be added, nothing
  // is read. A longer list is not cut: with five targets and a count of 3, the last two keep their
  // values.
  while (GetNumSettings() < count)
    if (!AddSetting(-1)) return;
  for (int32_t i = 0; i < count; ++i) {
    PeakCalcBase& t = *m_targets[i];
    t.targetX = CrtAtof(VXPersistUtils::GetParamSetting(app, section, IndexedKey(xStem, i).c_str(),
                                                        VXPersistUtils::FormatFixed(defaultX).c_str(), text, flags)
                            .c_str());
    t.delta = CrtAtof(VXPersistUtils::GetParamSetting(app, section, IndexedKey(deltaStem, i).c_str(),
                                                      VXPersistUtils::FormatFixed(defaultDelta).c_str(), text, flags)
                          .c_str());
  }
}
