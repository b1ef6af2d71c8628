// The peak-detection values an instrument configuration carries, and their edit in the segmented peak-setup dialog
// as one whole-trace segment. Shared by the Instrument Settings and Event Switch Conditions dialogs.
#pragma once

#include "data/records/CInstrumentConfig.h"

#include <functional>

class VXSegmentedPeakSetupDlg;

struct InstPeakValues {
  double relThreshold = 0;    // 8024
  double absThreshold = 0;    // 8034
  double pctCentroid = 0;     // 8020
  int filterWidth = 0;        // 8021
  int minPeakWidth = 0;       // 8022
  int maxPeakWidth = 0;       // 8023
  int integration = 0;        // 8025
  int filterIncrement = 1;    // 8027
  double minPeakArea = 0;     // 8028
  double pctPeakArea = 0;     // 8035
  double resolution = 0;      // 8036
  double noiseThreshold = 0;  // 8029

  // The get values; a missing parameter or an invalid value reads 0 (the filter increment 1).
  static InstPeakValues Read(const CInstrumentConfig& config);
  // Sets every value the configuration holds as settable, through SetInstParameter, except the minimum and percent
  // peak area and the resolution, which are never written back; false at the first refusal.
  bool Write(CInstrumentConfig& config) const;
};

using PeakSetupRunner = std::function<int(VXSegmentedPeakSetupDlg&)>;

// Shows the values as one whole-trace segment in "Instrument Peak Detection Setup"; true (values updated) when the
// dialog ended with OK and reported a change.
bool EditInstPeakValues(InstPeakValues& values, const PeakSetupRunner& run);

// Reading one get value: false when the configuration lacks the parameter or its value is invalid.
bool InstGetValue(const CInstrumentConfig& config, uint32_t id, double& value);
bool InstGetValue(const CInstrumentConfig& config, uint32_t id, int32_t& value);
bool InstHasParameter(const CInstrumentConfig& config, uint32_t id);
