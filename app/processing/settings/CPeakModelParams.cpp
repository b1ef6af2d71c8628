/*
 * Persists the seven model values as text and tests whether the shape is usable. Six of them
 * default to 0, so a model read from an empty source fails IsValid until real values are set.
 */
#include "app/processing/settings/CPeakModelParams.h"

#include "app/processing/settings/HolderIo.h"

using korvane::processing::SettingsSink;
using korvane::processing::SettingsSource;

void CPeakModelParams::Write(AppProfile* app, const char* section, int writeToProfile, VXStringList* list) const {
  const SettingsSink out{app, section, writeToProfile, list};
  out.Double("PkDCVModelHeight", height);
  out.Double("PkDCVModelCenter", center);
  out.Double("PkDCVModelRShape", rightShape);
  out.Double("PkDCVModelRWidth", rightWidth);
  out.Double("PkDCVModelLShape", leftShape);
  out.Double("PkDCVModelLWidth", leftWidth);
  out.Double("PkDCVDegree", degree);
}

void CPeakModelParams::Read(AppProfile* app, const char* section, unsigned flags, const VXStringMap& map) {
  const SettingsSource in{app, section, flags, map};
  // Float suits the 32-bit fields: a stored 1e39 is finite as a double but beyond the float range,
  // so it reads as the default.
  height = in.Float("PkDCVModelHeight", "0.0");
  center = in.Float("PkDCVModelCenter", "0.0");
  rightShape = in.Float("PkDCVModelRShape", "0.0");
  rightWidth = in.Float("PkDCVModelRWidth", "0.0");
  leftShape = in.Float("PkDCVModelLShape", "0.0");
  leftWidth = in.Float("PkDCVModelLWidth", "0.0");
  degree = in.Float("PkDCVDegree", "0.2");
}

bool CPeakModelParams::IsValid() const {
  // Strict comparisons also reject NaN, because any comparison with it is false.
  return leftWidth > 0 && leftShape > 0 && rightWidth > 0 && rightShape > 0 && center > 0 && height > 0;
}
