/*
 * Saves and loads the two x limits of the baseline range and the target list under one section of
 * the current profile; the measured baseline and noise are not stored. The limits travel as text,
 * written by FormatFixed and read back by CrtAtof, so a round trip keeps no more digits than
 * FormatFixed writes. With no current profile neither call does anything.
 */
#include "peakutil/SNPeakCalc.h"

#include "peakutil/VXPersistUtils.h"
#include "platform/core/Crt.h"
#include "platform/core/Profile.h"

#include <cstdio>

void SNPeakCalc::PersistSNSettings(const char* section, int32_t count, std::vector<std::string>* list,
                                   unsigned flags) const {
  AppProfile* app = CurrentAppProfile();
  if (app == nullptr) return;
  const int toProfile = (flags & PERSIST_TO_PROFILE) ? 1 : 0;
  // The temporary string lives until the call returns, so its c_str() must not be kept beyond
  // that.
  VXPersistUtils::WriteParamSetting(app, section, "SNBaselineX1", VXPersistUtils::FormatFixed(baselineX1).c_str(), list,
                                    toProfile);
  VXPersistUtils::WriteParamSetting(app, section, "SNBaselineX2", VXPersistUtils::FormatFixed(baselineX2).c_str(), list,
                                    toProfile);
  WriteTargets(section, count, "SNTargetMass", "SNDeltaAMU", list, toProfile);
}

void SNPeakCalc::GetSNSettings(const char* section, int32_t count, double defaultX1, double defaultX2,
                               double defaultTargetX, double defaultDelta, const char* text, unsigned flags) {
  AppProfile* app = CurrentAppProfile();
  if (app == nullptr) return;
  baselineX1 = CrtAtof(VXPersistUtils::GetParamSetting(app, section, "SNBaselineX1",
                                                       VXPersistUtils::FormatFixed(defaultX1).c_str(), text, flags)
                           .c_str());
  baselineX2 = CrtAtof(VXPersistUtils::GetParamSetting(app, section, "SNBaselineX2",
                                                       VXPersistUtils::FormatFixed(defaultX2).c_str(), text, flags)
                           .c_str());
  ReadTargets(section, count, "SNTargetMass", "SNDeltaAMU", defaultTargetX, defaultDelta, text, flags);
}
