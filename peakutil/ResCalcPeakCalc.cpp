/*
 * Saves and loads the height percentage, the intensity limit and the target list under one section
 * of the current profile. Both directions spell out the same key names, so a key renamed in one
 * must be renamed in the other. With no current profile either call returns at once, and loading
 * then leaves the members as they were.
 */
#include "peakutil/ResCalcPeakCalc.h"

#include "peakutil/VXPersistUtils.h"
#include "platform/core/Profile.h"

void ResCalcPeakCalc::PersistResCalcSettings(const char* section, int32_t count, std::vector<std::string>* list,
                                             unsigned flags) const {
  AppProfile* app = CurrentAppProfile();
  if (app == nullptr) return;
  const int toProfile = (flags & PERSIST_TO_PROFILE) ? 1 : 0;
  VXPersistUtils::WriteParamSetting(app, section, "ResCalcPercent", percent, list, toProfile);
  VXPersistUtils::WriteParamSetting(app, section, "ResCalcMinIntensity", minIntensity, list, toProfile);
  WriteTargets(section, count, "ResCalcTargetMass", "ResCalcDeltaAMU", list, toProfile);
}

void ResCalcPeakCalc::GetResCalcSettings(const char* section, int32_t count, int32_t defaultPercent,
                                         int32_t defaultMinIntensity, double defaultTargetX, double defaultDelta,
                                         const char* text, unsigned flags) {
  AppProfile* app = CurrentAppProfile();
  if (app == nullptr) return;
  // Reading hands the helper the whole flag word, where writing reduces it to 0 or 1.
  percent = static_cast<int32_t>(
      VXPersistUtils::GetParamSetting(app, section, "ResCalcPercent", defaultPercent, text, flags));
  minIntensity = static_cast<int32_t>(
      VXPersistUtils::GetParamSetting(app, section, "ResCalcMinIntensity", defaultMinIntensity, text, flags));
  ReadTargets(section, count, "ResCalcTargetMass", "ResCalcDeltaAMU", defaultTargetX, defaultDelta, text, flags);
}
