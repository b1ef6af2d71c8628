/*
 * Passes the spectrum label and filter fields through the shared sink and source, one key per
 * field. Integers go as integers, and doubles go as text that Read converts again. Write and Read
 * share no key table, so a key renamed in one must be renamed in the other.
 */
#include "app/processing/settings/CGlobalPeakSettings.h"

#include "app/processing/settings/HolderIo.h"

using korvane::processing::SettingsSink;
using korvane::processing::SettingsSource;

void CGlobalPeakSettings::Write(AppProfile* app, const char* section, int writeToProfile, VXStringList* list) const {
  const SettingsSink out{app, section, writeToProfile, list};
  out.Int("PeakLblCharge", labelCharge);
  out.Int("PeakEnable", peakLabelsOn);
  out.Int("PeakLblArea", labelArea);
  out.Int("PeakLblUser", labelUser);
  out.Int("PeakLblOffset", labelOffsetMode);
  out.Int("PeakDecimalPrec", decimals);
  out.Double("PeakMassOffset", massOffset);
  out.Int("PeakTopType", topType);
  out.Int("LinkPeakSettings", linkPeakSettings);
  // Written as the 32-bit pattern, which the signed reader gives back unchanged.
  out.Int("PeakLabelFilterFlag", static_cast<int32_t>(labelFilterFlags));
  out.Int("PeakLblChargeState", labelChargeState);
  out.Double("PeakLblThreshold", labelThresholdPercent);
  // Fixed keeps six decimals, unlike the ten significant digits of the Double fields: 0.0000001 is
  // stored as "0.000000" and reads back as 0.
  out.Fixed("GlobalPkDetectBPIntensity", bpIntensityPercent);
  out.Fixed("GlobalPkDetectBPArea", bpAreaPercent);
}

void CGlobalPeakSettings::Read(AppProfile* app, const char* section, unsigned flags, const VXStringMap& map) {
  const SettingsSource in{app, section, flags, map};
  labelCharge = in.Int("PeakLblCharge", 0);
  peakLabelsOn = in.Int("PeakEnable", 1);
  labelArea = in.Int("PeakLblArea", 0);
  labelUser = in.Int("PeakLblUser", 0);
  labelOffsetMode = in.Int("PeakLblOffset", 0);
  decimals = in.Int("PeakDecimalPrec", 1);
  massOffset = in.Double("PeakMassOffset", "0.0");
  topType = in.Int("PeakTopType", 1);
  linkPeakSettings = in.Int("LinkPeakSettings", 1);
  // The cast undoes the one in Write: flags 0xFFFFFFFF are stored as -1 and come back as
  // 0xFFFFFFFF.
  labelFilterFlags = static_cast<uint32_t>(in.Int("PeakLabelFilterFlag", 1));
  labelChargeState = in.Int("PeakLblChargeState", 0);
  labelThresholdPercent = in.Double("PeakLblThreshold", "0.0");
  bpIntensityPercent = in.Double("GlobalPkDetectBPIntensity", "0");
  // The default is text because it takes the same conversion as a stored value; "2" must stay
  // equal to the member's initial 2.0.
  bpAreaPercent = in.Double("GlobalPkDetectBPArea", "2");
}
