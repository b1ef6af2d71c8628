/*
 * Saves and restores the reference file, three type selectors and two tolerances under keys
 * prefixed "ManualRecal". Values pass unchecked: a selector outside its expected range is stored
 * and read back as it is.
 */
#include "app/processing/settings/CManualRecalSettings.h"

#include "app/processing/settings/HolderIo.h"

using korvane::processing::SettingsSink;
using korvane::processing::SettingsSource;

void CManualRecalSettings::Write(AppProfile* app, const char* section, int writeToProfile, VXStringList* list) const {
  const SettingsSink out{app, section, writeToProfile, list};
  // Text turns tabs and line ends into blanks, so a file name holding one would not come back
  // identical.
  out.Text("ManualRecalRefFile", refFile);
  out.Int("ManualRecalWeightType", weightType);
  out.Int("ManualRecalMassWindowType", massWindowType);
  out.Int("ManualRecalIntenThresType", intenThresType);
  out.Double("ManualRecalIntenThreshold", intenThreshold);
  out.Double("ManualRecalMassWindow", massWindow);
}

void CManualRecalSettings::Read(AppProfile* app, const char* section, unsigned flags, const VXStringMap& map) {
  const SettingsSource in{app, section, flags, map};
  refFile = in.Text("ManualRecalRefFile", "");
  weightType = in.Int("ManualRecalWeightType", 0);
  massWindowType = in.Int("ManualRecalMassWindowType", 0);
  intenThresType = in.Int("ManualRecalIntenThresType", 0);
  // The text defaults here match the member initialisers, so reading an empty source equals a new
  // object.
  intenThreshold = in.Double("ManualRecalIntenThreshold", "5.0");
  massWindow = in.Double("ManualRecalMassWindow", "0.2");
}
