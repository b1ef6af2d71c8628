/*
 * Persists the spectrum peak-detection settings, including a variable-length list of resolution
 * points. Write stores a point count followed by zero-based indexed keys. Read bounds that count,
 * collects the points and hands them to CMassResolutionList, which restores its own ordering
 * rules. The default charge limit depends on the storage type, so Read needs it from the caller.
 */
#include "app/processing/settings/CSPLPeakSettings.h"

#include "app/processing/settings/HolderIo.h"
#include "platform/core/Crt.h"

#include <algorithm>

using korvane::processing::SettingsSink;
using korvane::processing::SettingsSource;

// Read uses this only as the default, so a stored charge state wins. Type 7 is not listed and
// gives 0, although 6 and 8 give 1.
int32_t CSPLPeakSettings::DefaultMaxChargeState(int storageType) {
  switch (storageType) {
    case 2:
    case 3:
    case 4:
      return 5;
    case 5:
    case 6:
    case 8:
      return 1;
    default:
      return 0;
  }
}

void CSPLPeakSettings::Write(AppProfile* app, const char* section, int writeToProfile, VXStringList* list) const {
  const SettingsSink out{app, section, writeToProfile, list};
  out.Double("SPLPeakCentroidPct", centroidPercent);
  out.Double("SPLPeakSNThreshold", snThreshold);
  out.Double("SPLPeakNoiseWindowWidth", noiseWindowWidth);
  out.Int("SPLPeakIntegrateMethod", integrateMethod);
  const auto& points = resolutionPoints.Points();
  // Three points give a count of 3 and key suffixes 0 to 2. Read stops at this count, so
  // higher-numbered keys left from a longer list are not picked up.
  out.Int("SPLNumOfRanges", static_cast<int32_t>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    // Ten significant digits are kept: masses 1000.0000001 and 1000.0000002 become the same text,
    // and on reload only the first point stays.
    out.Double(StringPrintf("SPLPeakRangeMass%zu", i).c_str(), points[i].mass);
    out.Double(StringPrintf("SPLPeakRangeResolution%zu", i).c_str(), points[i].resolution);
  }
  out.Int("SPLPeakChargeState", maxChargeState);
  out.Double("SPLPeakIsotope", isotopeTolerance);
  out.Text("SPLPeakDeisoAdduct", deisoAdduct);
  out.Text("SPLPeakDeisoFormula", deisoFormula);
  out.Int("SPLFlagPeaksCalcSNFromClusterArea", calcSNFromClusterArea);
  out.Double("SPLFlagPeaksSNFromClusterAreaThreshold", snAfterRecalcThreshold);
}

void CSPLPeakSettings::Read(AppProfile* app, const char* section, unsigned flags, const VXStringMap& map,
                            int storageType) {
  const SettingsSource in{app, section, flags, map};
  centroidPercent = in.Double("SPLPeakCentroidPct", "50");
  snThreshold = in.Double("SPLPeakSNThreshold", "4");
  noiseWindowWidth = in.Double("SPLPeakNoiseWindowWidth", "0");
  integrateMethod = in.Int("SPLPeakIntegrateMethod", 0);
  // Absent point keys read as 0.0; one source entry backs at most one index, so a count past the source's entries
  // only repeats the absent point (0, 0), which the list keeps once.
  const int64_t count = std::min<int64_t>(in.Int("SPLNumOfRanges", 0), in.EntryBound() + 1);
  std::vector<CMassResolutionList::Point> points;
  // A negative count runs no iteration. With a map of 12 entries, a stored count of 2000000000 is
  // cut to 13 passes.
  for (int64_t i = 0; i < count; ++i) {
    const double mass = in.Double(StringPrintf("SPLPeakRangeMass%lld", static_cast<long long>(i)).c_str(), "");
    const double resolution =
        in.Double(StringPrintf("SPLPeakRangeResolution%lld", static_cast<long long>(i)).c_str(), "");
    points.push_back({mass, resolution});
  }
  // One Assign sorts once, where calling Add per point would search and shift the vector each
  // time; stored points may therefore be in any order.
  resolutionPoints.Assign(std::move(points));
  // With no stored key, storage type 3 gives 5 here, although a new object starts at 0.
  maxChargeState = in.Int("SPLPeakChargeState", DefaultMaxChargeState(storageType));
  isotopeTolerance = in.Double("SPLPeakIsotope", "0.1");
  deisoAdduct = in.Text("SPLPeakDeisoAdduct", "H");
  deisoFormula = in.Text("SPLPeakDeisoFormula", "C6H5NO");
  // Only the exact text "1" turns the recalculation on.
  calcSNFromClusterArea = (flags & PERSIST_FROM_TEXT) ? in.Text("SPLFlagPeaksCalcSNFromClusterArea", "1") == "1"
                                                      : in.Int("SPLFlagPeaksCalcSNFromClusterArea", 1) == 1;
  snAfterRecalcThreshold = in.Double("SPLFlagPeaksSNFromClusterAreaThreshold", "10.0");
}
